#!/usr/bin/env bash
# The README's walkthrough, command for command, in a folder of its own: write the
# program's rules to a file, change one row, let elevator-verify find the violation, and
# replay its session through elevator-variant and elevator-trace.
#   tests/change_a_rule_test.sh [BUILD_DIR]    (default build/release)
source "$(dirname "$0")/script_setup.sh"
cd "$work"
PATH=$build:$PATH
elevator-verify --print-rules > mine.rules
git apply "$source_dir/docs/walkthrough/motor_starts_with_the_door_half_open.patch"
status=0
elevator-verify --rules=mine.rules > verify.txt || status=$?
[ "$status" = 1 ] || { cat verify.txt; echo "elevator-verify ended with $status, not 1"; exit 1; }
grep -q '^violation: the invariants do not hold after the controller step' verify.txt ||
  { cat verify.txt; echo "no violation of the invariants"; exit 1; }
grep -q '^  replay: elevator-variant mine.rules < violation-1.session$' verify.txt ||
  { cat verify.txt; echo "the violation does not replay through the variant"; exit 1; }
status=0
elevator-variant mine.rules < violation-1.session > replay.txt 2> replay.err || status=$?
tail -1 replay.txt
cat replay.err
[ "$status" = 1 ] && [[ "$(tail -1 replay.txt)" == *"=Controller= Motor starts winding" ]] &&
  grep -qx 'raised FAILED_CHECK_ERROR : mine.rules: row wind_while_closing broke an invariant: a running motor has the door closed' replay.err ||
  { tail -20 replay.txt; echo "status $status: the replay does not end where the motor winds with the door half open"; exit 1; }
elevator-trace --rules=mine.rules --why replay.txt | tail -1 | grep -q '^cycle 2: wind_while_closing: ' ||
  { elevator-trace --rules=mine.rules --why replay.txt; echo "the changed row is not named"; exit 1; }
echo "the changed rule is caught, its violation replays and is explained by it"

# What the exploration did not work out after the violation is not shown as a figure.
grep -q 'worst case to rest: not computed, worst wait for a request: not computed' verify.txt ||
  { cat verify.txt; echo "figures not computed are shown as figures"; exit 1; }
elevator-verify --rules=mine.rules --json > verify.json || true
grep -q '"worst_case_to_rest": null, "worst_wait": null' verify.json &&
  grep -q '"without_presses": null' verify.json ||
  { cat verify.json; echo "the JSON does not say null for what was not computed"; exit 1; }

# In a folder where the session files cannot be written, the violations and the summary
# are printed all the same, each file that failed gets a line, and the status stays 1.
# As root, the folder's mode stops no one, so the tool runs as nobody there.
chmod 755 "$work"
chmod 644 mine.rules
mkdir locked
chmod 555 locked
as_user=()
[ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
status=0
(cd locked && "${as_user[@]}" "$build/elevator-verify" --rules=../mine.rules > ../locked.out 2> ../locked.err) ||
  status=$?
[ "$status" = 1 ] || { cat locked.out locked.err; echo "status $status in a locked folder, not 1"; exit 1; }
grep -q '^violation: the invariants do not hold' locked.out &&
  grep -q '^reachable states: .*violations$' locked.out ||
  { cat locked.out; echo "the violations or the summary are lost"; exit 1; }
[ "$(grep -c '^elevator-verify: cannot write violation-[1-5].session: Permission denied$' locked.err)" = 5 ] ||
  { cat locked.err; echo "a session file that failed has no line of its own"; exit 1; }
echo "a locked folder loses no violation"

# A folder for the witnesses that cannot be written in is said at once, not after the
# exploration.
status=0
started=$SECONDS
"${as_user[@]}" "$build/elevator-verify" --witness-dir=locked > locked.out 2> locked.err || status=$?
[ "$status" = 2 ] && [ "$(cat locked.err)" = "elevator-verify: cannot write in locked: Permission denied" ] &&
  [ ! -s locked.out ] && [ $((SECONDS - started)) -le 1 ] ||
  { cat locked.out locked.err; echo "status $status for a locked witnesses' folder"; exit 1; }
echo "a locked witnesses' folder is said at once"
