# What the benchmarks share, sourced by bench/run, bench/trace and bench/verify: where
# they stand, their notes on standard error, and their table of figures and targets.
#   NAME="bench/NAME" ABOUT="how long it takes" . bench/common.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

step() { echo "$NAME: $*..." >&2; }
# A row of the table: what was measured, the figure, and the verdict.
row() { printf '%-44s %-34s %s\n' "$1" "$2" "${3:-}"; }
# A row with a target: the verdict is "met" when the third argument is 1; a target missed
# makes the benchmark end with status 1.
failed=0
target() {  # name, figure, verdict
  row "$1" "$2" "$([ "$3" = 1 ] && echo met || echo MISSED)"
  [ "$3" = 1 ] || failed=1
}

step "starting; it takes $ABOUT"
step "building the optimised programs"
cmake --workflow --preset release >/dev/null
