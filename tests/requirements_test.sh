#!/usr/bin/env bash
# Requirements through the real binaries of an optimised build: rules files of
# tests/rules graded against an exercise, each verdict expected, and each failure's
# session replayed through elevator-variant to the failure it names.
#   tests/requirements_test.sh [BUILD_DIR]    (default build/release)
source "$(dirname "$0")/script_setup.sh"
cp tests/rules/*.rules tests/requirements/*.req tests/requirements/*.graded "$work"
cd "$work"
"$build/elevator-verify" --print-rules > own.rules

# The verdicts, whole, and the status: 1, as some requirement fails.
status=0
"$build/elevator-verify" --jobs=3 --require=park_at_home.req --witness-dir=graded --rules=own.rules \
  --rules=park_at_floor_0.rules --rules=no_reopening.rules --rules=wind_before_opening.rules \
  --rules=idle_going_up_deleted.rules > got.graded 2> got.err || status=$?
[ "$status" = 1 ] && [ ! -s got.err ] || { cat got.err; fail "status $status grading the fixtures"; }
diff -u park_at_home.graded got.graded || fail "the verdicts differ from tests/requirements/park_at_home.graded"
# Proven one after the other in one job, or three at once, the files grade the same, with
# the same sessions.
"$build/elevator-verify" --jobs=1 --require=park_at_home.req --witness-dir=graded-1 --rules=own.rules \
  --rules=park_at_floor_0.rules --rules=no_reopening.rules --rules=wind_before_opening.rules \
  --rules=idle_going_up_deleted.rules 2>&1 | sed 's|graded-1/|graded/|g' > got-1.graded || true
diff -u got.graded got-1.graded || fail "the verdicts in one job differ from those of three at once"
diff -r graded graded-1 || fail "the sessions in one job differ from those of three at once"
# Short of memory in the workers, it says so once, as in one job.
status=0
(ulimit -v 200000; "$build/elevator-verify" --jobs=2 --require=park_at_home.req own.rules no_reopening.rules \
  > /dev/null 2> got.err) || status=$?
[ "$status" = 2 ] && grep -c . got.err | grep -qx 1 && grep -q '^elevator-verify: out of memory (with --jobs=2 it needs at most [0-9]* MiB' got.err ||
  { cat got.err; fail "status $status: a lack of memory in the workers is not said once"; }
echo "the fixtures' verdicts are as expected, in one job and three at once"

# Each failure's session shows the failure it names.
variant() { "$build/elevator-variant" "$1.rules" < "graded/$1/requirement-$2.session" 2> /dev/null || true; }
variant no_reopening 2 | "$build/elevator-trace" --rules=no_reopening.rules --requests |
  grep -q '^  up 0: pressed in cycle [0-9]*, cleared in cycle [0-9]*, waited 79 cycles$' ||
  fail "the session of up 0's wait does not wait 79 cycles"
variant own 3 | grep '^Floor' | tail -1 | grep -q '^Floor ->  1, Motor -> STOPPED, .* Door -> CLOSED$' &&
  variant own 3 | "$build/elevator-trace" --requests | tail -1 | grep -q '^at rest from the end of cycle' ||
  fail "the session of a rest away from floor 0 does not rest at floor 1"
variant park_at_floor_0 5 | "$build/elevator-trace" --rules=park_at_floor_0.rules --why | tail -1 |
  grep -q '^cycle 10: turn_up_for_above: ' || fail "the session of a row that fires does not end in it"
variant wind_before_opening 2 | grep 'Enabled up buttons' | tail -1 | grep -q ' 0,' ||
  fail "the session of a wait for ever does not end with up 0 pending"
{ "$build/elevator-variant" idle_going_up_deleted.rules < graded/idle_going_up_deleted/requirement-2.session \
  2>&1 > /dev/null || true; } | grep -q 'FAILED_CHECK_ERROR : idle_going_up_deleted.rules: no row holds' ||
  fail "the session of a proof that fails first does not end in its violation"
echo "each failure's session replays to the failure it names"

# The same controller as the program's, told by its choices and not by its text: its
# tables in another order, or a row added that never fires, are the same; a door that
# closes whatever is pressed is not, nor does it open again for a request here. The files
# after the first are operands.
{ sed -n '/^# == motor running ==/,$p' own.rules; sed '/^# == motor running ==/,$d' own.rules; } > reordered.rules
{ echo 'never_fires: motor_running, door_open -> dooropen2half'; cat own.rules; } > a_row_never_firing.rules
status=0
"$build/elevator-verify" --require=same_controller.req --witness-dir=graded --rules=own.rules \
  reordered.rules a_row_never_firing.rules no_reopening.rules > got.graded 2> got.err || status=$?
[ "$status" = 1 ] && [ ! -s got.err ] || { cat got.err; fail "status $status comparing controllers"; }
diff -u same_controller.graded got.graded || fail "the verdicts differ from tests/requirements/same_controller.graded"
cmp -s own.rules reordered.rules && fail "the reordered rules are the program's text"
variant no_reopening 1 | "$build/elevator-trace" --rules=no_reopening.rules --why | tail -1 |
  grep -q ': finish_closing_going_up: ' || fail "the session of two controllers parting does not end where they part"
variant no_reopening 2 | "$build/elevator-trace" --rules=no_reopening.rules --why | tail -1 |
  grep -q ': finish_closing_going_up: ' || fail "the session of an event that must never fire does not end in it"
# A file that reads the nearest call is compared on it, although the rules proven do not
# read it.
sed 's/^start_closing: not motor_running, door_open -> dooropen2half$/start_closing: not motor_running, door_open, not nearer_below -> dooropen2half/' \
  own.rules > nearest_below_stays_open.rules
cmp -s own.rules nearest_below_stays_open.rules && fail "start_closing was not changed"
printf 'same as nearest_below_stays_open.rules\n' > nearest.req
status=0
"$build/elevator-verify" --require=nearest.req own.rules > got.txt || status=$?
[ "$status" = 1 ] && grep -q '^own.rules: same as nearest_below_stays_open.rules: failed (3521040 states differ): they part first in cycle 7, from: floor 1, UP, STOPPED, OPEN, not closing, pressed: floor 0: here start_closing fires dooropen2half, in nearest_below_stays_open.rules no row holds;' got.txt ||
  { cat got.txt; fail "a controller that reads the nearest call is not told apart"; }
echo "controllers are compared by their choices, and an event that must never fire is shown"

# One object a file with --json; a file that cannot be read is status 2, the others
# still graded.
printf 'not a rules file\n' > broken.rules
status=0
"$build/elevator-verify" --require=park_at_home.req --rules=park_at_floor_0.rules --rules=broken.rules \
  --json > got.json 2> got.err || status=$?
[ "$status" = 2 ] || fail "status $status with a file that cannot be read"
python3 - got.json <<'CHECK' || fail "the JSON does not give each file's verdicts"
import json, sys
lines = [json.loads(line) for line in open(sys.argv[1])]
assert len(lines) == 2, lines
park, broken = lines
assert park["rules_file"] == "park_at_floor_0.rules" and park["holds"] is False, park
verdicts = [r["verdict"] for r in park["requirements"]]
assert verdicts == ["held"] * 4 + ["failed", "held"], verdicts
assert park["requirements"][0]["figure"] == "3 rows: turn_down_to_go_home, start_going_home, keep_going_home"
assert park["requirements"][4]["session"] is None
assert broken == {"rules_file": "broken.rules", "error": "broken.rules:1:5: expected ':' after the rule's name"}, broken
CHECK
# A requirements file that is not one is said in one line, and nothing is proven.
printf 'wait any <= 3\nrest within 4\n' > bad.req
status=0
"$build/elevator-verify" --require=bad.req --rules=own.rules > /dev/null 2> got.err || status=$?
[ "$status" = 2 ] && [ "$(cat got.err)" = "elevator-verify: bad.req:2:6: expected '<=' and the most cycles, or 'at' and a floor" ] ||
  { cat got.err; fail "status $status: a bad requirements file is not said"; }
echo "the JSON gives each file's verdicts, and bad files are said"
