# What a saved file costs a watching daemon: kolvar-cli daemon watches a
# pair of the generated tree (a mirror unless DAEMON_MODE says otherwise); each change to one file starts a run
# that re-lists the changed folder. Prints the daemon's processor time per
# change and the memory it holds, beside the processor time of a run that
# scans both folders in full for the same kind of change.
CLI=$BUILD/Sources/kolvar-cli/kolvar-cli
DAEMON_HOME=$WORK/daemon-home-$FILES
DAEMON_SOURCE=$WORK/daemon-source-$FILES
DAEMON_COPY=$WORK/daemon-copy-$FILES
CHANGES=${CHANGES:-8}
# DAEMON_MODE=twoWay measures a two-way pair, which also rewrites its
# baseline after each run.
DAEMON_MODE=${DAEMON_MODE:-mirror}
rm -rf "$DAEMON_HOME"
mkdir -p "$DAEMON_HOME"
[ -d "$DAEMON_SOURCE" ] || cp -a "$TREE" "$DAEMON_SOURCE"
[ -d "$DAEMON_COPY" ] || cp -a "$TREE" "$DAEMON_COPY"

echo
echo "== kolvar-cli daemon watching a $DAEMON_MODE pair of $FILES files =="

# Processor seconds (user and system) a process has used so far.
cpu_of() { awk -v tick="$(getconf CLK_TCK)" '{ print ($14 + $15) / tick }' "/proc/$1/stat"; }
# Waits until the process has used no processor time for two seconds.
wait_idle() {
  local before after
  after=$(cpu_of "$1")
  while true; do
    sleep 2
    before=$after
    after=$(cpu_of "$1")
    [ "$before" = "$after" ] && break
  done
}
# The files to change, one per change, each in a folder of its own.
mapfile -t daemon_files < <(find "$DAEMON_SOURCE" -mindepth 2 -type f | sort | awk -F/ '!seen[$(NF-1)]++' | head -n $((CHANGES + 2)))

# Appends to a file and waits for the run it starts, and for quiet after it.
save_and_wait() {
  local runs
  runs=$(wc -l <"$DAEMON_HOME/daemon.log")
  echo "saved" >>"$1"
  while [ "$(wc -l <"$DAEMON_HOME/daemon.log")" -le "$runs" ]; do sleep 0.2; done
  wait_idle "$daemon"
}

(
  export XDG_DATA_HOME=$DAEMON_HOME
  "$CLI" pairs add Bench "$DAEMON_SOURCE" "$DAEMON_COPY" --mode "$DAEMON_MODE" --watch --no-trash >/dev/null
  "$CLI" sync --pair Bench >/dev/null

  # A run that scans both folders, for one changed file.
  echo "saved" >>"${daemon_files[0]}"
  full=$( { /usr/bin/time -f '%U %S' "$CLI" sync --pair Bench >/dev/null; } 2>&1 | tail -1 | awk '{ print $1 + $2 }')

  "$CLI" daemon >"$DAEMON_HOME/daemon.log" 2>&1 &
  daemon=$!
  wait_idle "$daemon"
  held=$(awk '/VmRSS/ { print int($2 / 1024) }' "/proc/$daemon/status")
  # A two-way pair scans in full at its first change after the start, to
  # write its baseline from the trees it then keeps. Measured apart.
  start=$(cpu_of "$daemon")
  save_and_wait "${daemon_files[1]}"
  first=$(echo "$(cpu_of "$daemon") - $start" | bc -l)
  start=$(cpu_of "$daemon")
  for file in "${daemon_files[@]:2}"; do
    save_and_wait "$file"
  done
  end=$(cpu_of "$daemon")
  after=$(awk '/VmRSS/ { print int($2 / 1024) }' "/proc/$daemon/status")
  peak=$(awk '/VmHWM/ { print int($2 / 1024) }' "/proc/$daemon/status")
  kill -TERM "$daemon"
  wait "$daemon" || true

  per_change=$(echo "($end - $start) / $CHANGES" | bc -l)
  echo "full-scan run for one changed file:  $(printf '%.3f' "$full")s of processor time"
  echo "daemon, first change after its start: $(printf '%.3f' "$first")s of processor time (two-way: a full scan)"
  echo "daemon, per changed file:            $(printf '%.3f' "$per_change")s of processor time over $CHANGES changes   (goal: at most 0.05 s)"
  echo "daemon memory held:                  ${held} MB idle before, ${after} MB after, ${peak} MB peak   (goal: at most 45 MB held)"
  grep -c . "$DAEMON_HOME/daemon.log" | sed 's/^/daemon runs and checks logged:       /'
)
