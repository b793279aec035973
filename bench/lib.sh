# Shared helpers for the bench sections; sourced by bench/run.sh.

# Best of three runs, after one warm-up run, in seconds.
best() {
  local best_time="" start end t
  "$@" >/dev/null 2>&1 || true
  for _ in 1 2 3; do
    start=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best_time" ] || (( $(echo "$t < $best_time" | bc -l) )); then best_time=$t; fi
  done
  printf '%.4f' "$best_time"
}

# The value of key=VALUE in a line of output.
field() { echo "$2" | sed -E "s/.*$1=([0-9.]+).*/\\1/"; }

ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }

# Makes (once) a tree of N files in DIR with mktree.py.
make_tree() {
  local dir=$1 count=$2
  if [ ! -d "$dir" ]; then
    echo "making a tree of $count files in $dir ..."
    python3 "$MKTREE" make "$dir" --files "$count" --dirs $((count / 25)) --mean-kb 8 --seed 1
  fi
}
