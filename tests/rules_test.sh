#!/usr/bin/env bash
# The rules files through the real binaries of an optimised build: each variant of
# tests/rules gets its verdict from elevator-verify, its sessions replay through
# elevator-variant, elevator-trace explains them by the variant's rules, and the program's
# own rules, written and read back, are the program.
#   tests/rules_test.sh [BUILD_DIR]    (default build/release)
source "$(dirname "$0")/script_setup.sh"
cp tests/rules/*.rules tests/rules/*.verify "$work"
cd "$work"

# The program's own rules read back: the same proof, byte for byte.
"$build/elevator-verify" --print-rules > own.rules
"$build/elevator-verify" --rules=own.rules --json > own.json
cmp own.json "$source_dir/tests/traffic/bounds.json" ||
  fail "the program's rules read back do not give the program's proof"
"$build/elevator-verify" --rules=own.rules --print-rules | cmp - own.rules ||
  fail "the program's rules read back do not print the same"
echo "the program's rules read back give the same proof"

# elevator-variant with them is elevator on generated sessions, from a file and a pipe,
# what is left of the file included.
for seed in $(seq 1 40); do
  "$build/bench/elevator-session" $((seed * 7)) "$seed" > session
  printf 'e\nn\nleft' >> session
  status=0; "$build/elevator" < session > expected.out 2> expected.err || status=$?
  { cat; echo "status $status"; } < /dev/null >> expected.err
  { "$build/elevator"; cat; } < session > expected.rest 2> /dev/null || true
  status=0; "$build/elevator-variant" own.rules < session > got.out 2> got.err || status=$?
  { cat; echo "status $status"; } < /dev/null >> got.err
  { "$build/elevator-variant" own.rules; cat; } < session > got.rest 2> /dev/null || true
  cmp -s expected.out got.out && cmp -s expected.err got.err && cmp -s expected.rest got.rest ||
    fail "elevator-variant differs from elevator on the session of seed $seed"
  "$build/elevator" < session 2>&1 | cat > expected.pipe || true
  "$build/elevator-variant" own.rules < session 2>&1 | cat > got.pipe || true
  cmp -s expected.pipe got.pipe || fail "elevator-variant differs from elevator in a pipe, seed $seed"
done
echo "elevator-variant with the program's rules is elevator on 40 generated sessions"

# Each variant's verdict: its whole report, and its status. The expected reports were
# made by these very commands, in a folder holding the rules files.
for rules in *.rules; do
  [ "$rules" = own.rules ] && continue
  name=${rules%.rules}
  status=0
  # A source line of the controller's check stands as {line}: it moves with every edit.
  "$build/elevator-verify" --rules="$rules" > "$name.out" || status=$?
  sed -E 's/controller_package\.cpp:[0-9]+/controller_package.cpp:{line}/g' "$name.out" > "$name.got"
  expected_status=1
  case "$name" in no_reopening | park_at_floor_0) expected_status=0 ;; esac
  [ "$status" = "$expected_status" ] || fail "$name: status $status, not $expected_status"
  diff -u "$name.verify" "$name.got" || fail "$name: the verdict differs from tests/rules/$name.verify"
  mkdir -p "violations-$name" && mv violation-*.session "violations-$name/" 2> /dev/null || true
done
echo "every variant has its verdict"

# Many files at once: a block each, as each proof alone says it but for its sessions'
# folder, a file that cannot be read said in its block, and the count.
status=0
"$build/elevator-verify" --rules=no_reopening.rules --rules=wind_past_the_top.rules \
  --rules=missing.rules > many.out || status=$?
[ "$status" = 2 ] || fail "many files: status $status, not 2"
{
  echo "rules: no_reopening.rules"
  cat no_reopening.verify
  echo
  echo "rules: wind_past_the_top.rules"
  sed 's|< violation-|< wind_past_the_top/violation-|' wind_past_the_top.verify
  echo
  echo "rules: missing.rules"
  echo "cannot read missing.rules: No such file or directory"
  echo
  echo "3 rules files: 1 hold every check, 1 do not, 1 cannot be read"
} > many.expected
sed -E 's/controller_package\.cpp:[0-9]+/controller_package.cpp:{line}/g' many.out | diff -u many.expected - ||
  fail "many files: the blocks differ from each file's proof"
diff -r violations-wind_past_the_top wind_past_the_top || fail "many files: the sessions differ"
"$build/elevator-verify" --json --rules=no_reopening.rules --rules=wind_past_the_top.rules > many.json || true
for name in no_reopening wind_past_the_top; do
  { "$build/elevator-verify" --json --rules=$name.rules || true; } | sed "s|^{|{\"rules_file\": \"$name.rules\", |"
done | sed 's|"violation-|"wind_past_the_top/violation-|g' | diff - many.json || fail "many files: the JSON differs"
echo "many rules files at once: a block and a JSON line each, as each alone"

# Each wait that never ends, and each way that never comes to rest, is a loop: its session
# replays through the variant, the loop's last cycle ends in the same state each of the
# three times it runs, and a wait's button stays pending at the end of every cycle from
# the loop's first on.
end_of_cycle_reports() {
  awk '/^ Continue\? /{n++; print n": "report} /^\*\* System status/{report=""; next} {report = report $0 "|"}'
}
lassos=0
restless=0
for rules in *.rules; do
  name=${rules%.rules}
  [ -f "$name.verify" ] || continue
  number=0
  while IFS= read -r line; do
    [[ "$line" == violation:* ]] && number=$((number + 1))
    kind=""
    if [[ "$line" =~ ^violation:\ a\ request\ of\ (floor|up|down)\ ([0-6])\ can\ wait\ for\ ever:\ cycles\ ([0-9]+)-([0-9]+)\ repeat ]]; then
      kind=${BASH_REMATCH[1]} floor=${BASH_REMATCH[2]} first=${BASH_REMATCH[3]} last=${BASH_REMATCH[4]}
    elif [[ "$line" =~ ^violation:\ no\ rest\ without\ presses:\ cycles\ ([0-9]+)-([0-9]+)\ repeat ]]; then
      first=${BASH_REMATCH[1]} last=${BASH_REMATCH[2]}
    else
      continue
    fi
    length=$((last - first + 1))
    "$build/elevator-variant" "$rules" < "violations-$name/violation-$number.session" | end_of_cycle_reports > lasso.reports
    [ "$(wc -l < lasso.reports)" -ge $((last + 2 * length)) ] || fail "$name: the loop of violation $number does not run three times"
    for round in 1 2; do
      [ "$(sed -n "${last}p" lasso.reports | cut -d' ' -f2-)" = "$(sed -n "$((last + round * length))p" lasso.reports | cut -d' ' -f2-)" ] ||
        fail "$name: violation $number's loop does not come back to its state in round $((round + 1))"
    done
    if [ -z "$kind" ]; then
      restless=$((restless + 1))
      continue
    fi
    sed -n "$first,\$p" lasso.reports | grep -v "Enabled $kind buttons -> [^|]* $floor," && fail "$name: violation $number's $kind $floor is not pending in every cycle of its loop"
    lassos=$((lassos + 1))
  done < "$name.verify"
done
[ "$lassos" -ge 5 ] || fail "only $lassos endless waits were replayed"
[ "$restless" -ge 5 ] || fail "only $restless ways that never rest were replayed"
echo "each endless wait replays as a loop that keeps its button pending: $lassos; each way that never rests as a loop: $restless"

# A wait that never ends is no figure: the JSON says it is unbounded, the witness is its
# loop, and the passengers' table says there is no bound.
"$build/elevator-verify" --rules=turn_up_first.rules --json --witness-dir=starving > starving.json || true
python3 -c 'import json, sys; b = {x["button"]: x for x in json.load(open(sys.argv[1]))["buttons"]}; assert b["floor 0"]["worst_wait"] is None and b["floor 0"]["unbounded"] is True and b["floor 6"]["worst_wait"] == 48 and "unbounded" not in b["floor 6"]' starving.json ||
  fail "the JSON gives a number for a wait that never ends"
[ -s starving/floor-0.session ] || fail "the witness of a wait that never ends is empty"
"$build/elevator-traffic" --rules=turn_up_first.rules --bounds=starving.json --seed=1 > starving.txt
grep -q '^up 1  .*  none: can wait for ever$' starving.txt && grep -q '^up 5  .*  58$' starving.txt ||
  { cat starving.txt; fail "the passengers' table gives a bound for a wait that never ends"; }
echo "a wait that never ends is said so, not as a number"

# The JSON of a failed proof says why: each check's verdict, and each violation with its
# kind, message, state and session file; with --witness-dir the sessions go there, and
# nothing into the current folder.
mkdir why && cp idle_going_up_deleted.rules why/
(cd why && "$build/elevator-verify" --rules=idle_going_up_deleted.rules --json --witness-dir=found > why.json) || true
python3 - why/why.json <<'CHECK' || fail "the JSON of a failed proof does not say why"
import json, sys
proof = json.load(open(sys.argv[1]))
verdicts = [c["verdict"] for c in proof["checks"]]
assert verdicts == ["failed"] + ["held"] * 5 + ["not checked"] * 2, verdicts
first = proof["violations"][0]
assert first["check"] == "some rule holds in every state", first
assert "idle_going_up_deleted.rules: no row holds; the terms that hold: door_closed, door_closing, going_up" in first["what"], first
assert first["state"] == "floor 0, UP, STOPPED, CLOSED, closing, pressed: none", first
assert first["session"] == "found/violation-1.session", first
assert len(proof["violations"]) == 5 and proof["violation_count"] == 7, proof["violation_count"]
CHECK
[ -s why/found/violation-5.session ] && ! ls why/violation-*.session > /dev/null 2>&1 ||
  fail "with --witness-dir the violations' sessions are not in it alone"
echo "the JSON of a failed proof says why, and its sessions go to the folder given"

# A long row name is written whole in the table, its figures after it on its own line.
long=start_closing_the_open_door_of_the_cabin_at_once_whatever_is_pressed_now_and_then
sed "s/^start_closing:/$long:/" no_reopening.rules > long_name.rules
"$build/elevator-verify" --rules=long_name.rules > long_name.out || fail "the long name's proof fails"
grep -A1 "^$long " long_name.out | cmp -s - <(printf '%s   7340032            1 cycle\nstop_to_serve_going_up      2228224           4 cycles\n' "$long") ||
  { grep -A1 "^start_closing" long_name.out; fail "a long row name garbles the table"; }
echo "a long row name is written whole"

# The motor started with the door half open: the violation's session replays through the
# variant, whose run ends there as the failed check naming the invariant, and the trace
# tool names the variant's rule for it.
status=0
"$build/elevator-variant" wind_while_closing.rules < violations-wind_while_closing/violation-1.session \
  > replay.txt 2> replay.err || status=$?
printf '\nraised FAILED_CHECK_ERROR : wind_while_closing.rules: row wind_while_closing broke an invariant: a running motor has the door closed\n' |
  cmp -s - replay.err && [ "$status" = 1 ] && [[ "$(tail -n 1 replay.txt)" == *"? =Controller= Motor starts winding" ]] ||
  { tail -3 replay.txt; cat replay.err; fail "status $status: the broken invariant does not end the variant's run"; }
# An event fired where it does not start ends the run before the event.
status=0
"$build/elevator-variant" serve_at_open_door.rules < violations-serve_at_open_door/violation-1.session \
  > replay-open.txt 2> replay-open.err || status=$?
printf '\nraised FAILED_CHECK_ERROR : serve_at_open_door.rules: row serve_at_open_door fired doorhalf2open_down with the door OPEN, where it starts from HALF\n' |
  cmp -s - replay-open.err && [ "$status" = 1 ] ||
  { cat replay-open.err; fail "status $status: an event outside its state does not end the variant's run"; }
"$build/elevator-trace" --rules=wind_while_closing.rules --why replay.txt | tail -1 > why.txt
grep -q '^cycle 2: wind_while_closing: motor stopped; door half; door closing; going up; requests above: floor 1$' why.txt ||
  { cat why.txt; fail "elevator-trace --rules does not name the variant's rule"; }
status=0
"$build/elevator-trace" --why replay.txt > /dev/null 2> why.err || status=$?
[ "$status" = 2 ] && grep -q 'not a run of the program.s rules: in cycle 2 the run announced "=Controller= Motor starts winding", where the row finish_closing_going_up fires doorhalf2closed' why.err ||
  { cat why.err; fail "status $status: without --rules, elevator-trace explains the variant's run by the program's own rules"; }
echo "the invariant's violation replays and is explained by the variant's rules"

# A flag set and cleared through a run: the express turns at floor 6 for a landing call
# below, passes it on the way down and clears the flag at floor 0; elevator-trace follows
# the flag and says where it changed.
session='f\n6\ne\ny\n'
for _ in $(seq 9); do session+='e\ny\n'; done
session+='d\n3\ne\ny\n'
for _ in $(seq 14); do session+='e\ny\n'; done
printf "$session"'e\nn\n' | "$build/elevator-variant" express.rules > express.txt
"$build/elevator-trace" --rules=express.rules --why express.txt > express.why
grep -q '^cycle 14: express_turn_for_below: .*; at floor 6; sets express; ' express.why &&
  [ "$(grep -c '^cycle [0-9]*: express_passes: motor running; going down; express;' express.why)" = 5 ] &&
  grep -q '^cycle 21: express_home: motor running; going down; express; at floor 0; clears express; ' express.why &&
  grep -q '^cycle 22: turn_up_for_above: .*; not express_goes_on: not express; ' express.why ||
  { cat express.why; fail "the express flag is not followed through its run"; }
echo "a flag is set and cleared through a run, and the trace follows it"

# A wait without presses counts a press made at the floor where the stopped cabin stands:
# up 5 pressed in cycle 12, the cabin stopped at floor 5 going down, and nothing pressed
# after, stays pressed 66 cycles, the figure of express.verify; a requirement on it is
# judged on that figure, not on the worst wait (73).
session='e\ny\ne\ny\nd\n5\ne\ny\n'
for _ in $(seq 6); do session+='e\ny\n'; done
session+='f\n5\ne\ny\nd\n5\nf\n5\ne\ny\nu\n5\nu\n4\nu\n3\nu\n2\nu\n1\nu\n0\nf\n5\nf\n4\nf\n3\nf\n2\nf\n1\nf\n0\n'
for _ in $(seq 100); do session+='e\ny\n'; done
printf "$session"'e\nn\n' | "$build/elevator-variant" express.rules > stay.txt
"$build/elevator-trace" --rules=express.rules --requests stay.txt |
  grep -qx '  up 5: pressed in cycle 12, cleared in cycle 77, waited 66 cycles' &&
  grep -q '^up 5 *66 *73$' express.verify ||
  fail "up 5's stay without presses at the stopped cabin's floor is not the proof's figure"
printf 'wait up 5 without presses <= 65\nwait up 5 without presses <= 66\n' > stay.req
"$build/elevator-verify" --require=stay.req express.rules > stay.graded || true
grep -qx 'express.rules: wait up 5 without presses <= 65: failed (66): up 5 can stay pressed without presses for 66 cycles, more than 65' stay.graded &&
  grep -qx 'express.rules: wait up 5 without presses <= 66: held (66)' stay.graded ||
  { cat stay.graded; fail "a wait without presses is not judged on its own figure"; }
echo "a wait without presses counts a press at the stopped cabin's floor, and is judged on it"

# At rest nothing is pending and the next step changes nothing: a cabin that stands at
# floor 3 with its door closed rests under the program's rules, but not under rules that
# take it home, where it rests once it is there.
session='f\n3\ne\ny\n'
for _ in $(seq 8); do session+='e\ny\n'; done
printf "$session"'e\nn\n' | "$build/elevator" | "$build/elevator-trace" --requests | tail -1 > rest-own.txt
printf "$session"'e\nn\n' | "$build/elevator-variant" park_at_floor_0.rules |
  "$build/elevator-trace" --rules=park_at_floor_0.rules --requests | tail -1 > rest-park.txt
for _ in $(seq 22); do session+='e\ny\n'; done
printf "$session"'e\nn\n' | "$build/elevator-variant" park_at_floor_0.rules |
  "$build/elevator-trace" --rules=park_at_floor_0.rules --requests | tail -1 >> rest-park.txt
[ "$(cat rest-own.txt)" = "at rest from the end of cycle 10" ] &&
  [ "$(cat rest-park.txt)" = "$(printf 'not at rest at the end\nat rest from the end of cycle 15')" ] ||
  { cat rest-own.txt rest-park.txt; fail "elevator-trace does not say rest as a state that no longer changes"; }
echo "elevator-trace says rest where the next step changes nothing"

# A motor left running at the end of the shaft: the violation replays and ends the run.
status=0
"$build/elevator-variant" wind_past_the_top.rules < violations-wind_past_the_top/violation-1.session \
  > /dev/null 2> shaft.err || status=$?
printf '\nraised FAILED_CHECK_ERROR : wind_past_the_top.rules: row keep_winding left the motor WINDING at floor 6, where the cabin cannot move up\n' |
  cmp -s - shaft.err && [ "$status" = 1 ] ||
  { cat shaft.err; fail "status $status: a motor run at the end of the shaft does not end the run"; }
echo "a motor run at the end of the shaft is a violation, and ends the variant's run"

# A run is explained only by rules that could have made it: a closing door that does not
# reopen is not the program's reopen_going_up.
printf 'e\ny\nf\n0\ne\nn\n' | "$build/elevator-variant" no_reopening.rules > not_reopened.txt
for rules in "" turn_up_first.rules; do
  status=0
  "$build/elevator-trace" ${rules:+--rules=$rules} --why not_reopened.txt > /dev/null 2> other.err || status=$?
  hint="" read_by=$rules
  [ -z "$rules" ] && hint="; a run of other rules is read with --rules FILE" read_by="the program's rules"
  expected="elevator-trace: line 39: not a run of $read_by: in cycle 2 the run announced \"=Controller= Door closes from Half to Closed\", where the row reopen_going_up fires doorhalf2open_up, \"=Controller= Door opens from Half to Open (while going up)\"$hint"
  [ "$status" = 2 ] && [ "$(cat other.err)" = "$expected" ] ||
    { cat other.err; fail "status $status: a run of other rules is explained by $read_by"; }
done
"$build/elevator-trace" --rules=no_reopening.rules --why not_reopened.txt | tail -n 1 |
  grep -q '^cycle 2: finish_closing_going_up:' || fail "the run is not explained by the rules that made it"
echo "a run is explained only by rules that could have made it"

# A row deleted: the state of no rule is the controller's failed check, replayed.
status=0
"$build/elevator-variant" idle_going_up_deleted.rules < violations-idle_going_up_deleted/violation-1.session \
  > /dev/null 2> no_rule.err || status=$?
[ "$status" = 1 ] &&
  grep -Eq '^raised FAILED_CHECK_ERROR : idle_going_up_deleted\.rules: no row holds; the terms that hold: door_closed, door_closing, going_up$' no_rule.err ||
  { cat no_rule.err; fail "status $status: the state of no rule does not replay as a failed check"; }
# The failing step is explained itself: the terms that held, and the rows nearest to
# holding with the condition that failed.
"$build/elevator-variant" idle_going_up_deleted.rules < violations-idle_going_up_deleted/violation-1.session 2> /dev/null |
  "$build/elevator-trace" --rules=idle_going_up_deleted.rules --why | tail -n 1 > no_rule.why || true
[ "$(cat no_rule.why)" = "cycle 3: no row holds: door closed; door closing; going up; not open_going_up: no request here for going up; not start_winding: no requests above; not turn_down_for_here: no landing button here for the other way" ] ||
  { cat no_rule.why; fail "the step in which no row holds is not explained"; }
echo "the state of no rule replays as a failed check, and its step is explained"

# The passengers through a variant that keeps every check: its own bounds beside them.
"$build/elevator-verify" --rules=no_reopening.rules --json > no_reopening.json
"$build/elevator-traffic" --rules=no_reopening.rules --bounds=no_reopening.json --seed=1 \
  --session=traffic.session > traffic.txt
grep -q '^up 0 .* 79$' traffic.txt || { cat traffic.txt; fail "the variant's bounds are not beside its waits"; }
"$build/elevator-variant" no_reopening.rules < traffic.session | "$build/elevator-trace" --rules=no_reopening.rules > /dev/null ||
  fail "the variant's passengers' session does not replay through elevator-variant"
# A controller whose proof fails rides all the same, and is compared; the bounds say why
# there are none: a proof that failed before the waits proves none, one that failed in
# them proves those it found.
"$build/elevator-traffic" --rules=idle_going_up_deleted.rules --passenger=1:0:3 --jobs=2 > unproven.txt 2> unproven.err ||
  { cat unproven.err; fail "the passengers do not ride a controller whose proof fails"; }
grep -q '^up 0  .*  none: the proof fails "some rule holds in every state"$' unproven.txt ||
  { cat unproven.txt; fail "a controller whose proof fails is given bounds"; }
"$build/elevator-traffic" --rules=turn_up_first.rules --rules=no_reopening.rules --seeds=2 > compared.txt ||
  fail "a controller whose proof fails is not compared"
grep -Eq '^proven worst wait +none: can wait for ever +79 +-$' compared.txt ||
  { cat compared.txt; fail "the comparison gives a bound to a controller that starves a button"; }
# Each column is its own controller's: the curves of each file alone give the same waits.
for column in 1 2; do
  "$build/elevator-traffic" --rules="$( ((column == 1)) && echo turn_up_first.rules || echo no_reopening.rules)" \
    --rates=10 --seeds=2 --bounds="$source_dir/tests/traffic/bounds.json" > alone.txt ||
    fail "the curves of one controller cannot be made"
  alone=$(awk '$1 == "10" { print $5, $6, $7; exit }' alone.txt)
  together=$(awk -v c="$column" '/^waiting mean/ { print $(3 * c), $(3 * c + 1), $(3 * c + 2) }' compared.txt)
  [ -n "$alone" ] && [ "$alone" = "$together" ] ||
    { cat alone.txt compared.txt; fail "column $column of the comparison is not its controller's: '$together', alone '$alone'"; }
done
echo "the passengers ride a variant with its own bounds"

# A controller whose runs end in the failed check: said as a single run says it, in one
# worker or several.
for jobs in 1 2; do
  status=0
  "$build/elevator-traffic" --rules=idle_going_up_deleted.rules --bounds="$source_dir/tests/traffic/bounds.json" \
    --rates=10 --seeds=3 --jobs=$jobs > /dev/null 2> failed.err || status=$?
  [ "$status" = 2 ] && [ "$(cat failed.err)" = "elevator-traffic: the runs cannot be made: the program failed: FAILED_CHECK_ERROR idle_going_up_deleted.rules: no row holds; the terms that hold: door_closed, door_closing, going_up (rate 10, seed 1)" ] ||
    { cat failed.err; fail "status $status: a failed run of the curves with $jobs jobs is not said"; }
done
echo "the curves say a run of the program that fails"

# Rules from a pipe are read as they come; a pipe that nobody writes holds no tool for ever.
printf 'e\nn\n' | "$build/elevator-variant" <(cat own.rules) | cmp -s - <(printf 'e\nn\n' | "$build/elevator") ||
  fail "rules read from a pipe do not run as the program"
mkfifo nobody_writes
status=0
timeout 60 "$build/elevator-variant" nobody_writes < /dev/null > /dev/null 2> fifo.err || status=$?
[ "$status" = 2 ] && [ "$(cat fifo.err)" = "elevator-variant: cannot read nobody_writes: nothing came for 10 seconds; is it a pipe that nobody writes?" ] ||
  { cat fifo.err; fail "status $status: a pipe that nobody writes is not said"; }
echo "rules from a pipe are read, and a pipe that nobody writes is said"

# A bad rules file: one line naming its place, status 2, for every tool.
printf 'a: going_up, lift_full -> nothing\n' > bad.rules
for tool in "elevator-variant bad.rules" "elevator-verify --rules=bad.rules" \
  "elevator-trace --rules=bad.rules replay.txt" "elevator-traffic --rules=bad.rules --passenger=1:0:3"; do
  status=0
  # shellcheck disable=SC2086
  "$build"/$tool < /dev/null > bad.out 2> bad.err || status=$?
  [ "$status" = 2 ] && [ ! -s bad.out ] && [ "$(wc -l < bad.err)" = 1 ] &&
    grep -q "^${tool%% *}: bad.rules:1:14: unknown term 'lift_full': a term is one of" bad.err ||
    { cat bad.err; fail "$tool: status $status for a bad rules file"; }
done
status=0
"$build/elevator-variant" missing.rules < /dev/null 2> missing.err || status=$?
[ "$status" = 2 ] && [ "$(cat missing.err)" = "elevator-variant: cannot read missing.rules: No such file or directory" ] ||
  { cat missing.err; fail "status $status for a missing rules file"; }
echo "a bad rules file is said in one line by every tool"

# A file whose name holds a quote, a backslash and a tab: the JSON that names it is JSON.
odd=$'we"ird\\name\t1.rules'
cp idle_going_up_deleted.rules "$odd"
status=0
"$build/elevator-verify" --rules="$odd" --json > odd.json || status=$?
[ "$status" = 1 ] || fail "status $status for the proof of a file of an odd name"
ODD="$odd" python3 -c '
import json, os
report = json.load(open("odd.json"))
assert os.environ["ODD"] + ": no row holds" in report["violations"][0]["what"], report
' || { cat odd.json; fail "the JSON of a file of an odd name does not read back"; }
"$build/elevator-verify" --rules="$odd" > odd.txt || true
# The tab is a control byte: the name is quoted so that the line stays one line, as bash reads it.
grep -qF "replay: elevator-variant \$'we\"ird\\\\name\\x091.rules' < violation-1.session" odd.txt ||
  { cat odd.txt; fail "the replay of a file of an odd name does not name it as the shell reads it"; }
echo "a file of an odd name is named in JSON and for the shell as each reads it"

# elevator-variant takes one rules file, no more and no less.
for usage in ":missing the rules file" "own.rules own.rules:extra operand 'own.rules'" \
  "own.rules extra.rules more.rules:extra operand 'extra.rules'"; do
  status=0
  # shellcheck disable=SC2086
  "$build/elevator-variant" ${usage%%:*} < /dev/null > usage.out 2> usage.err || status=$?
  [ "$status" = 2 ] && [ ! -s usage.out ] &&
    [ "$(cat usage.err)" = "elevator-variant: ${usage#*:}
Try 'elevator-variant --help' for more information." ] ||
    { cat usage.err; fail "status $status: elevator-variant ${usage%%:*} is not a usage error"; }
done
echo "elevator-variant says a missing or extra operand"
