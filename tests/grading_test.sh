#!/usr/bin/env bash
# A grade nothing can fool, through the real binaries of an optimised build: every
# requirements file given is graded, an option that takes one value is never given twice,
# a name a submitter picks neither writes outside the witness folder nor forges a line,
# a witness folder holds only what this run wrote, and a controller that breaks the proof
# meets no requirement that asks for it.
#   tests/grading_test.sh [BUILD_DIR]    (default build/release)
source "$(dirname "$0")/script_setup.sh"
cp tests/requirements/*.req web/exercises/faster-up-0.req "$work"
cd "$work"
verify() { "$build/elevator-verify" --jobs=4 "$@"; }
verify --print-rules > own.rules
# The program's rules with a row first that keeps the cabin going down past every floor:
# up 0 is served sooner, and down 1 to down 5 can wait for ever.
{ echo 'added_row: motor_running, not going_up, request_below -> nothing'; cat own.rules; } > starving.rules

# Every requirements file given is graded, each line naming the one its requirement is
# from, and the sessions numbered across them.
status=0
verify --require=park_at_home.req --require=same_controller.req --witness-dir=both own.rules \
  > got.txt 2> got.err || status=$?
[ "$status" = 1 ] && [ ! -s got.err ] || { cat got.err got.txt; fail "status $status grading against two files"; }
[ "$(grep -c '^own.rules: park_at_home.req: ' got.txt)" = 6 ] &&
  [ "$(grep -c '^own.rules: same_controller.req: ' got.txt)" = 3 ] &&
  grep -qx 'own.rules: park_at_home.req: rest at floor_0: failed (floor 1): the elevator rests at floor 1: floor 1, UP, STOPPED, CLOSED, closing, pressed: none; replay: elevator-variant own.rules < both/own/requirement-3.session' got.txt &&
  grep -qx 'own.rules: same_controller.req: same as own.rules: held (0 states differ)' got.txt &&
  [ "$(tail -1 got.txt)" = "1 rules files: 0 meet every requirement, 1 do not, 0 cannot be read" ] ||
  { cat got.txt; fail "two requirements files are not both graded"; }
verify --require=park_at_home.req --require=same_controller.req --json own.rules > got.json || true
python3 - got.json <<'CHECK' || fail "the JSON of two requirements files does not grade both"
import json, sys
[line] = [json.loads(l) for l in open(sys.argv[1])]
assert line["rules_file"] == "own.rules" and line["holds"] is False, line
files = [r["requirements_file"] for r in line["requirements"]]
assert files == ["park_at_home.req"] * 6 + ["same_controller.req"] * 3, files
CHECK
echo "every requirements file given is graded"

# An option that takes one value, given twice, is refused in every tool.
refused() {
  local status=0
  "$@" > /dev/null 2> got.err < /dev/null || status=$?
  [ "$status" = 2 ] && grep -q "given twice: it takes one value" got.err ||
    { cat got.err; fail "status $status: $* is not refused"; }
}
refused "$build/elevator-verify" --witness-dir=a --witness-dir=b
refused "$build/elevator-verify" --jobs=1 --jobs=2
refused "$build/elevator-traffic" --csv=a.csv --csv=b.csv --rates=5
refused "$build/elevator-traffic" --bounds=a.json --bounds=b.json
refused "$build/elevator-trace" --svg=a.svg --svg=b.svg
refused "$build/elevator-exercises" --output=a.js --output=b.js faster-up-0.req
[ ! -e a ] && [ ! -e b ] || fail "a refused option made a folder"
# An empty value names nothing: it is refused as a missing one.
status=0
"$build/elevator-traffic" --csv= --rates=5 > /dev/null 2> got.err || status=$?
[ "$status" = 2 ] && [ "$(head -1 got.err)" = "elevator-traffic: option '--csv' requires an argument" ] ||
  { cat got.err; fail "status $status: an empty --csv= is not refused"; }
echo "an option that takes one value is never given twice, nor empty"

# Names a submitter picks: a file named ...rules or ..rules gets a folder of its own inside
# the witness folder, and nothing is written beside it.
mkdir names && cd names
cp ../starving.rules ./...rules && cp ../starving.rules ./..rules && cp ../own.rules ../park_at_home.req .
beside=$(ls -A ..)
status=0
verify --require=park_at_home.req --witness-dir=out ...rules ..rules > got.txt 2>&1 || status=$?
[ "$status" = 1 ] || { cat got.txt; fail "status $status grading ...rules and ..rules"; }
[ "$(ls -A ..)" = "$beside" ] || { ls -A ..; fail "grading ...rules wrote beside the folder"; }
[ "$(cd out && ls -A | tr '\n' ' ')" = "_ _. " ] || { ls -A out; fail "the folders of ..rules and ...rules are not their own"; }
[ "$(ls -A | sort | tr '\n' ' ')" = "...rules ..rules got.txt out own.rules park_at_home.req " ] ||
  { ls -A; fail "grading ...rules wrote outside the witness folder"; }
# Without --witness-dir, two proofs of such files keep their violations in folders of their
# own in the current folder.
verify --quiet --rules=...rules --rules=..rules > got.txt 2>&1 || true
[ "$(ls -A | sort | tr '\n' ' ')" = "...rules ..rules _ _. got.txt out own.rules park_at_home.req " ] &&
  [ "$(ls -A ..)" = "$beside" ] || { ls -A; cat got.txt; fail "proving ...rules wrote outside its own folder"; }
cd ..

# A name with a line feed or a byte that is not UTF-8 never starts a line of its own, and
# the JSON is valid; a replay line is one the shell reads back.
forged=$'first.rules: wait up 0 <= 78: held (78)\nsecond.rules'
cp starving.rules "$forged"
cp starving.rules $'not utf-8 \xff.rules'
cp starving.rules 'My answer (CRLF).rules'
printf 'wait up 0 <= 78\nwait down 3 <= 78\n' > two.req
status=0
verify --require=two.req --witness-dir=forged "$forged" $'not utf-8 \xff.rules' 'My answer (CRLF).rules' \
  > got.txt 2> got.err || status=$?
[ "$status" = 1 ] && [ ! -s got.err ] || { cat got.err; fail "status $status grading odd names"; }
[ "$(wc -l < got.txt)" = 7 ] &&
  grep -q '^first.rules: wait up 0 <= 78: held (78)\\x0asecond.rules: wait up 0 <= 78: held (53)$' got.txt &&
  grep -q '^not utf-8 \\xff.rules: wait down 3 <= 78: failed (for ever)' got.txt ||
  { cat -A got.txt; fail "a name forges a line of the report"; }
replay=$(grep '^My answer (CRLF).rules: wait down 3' got.txt | sed 's/.*; replay: //')
[ -n "$replay" ] || { cat got.txt; fail "no replay line for My answer (CRLF).rules"; }
# The replay runs the session: the program's panel, and nothing the shell said.
replayed() {
  { PATH="$build:$PATH" bash -c "$1" || true; } > replayed.txt 2>&1
  grep -q 'Continue?' replayed.txt && ! grep -q -e 'syntax error' -e 'No such file' replayed.txt ||
    { echo "$1"; tail -3 replayed.txt; fail "bash does not read the replay line back"; }
}
replayed "$replay"
replayed "$(grep '^first.rules' got.txt | grep 'wait down 3' | sed 's/.*; replay: //')"
verify --require=two.req --json "$forged" $'not utf-8 \xff.rules' > got.json || true
python3 - got.json <<'CHECK' || fail "the JSON of odd names is not valid"
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8", errors="strict")]
assert [l["rules_file"] for l in lines] == ["first.rules: wait up 0 <= 78: held (78)\nsecond.rules",
                                           "not utf-8 \ufffd.rules"], lines
CHECK
# With several --rules, each JSON line names its file once, as rules_file.
verify --json --rules=own.rules --rules=starving.rules > got.json || true
python3 - got.json <<'CHECK' || fail "a key is given twice in the JSON of several files"
import json, sys
def once(pairs):
    keys = [k for k, _ in pairs]
    assert len(keys) == len(set(keys)), keys
    return dict(pairs)
lines = [json.loads(l, object_pairs_hook=once) for l in open(sys.argv[1])]
assert [l["rules_file"] for l in lines] == ["own.rules", "starving.rules"], lines
assert isinstance(lines[0]["rules"], list), lines[0]
CHECK
echo "a name a submitter picks writes nowhere else and forges no line"

# A witness folder used again holds only what this run wrote; one that holds other files
# is left as it was.
mkdir -p again/own
echo stale > again/own/requirement-9.session
verify --require=park_at_home.req --witness-dir=again own.rules > /dev/null || true
[ "$(ls again/own | tr '\n' ' ')" = "requirement-3.session requirement-5.session " ] ||
  { ls again/own; fail "a stale session is kept beside this run's"; }
echo mine > again/own/notes.txt
status=0
verify --require=park_at_home.req --witness-dir=again own.rules > /dev/null 2> got.err || status=$?
[ "$status" = 2 ] && grep -qx 'elevator-verify: cannot write again/own: Directory not empty' got.err &&
  [ "$(cat again/own/notes.txt)" = mine ] ||
  { cat got.err; fail "status $status: a folder holding other files is replaced"; }
# Two files of one name in two folders each get a folder of their own, and each replay line
# names its own file's session.
mkdir -p first second
cp own.rules first/x.rules
cp starving.rules second/x.rules
verify --require=park_at_home.req --witness-dir=same first/x.rules second/x.rules > got.txt || true
grep -q '^first/x.rules: rest at floor_0: .* < same/x/requirement-3.session$' got.txt &&
  grep -q '^second/x.rules: rest at floor_0: .* < same/x-2/requirement-3.session$' got.txt &&
  [ "$(ls same/x | tr '\n' ' ')" = "requirement-3.session requirement-5.session " ] &&
  [ "$(ls same/x-2 | tr '\n' ' ')" = "requirement-3.session requirement-5.session requirement-6.session " ] ||
  { cat got.txt; ls -R same; fail "two files of one name share a session folder"; }
# A file's session folder that cannot be made, a file of its name in the way, is said, the
# file left as it was, and the grade ends with status 2.
mkdir -p blocked
echo mine > blocked/own
status=0
verify --require=park_at_home.req --witness-dir=blocked own.rules > got.txt 2> got.err || status=$?
[ "$status" = 2 ] && grep -qx 'elevator-verify: cannot write blocked/own: File exists' got.err &&
  [ "$(cat blocked/own)" = mine ] ||
  { cat got.err; fail "status $status: a session folder that cannot be made"; }
echo "a witness folder holds only this run's sessions"

# A controller that starves buttons meets no exercise that asks for the proof, and a file
# that meets its requirements while its proof fails is said on the count line.
status=0
verify --require=faster-up-0.req starving.rules > got.txt 2>&1 || status=$?
[ "$status" = 1 ] &&
  grep -q '^starving.rules: proof holds: failed (5 violations): the first: a request of down 1 can wait for ever' got.txt ||
  { cat got.txt; fail "status $status: a starving controller meets the exercise"; }
printf 'wait up 0 <= 77\n' > faster.req
status=0
verify --require=faster.req starving.rules own.rules > got.txt 2>&1 || status=$?
[ "$status" = 1 ] &&
  [ "$(tail -1 got.txt)" = "2 rules files: 1 meet every requirement, 1 do not, 0 cannot be read" ] ||
  { cat got.txt; fail "status $status grading without the whole proof"; }
printf 'rows changed from own.rules <= 1\n' > one_row.req
{ echo 'never_holds: floor_0, floor_1 -> motorwinds'; cat own.rules; } > never_holds.rules
sed 's/^idle_going_up: .*$/idle_going_up: floor_0, floor_1 -> nothing/' own.rules > no_row_holds.rules
status=0
verify --require=one_row.req no_row_holds.rules never_holds.rules > got.txt 2>&1 || status=$?
[ "$status" = 0 ] &&
  [ "$(tail -1 got.txt)" = "2 rules files: 2 meet every requirement (1 of them breaks the proof), 0 do not, 0 cannot be read" ] ||
  { cat got.txt; fail "status $status: a file whose proof fails is not said on the count line"; }
echo "a controller that breaks the proof is said so"

# The exercises' module is never written over an exercise, and an id names one exercise.
cp faster-up-0.req self.req
status=0
"$build/elevator-exercises" --output=self.req self.req > /dev/null 2> got.err || status=$?
[ "$status" = 2 ] && cmp -s self.req faster-up-0.req &&
  grep -q "^elevator-exercises: --output=self.req would write over the exercise self.req$" got.err ||
  { cat got.err; fail "status $status: the module replaced its exercise"; }
mkdir -p one two && cp faster-up-0.req one/x.req && cp faster-up-0.req two/x.req
status=0
"$build/elevator-exercises" --output=x.js one/x.req two/x.req > /dev/null 2> got.err || status=$?
[ "$status" = 2 ] && [ ! -e x.js ] &&
  grep -q "^elevator-exercises: one/x.req and two/x.req are both the exercise 'x'" got.err ||
  { cat got.err; fail "status $status: two exercises of one id"; }
echo "the exercises' module keeps its exercises and ids apart"

# Short of memory, the report is whole: the file that ran out says what it needs with its
# own rules (its flags multiply the states), and the others are graded.
{ printf 'flag a\nflag b\nflag c\nflag d\n'; cat own.rules; } > four_flags.rules
printf 'wait up 0 <= 78\n' > up_0.req
status=0
(ulimit -v 400000; "$build/elevator-verify" --jobs=2 --require=up_0.req four_flags.rules own.rules > got.txt 2> got.err) ||
  status=$?
[ "$status" = 2 ] &&
  grep -qx 'four_flags.rules: cannot be proven: out of memory (on its 1 job it needs at most [0-9]* MiB of memory and [0-9]* MiB of address space)' got.txt &&
  grep -qx 'own.rules: wait up 0 <= 78: held (78)' got.txt &&
  [ "$(tail -1 got.txt)" = "2 rules files: 1 meet every requirement, 0 do not, 0 cannot be read, 1 cannot be proven for lack of memory" ] &&
  [ "$(grep -c . got.err)" = 1 ] || { cat got.txt got.err; fail "status $status: a lack of memory loses the report"; }
needed=$(sed -n 's/^four_flags.rules: .* at most \([0-9]*\) MiB of memory.*/\1/p' got.txt)
[ "$needed" -gt 2000 ] || fail "the figure of a file of four flags, $needed MiB, is not its own"
echo "short of memory, the report is whole and each figure is its file's"
