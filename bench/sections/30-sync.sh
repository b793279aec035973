# kolvar-cli beside rsync, cp and unison on the same two trees.
CLI=$BUILD/Sources/kolvar-cli/kolvar-cli
COPY=$WORK/copy-$FILES
EMPTY=$WORK/empty-dest
[ -d "$COPY" ] || cp -a "$TREE" "$COPY"
# rsync -a keeps times to the second on some file systems; start even.
rsync -a --delete "$TREE/" "$COPY/"

echo
echo "== kolvar-cli on $FILES files (warm cache) =="
# Other work on the machine moves these figures: the load is printed beside them.
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"

rsync_time=$(best rsync -a --delete "$TREE/" "$COPY/")
preview_time=$(best "$CLI" preview --no-trash "$TREE" "$COPY")
echo "rsync -a --delete (nothing to do):   ${rsync_time}s"
echo "kolvar-cli preview (no changes):     ${preview_time}s   ratio $(ratio "$preview_time" "$rsync_time")   (goal: at most 0.4)"

rss=$( { /usr/bin/time -f '%M' "$CLI" preview "$TREE" "$COPY" >/dev/null; } 2>&1 | tail -1)
echo "peak memory of that preview:         $(echo "$rss / 1024" | bc) MB resident   (goal: at most 50 MB)"

# A first copy into an empty folder, each tool given the same fresh start.
first_copy() {
  local best_time="" start end t
  for _ in 1 2; do
    rm -rf "$EMPTY"; mkdir -p "$EMPTY"; sync
    start=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best_time" ] || (( $(echo "$t < $best_time" | bc -l) )); then best_time=$t; fi
  done
  rm -rf "$EMPTY"
  printf '%.4f' "$best_time"
}
cp_time=$(first_copy cp -a "$TREE/." "$EMPTY/")
first_time=$(first_copy "$CLI" sync "$TREE" "$EMPTY")
echo "cp -a into an empty folder:          ${cp_time}s"
echo "kolvar-cli sync into an empty folder: ${first_time}s   ratio $(ratio "$first_time" "$cp_time")   (goal: at most 1.0)"

# Two-way with nothing to do, after a first run has left a baseline.
export UNISON=$WORK/unison-home
mkdir -p "$UNISON"
unison_run() { unison "$TREE" "$COPY" -batch -auto -times -silent -confirmbigdel=false; }
unison_run >/dev/null 2>&1 || true
unison_time=$(best unison_run)
baseline=$WORK/bench-baseline.json
rm -f "$baseline"
"$CLI" sync --mode twoWay --baseline "$baseline" "$TREE" "$COPY" >/dev/null
twoway_time=$(best "$CLI" sync --mode twoWay --baseline "$baseline" "$TREE" "$COPY")
echo "unison (nothing to do):              ${unison_time}s"
echo "kolvar-cli two-way (nothing to do):  ${twoway_time}s   ratio $(ratio "$twoway_time" "$unison_time")   (goal: at most 0.5)"
echo "load average at the end:   $(cut -d' ' -f1-3 /proc/loadavg)"
