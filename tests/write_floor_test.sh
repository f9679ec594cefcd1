#!/usr/bin/env bash
# The program issues exactly the writes its console must make, one system call each, and
# reads its input a buffer at a time: counted with strace on a generated session.
# usage: write_floor_test.sh ELEVATOR SESSION-GENERATOR REQUIRED-WRITES
set -euo pipefail
elevator=$1 generate=$2 required_writes=$3
if ! command -v strace >/dev/null; then
  echo "strace is not installed: skipped"
  exit 77
fi
# In the sanitizer build: the leak checker cannot run under strace.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$generate" 2000 7 > "$work/session.in"
strace -o "$work/strace.txt" -e trace=read,write "$elevator" < "$work/session.in" > "$work/session.out"
writes=$(grep -c '^write(1,' "$work/strace.txt")
reads=$(grep -c '^read(0,' "$work/strace.txt")
required=$("$required_writes" < "$work/session.out")
bytes=$(stat -c %s "$work/session.in")
echo "writes $writes, required $required; reads $reads for $bytes bytes"
[ "$writes" -eq "$required" ]
[ "$reads" -le $(( bytes / 4096 + 2 )) ]
