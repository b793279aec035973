#!/usr/bin/env bash
# Times the engine beside find, rsync, cp and unison on the same generated
# trees with a warm cache, and prints ratios. Each bench/sections/*.sh is one
# measurement; they run in name order.
# Usage: bench/run.sh BUILD_DIR [SECTION...]   (FILES=100000 by default)
set -euo pipefail

BUILD=$(cd "${1:-build}" && pwd)
shift || true
HERE=$(cd "$(dirname "$0")" && pwd)
FILES=${FILES:-100000}
MKTREE=$HERE/../../shared/bench/mktree.py
WORK=${BENCH_DIR:-$BUILD/bench-trees}
TREE=$WORK/tree-$FILES
export BUILD HERE FILES MKTREE WORK TREE
source "$HERE/lib.sh"

mkdir -p "$WORK"
make_tree "$TREE" "$FILES"

for section in "$HERE"/sections/*.sh; do
  name=$(basename "$section" .sh)
  if [ $# -gt 0 ] && [[ ! " $* " == *" ${name#*-} "* ]]; then continue; fi
  source "$section"
done
