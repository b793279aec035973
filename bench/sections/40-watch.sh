# Starting a folder watcher on a tree of 5,000 folders, and what each watched
# folder costs. The tree is made once: 50 folders of 99 folders each, a file
# in every one.
echo
echo "== watch a tree of 5000 folders =="
FOLDERS_TREE=$WORK/folders-5000
if [ ! -d "$FOLDERS_TREE" ]; then
  echo "making a tree of 5000 folders in $FOLDERS_TREE ..."
  python3 - "$FOLDERS_TREE" <<'PY'
import os, sys
root = sys.argv[1]
for top in range(50):
    for sub in [None] + list(range(99)):
        folder = os.path.join(root, f"t{top:02}", *([f"s{sub:02}"] if sub is not None else []))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "f.txt"), "w") as f:
            f.write("x")
PY
fi
watch_best=""
watch_line=""
for _ in 1 2 3; do
  line=$("$BUILD/bench/watch-bench" start "$FOLDERS_TREE")
  t=$(field seconds "$line")
  if [ -z "$watch_best" ] || (( $(echo "$t < $watch_best" | bc -l) )); then watch_best=$t; watch_line=$line; fi
done
echo "watcher start:       ${watch_best}s for $(field folders "$watch_line") folders   (goal: at most 0.2 s)"
echo "memory per folder:   $(field heapBytesPerFolder "$watch_line") bytes of heap in the process, $(field kernelBytesPerFolder "$watch_line") bytes of kernel inotify marks (0: not readable; the pinned inode not counted)"
echo "watches complete:    $(field complete "$watch_line")   (1: every folder watched)"
