#!/usr/bin/env bash
# The page's best answers to its exercises, graded: each best figure elevator-exercises
# found is that of rules that meet their exercise, the whole proof included, with the
# figure the page states.
#   tests/exercises_test.sh BUILD_DIR ANSWERS_DIR MODULE
source "$(dirname "$0")/script_setup.sh"
answers=$(cd "$2" && pwd)
module=$(realpath "$3")
cp web/exercises/*.req "$work"
cd "$work"
"$build/elevator-verify" --print-rules > own.rules
graded=0
for exercise in *.req; do
  id=${exercise%.req}
  figure=$(python3 - "$module" "$id" <<'READ'
import json, re, sys
text = open(sys.argv[1]).read()
exercises = json.loads(re.search(r"export const builtExercises = (\[.*\]);", text, re.S).group(1))
[x] = [x for x in exercises if x["id"] == sys.argv[2]]
print(x["best"]["figure"] if x["best"] and x["best"]["found"] else "")
READ
)
  [ -n "$figure" ] || continue
  [ -f "$answers/$id.rules" ] || fail "$id: no answer written for its best figure"
  cp "$answers/$id.rules" "answer-$id.rules"
  status=0
  "$build/elevator-verify" --require="$exercise" "answer-$id.rules" > "$id.graded" || status=$?
  [ "$status" = 0 ] && grep -q ': proof holds: held (all checks hold)$' "$id.graded" ||
    { cat "$id.graded"; fail "$id: the best answer does not meet its exercise"; }
  button=$(python3 - "$module" "$id" <<'READ'
import json, re, sys
text = open(sys.argv[1]).read()
exercises = json.loads(re.search(r"export const builtExercises = (\[.*\]);", text, re.S).group(1))
[x] = [x for x in exercises if x["id"] == sys.argv[2]]
print(x["best"]["button"])
READ
)
  "$build/elevator-verify" --rules="answer-$id.rules" | grep -q "^$button  *[0-9]*  *$figure\$" ||
    fail "$id: the answer's worst wait of $button is not the best figure $figure"
  graded=$((graded + 1))
done
[ "$graded" -gt 0 ] || fail "no exercise has a best answer to grade"
echo "each best answer meets its exercise, with its figure ($graded graded)"
