#!/usr/bin/env bash
# The README's walkthrough, command for command, in a copy of the checkout: change a rule
# of the controller, rebuild, let elevator-verify find the violation, and replay its
# session through the changed program.
#   tests/change_a_rule_test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
git clone -q . "$copy/elevator"
cd "$copy/elevator"
git apply docs/walkthrough/motor_starts_with_the_door_half_open.patch
cmake --preset release > /dev/null
cmake --build build/release --target elevator elevator-verify > /dev/null
status=0
build/release/elevator-verify > verify.txt || status=$?
[ "$status" = 1 ] || { cat verify.txt; echo "elevator-verify ended with $status, not 1"; exit 1; }
grep -q '^violation: the invariants do not hold after the controller step' verify.txt ||
  { cat verify.txt; echo "no violation of the invariants"; exit 1; }
build/release/elevator < violation-1.session > replay.txt
grep -B1 -A1 'Motor starts winding' replay.txt | tail -3
tail -8 replay.txt | grep -q 'Motor -> WINDING, Direction -> UP, Door -> HALF' ||
  { tail -20 replay.txt; echo "the replay does not end with the motor winding and the door half open"; exit 1; }
echo "the changed rule is caught and its violation replays"
