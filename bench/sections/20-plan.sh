# The planner on two generated in-memory trees of 1,000,000 entries that
# differ in 0.1% (for twoWay, each side differs in 0.1% from the baseline),
# and the tidying step alone on a list of 1,000,000 changes. plan-bench
# prints the best wall time of three runs and the least processor time, the
# inputs built outside the timing; the goals are on the wall time.
PLAN_ENTRIES=${PLAN_ENTRIES:-1000000}
echo
echo "== planning of $PLAN_ENTRIES entries =="
for mode in mirror update twoWay; do
  line=$("$BUILD/bench/plan-bench" plan "$mode" "$PLAN_ENTRIES")
  printf 'plan %-8s           %ss (%ss on the processor) for %s changes   (goal: at most 1.0)\n' \
    "$mode:" "$(field seconds "$line")" "$(field cpuSeconds "$line")" "$(field changes "$line")"
done
line=$("$BUILD/bench/plan-bench" tidy "$PLAN_ENTRIES")
printf 'tidy of %s changes: %ss (%ss on the processor)   (goal: at most 2.0)\n' \
  "$(field changes "$line")" "$(field seconds "$line")" "$(field cpuSeconds "$line")"
