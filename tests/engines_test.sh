#!/usr/bin/env bash
# The two ways of taking the cycles give the same proof, byte for byte: elevator-verify
# --json and every session it writes, with --engine=regions and with --engine=explicit,
# for the program's rules, every file of tests/rules, and rules files made afresh from the
# program's by one change each (tests/generate_rules.py).
#   tests/engines_test.sh [BUILD_DIR]    (default build/release)
# ENGINES_SEED repeats a run's files (the seed is printed); ENGINES_FILES says how many
# (default 200 on 15 cores, fewer on fewer).
source "$(dirname "$0")/script_setup.sh"
seed=${ENGINES_SEED:-$(( $(date +%s) % 100000 ))}
# The comparison takes about half a minute of a core a file: 200 files on 15 cores or
# more, and as many fewer as the cores are fewer (26 on 2), at least 20; the seed changes
# every run, so that many runs check all kinds.
cores=$(nproc)
default_count=$((cores >= 15 ? 200 : cores * 200 / 15))
count=${ENGINES_FILES:-$((default_count < 20 ? 20 : default_count))}
cd "$work"

# Proves FILE (or the program's rules, for "") by both engines and compares all they say.
compare() {
  local file=$1 name=${1:-the program\'s rules}
  local rules=()
  [ -n "$file" ] && rules=(--rules="$file")
  for engine in regions explicit; do
    rm -rf "$engine" && mkdir "$engine"
    local status=0
    (cd "$engine" && "$build/elevator-verify" --engine="$engine" --json "${rules[@]}" \
      --witness-dir=sessions > proof.json) || status=$?
    [ "$status" -le 1 ] || fail "$name: elevator-verify --engine=$engine ended with status $status"
    echo "$status" > "$engine/status"
  done
  diff -r regions explicit > differences || {
    head -20 differences
    fail "$name: the engines differ (seed $seed)"
  }
}

compare ""
for file in "$source_dir"/tests/rules/*.rules; do
  compare "$file"
done
echo "the engines agree on the program's rules and the $(ls "$source_dir"/tests/rules/*.rules | wc -l) files of tests/rules"

# The generated files in one command an engine, proven at once, one job each: a JSON line
# a file, and each file's sessions in a folder of its own.
"$build/elevator-verify" --print-rules > own.rules
echo "generating $count rules files with seed $seed (ENGINES_SEED=$seed repeats them)"
python3 "$source_dir/tests/generate_rules.py" own.rules "$seed" "$count" . > changes
files=()
while read -r line; do files+=("$work/${line%%:*}"); done < changes
rules=()
for file in "${files[@]}"; do rules+=(--rules="$file"); done
for engine in regions explicit; do
  rm -rf "$engine" && mkdir "$engine"
  status=0
  (cd "$engine" && "$build/elevator-verify" --engine="$engine" --json "${rules[@]}" \
    --witness-dir=sessions > proof.json) || status=$?
  [ "$status" -le 1 ] || fail "elevator-verify --engine=$engine ended with status $status"
  [ "$(grep -c . "$engine/proof.json")" = "${#files[@]}" ] || fail "--engine=$engine: not a JSON line a file"
done
diff -r regions explicit > differences || {
  head -20 differences
  fail "the engines differ (seed $seed)"
}
held=$(grep '"rules_file": "[^"]*/generated-' regions/proof.json | grep -c '"all_checks_hold": true' || true)
echo "the engines agree on $count generated rules files ($held of them hold every check)"
