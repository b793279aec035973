# The scanner against find on one tree.
echo
echo "== scan of $FILES files (warm cache) =="
find_time=$(best find "$TREE" -printf '%s %T@\n')
scan_best=""
scan_line=""
for _ in 1 2 3; do
  line=$("$BUILD/bench/kolvar-bench" scan "$TREE")
  t=$(field seconds "$line")
  if [ -z "$scan_best" ] || (( $(echo "$t < $scan_best" | bc -l) )); then scan_best=$t; scan_line=$line; fi
done
# The whole process, start-up included, as find is timed.
scan_process=$(best "$BUILD/bench/kolvar-bench" scan "$TREE")
echo "find -printf:        ${find_time}s"
echo "KolvarCore scan:     ${scan_best}s in the engine, ${scan_process}s as a whole process"
echo "ratio scan/find:     $(ratio "$scan_process" "$find_time")   (goal: at most 1.0)"
echo "scan heap held:      $(field heapMB "$scan_line") MB for $(field entries "$scan_line") entries   (goal: at most 25 MB)"
