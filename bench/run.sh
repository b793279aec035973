#!/usr/bin/env bash
# Times the engine beside find (and, as the engine grows, rsync, cp and
# unison) on the same generated trees with a warm cache, and prints ratios.
# Usage: bench/run.sh BUILD_DIR   (FILES=100000 by default)
set -euo pipefail

build=${1:-build}
files=${FILES:-100000}
here=$(cd "$(dirname "$0")" && pwd)
mktree=$here/../../shared/bench/mktree.py
[ -f "$mktree" ] || mktree=$here/mktree.py
work=${BENCH_DIR:-$build/bench-trees}
tree=$work/tree-$files
bench=$build/bench/kolvar-bench

mkdir -p "$work"
if [ ! -d "$tree" ]; then
  echo "making a tree of $files files in $tree ..."
  python3 "$mktree" make "$tree" --files "$files" --dirs $((files / 25)) --mean-kb 8 --seed 1
fi

# Best of three runs, after one warm-up run, in seconds.
best() {
  local best_time=""
  "$@" >/dev/null 2>&1
  for _ in 1 2 3; do
    local start end t
    start=$(date +%s.%N); "$@" >/dev/null 2>&1; end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best_time" ] || (( $(echo "$t < $best_time" | bc -l) )); then best_time=$t; fi
  done
  printf '%.4f' "$best_time"
}

ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }

echo
echo "== scan of $files files (warm cache) =="
find_time=$(best find "$tree" -printf '%s %T@\n')
"$bench" scan "$tree" >/dev/null
scan_best=""
scan_line=""
for _ in 1 2 3; do
  line=$("$bench" scan "$tree")
  t=$(echo "$line" | sed -E 's/.*seconds=([0-9.]+).*/\1/')
  if [ -z "$scan_best" ] || (( $(echo "$t < $scan_best" | bc -l) )); then scan_best=$t; scan_line=$line; fi
done
# The scan's process start-up counts too, as find's does.
scan_process=$(best "$bench" scan "$tree")
echo "find -printf:       ${find_time}s"
echo "KolvarCore scan:    ${scan_best}s in the engine, ${scan_process}s as a whole process"
echo "ratio scan/find:    $(ratio "$scan_process" "$find_time")   (goal: at most 1.0)"
echo "scan heap held:     $(echo "$scan_line" | sed -E 's/.*heapMB=([0-9.]+).*/\1/') MB for $(echo "$scan_line" | sed -E 's/.*entries=([0-9]+).*/\1/') entries   (goal: at most 25 MB)"
