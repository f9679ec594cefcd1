#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed program on a golden
# session. usage: install_test.sh BUILD-DIR SESSIONS-DIR
set -euo pipefail
build=$1 sessions=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
for file in bin/elevator bin/elevator-variant bin/elevator-trace bin/elevator-verify bin/elevator-traffic \
            share/man/man1/elevator.1.gz share/man/man1/elevator-traffic.1.gz \
            share/man/man1/elevator-variant.1.gz share/man/man5/elevator-rules.5.gz \
            share/man/man5/elevator-requirements.5.gz \
            share/man/man1/elevator-trace.1.gz share/man/man1/elevator-verify.1.gz \
            share/doc/elevator/copyright share/doc/elevator/changelog.gz; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
"$prefix/bin/elevator" < "$sessions/down_button_3_from_floor_0.in" > "$prefix/out.txt"
cmp "$prefix/out.txt" "$sessions/down_button_3_from_floor_0.out"
"$prefix/bin/elevator-trace" < "$prefix/out.txt" | grep -q '^cycles: 13$'
echo "installed and ran from $prefix"
