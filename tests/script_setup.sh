# What the shell tests of the optimised build share, sourced first: strict mode, the
# checkout as the current folder (source_dir), the build's folder from the first argument
# (build, default build/release), a folder of the test's own that goes when it ends
# (work), and fail, which says why and ends the test.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[1]}")/.."
source_dir=$PWD
build=$(cd "${1:-build/release}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }
