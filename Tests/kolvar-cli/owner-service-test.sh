#!/bin/sh
# kolvar-cli while the daemon owns the stored pairs: every pairs command and
# sync --pair go to the daemon over the session bus, and the daemon's
# watchers follow a change made that way at once. Run under a session bus of
# its own: dbus-run-session -- owner-service-test.sh KOLVAR_CLI
set -u
cli=$1
root=$(mktemp -d)
daemon=
cleanup() {
    [ -n "$daemon" ] && kill "$daemon" 2>/dev/null
    rm -rf "$root"
}
trap cleanup EXIT
export HOME=$root XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config
mkdir -p "$root/L" "$root/R" "$XDG_DATA_HOME"
echo a > "$root/L/a.txt"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect() {  # expect STATUS DESCRIPTION -- COMMAND...
    want=$1 what=$2; shift 3
    out=$("$@" 2>"$root/err"); status=$?
    [ "$status" = "$want" ] || fail "$what: status $status, expected $want; $(cat "$root/err")"
}
wait_for() {  # wait_for SECONDS COMMAND...
    limit=$(( $1 * 10 )); shift
    while [ "$limit" -gt 0 ]; do "$@" && return 0; sleep 0.1; limit=$((limit - 1)); done
    return 1
}
baseline_written() {
    ls "$XDG_DATA_HOME"/Kolvar/baselines/*.json >/dev/null 2>&1
}
owner_on_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.kolvar.Kolvar 2>/dev/null | grep -q true
}

"$cli" daemon > "$root/daemon.out" 2> "$root/daemon.err" &
daemon=$!
wait_for 20 owner_on_bus || { fail "the daemon did not offer the pairs: $(cat "$root/daemon.err")"; exit 1; }

# The daemon holds the store: without the bus these would refuse.
expect 0 "pairs add" -- "$cli" pairs add Photos "$root/L" "$root/R"
grep -q '"name":"Photos"' "$XDG_DATA_HOME/Kolvar/pairs.json" || fail "the daemon did not store the new pair"
expect 0 "sync --pair" -- "$cli" sync --pair Photos
[ "$out" = "Added 1 · Updated 0 · Removed 0 · Conflicts 0 · 2 bytes copied" ] || fail "sync --pair printed: $out"
[ -f "$root/R/a.txt" ] || fail "sync --pair copied nothing"
expect 0 "pairs --json" -- "$cli" pairs --json
echo "$out" | grep -q '"format":1' || fail "pairs --json: $out"
echo "$out" | grep -q '"runs":1' || fail "pairs --json has no run: $out"
expect 2 "sync of an unknown pair" -- "$cli" sync --pair Nope
grep -q "no stored pair is named 'Nope'" "$root/err" || fail "unknown pair: $(cat "$root/err")"
# With --json, a refusal through the owner is a document too.
expect 2 "sync --json of an unknown pair" -- "$cli" sync --pair Nope --json
echo "$out" | grep -q '"error":{"kind":"cannotStart","message":"no stored pair is named' || fail "unknown pair, --json: $out"

# Many removals through the owner: refused without a terminal, nothing removed.
# Three folders of nine files are three lines of the plan and 30 items.
for year in 2019 2020 2021; do
    mkdir "$root/R/$year"
    for i in $(seq 1 9); do echo x > "$root/R/$year/extra$i"; done
done
expect 2 "sync --pair with many removals" -- "$cli" sync --pair Photos
grep -q -- "--yes" "$root/err" || fail "many removals: $(cat "$root/err")"
grep -q -- "remove many items: 30 " "$root/err" || fail "many removals, counted: $(cat "$root/err")"
[ -f "$root/R/2019/extra1" ] || fail "many removals went ahead without --yes"
expect 2 "sync --pair --json with many removals" -- "$cli" sync --pair Photos --json
echo "$out" | grep -q '"kind":"removalsRefused"' || fail "many removals, --json: $out"
expect 0 "sync --pair --yes" -- "$cli" sync --pair Photos --yes
[ ! -e "$root/R/2019" ] || fail "--yes did not remove"

# Watching switched on through the bus starts the daemon's watcher.
expect 0 "pairs set --watch" -- "$cli" pairs set Photos --watch
sleep 5  # changes within 4 seconds of a sync's end are taken for its own
echo b > "$root/L/b.txt"
wait_for 20 test -f "$root/R/b.txt" || fail "the watcher set through the bus did not sync b.txt"

# A watched mirror switched to two-way through the bus is watched on both
# sides at once: a file removed on the right goes from the left as well.
expect 0 "pairs set --mode twoWay" -- "$cli" pairs set Photos --mode twoWay
# The check made under the new mode writes the baseline removals are told by.
wait_for 20 baseline_written || fail "no baseline was written after the switch to two-way"
rm "$root/R/a.txt"
wait_for 20 test ! -e "$root/L/a.txt" || fail "a.txt removed on the right stayed on the left"
[ -e "$root/R/a.txt" ] && fail "a.txt removed on the right came back"

expect 0 "pairs show" -- "$cli" pairs show Photos
echo "$out" | grep -q "  watch     on" || fail "pairs show: $out"
expect 0 "pairs remove" -- "$cli" pairs remove Photos
grep -q '"name":"Photos"' "$XDG_DATA_HOME/Kolvar/pairs.json" && fail "the pair is still stored"

kill -TERM "$daemon"; wait "$daemon"; status=$?; daemon=
[ "$status" = 0 ] || fail "the daemon ended with $status"
grep -q "Photos  Changes  Added 1" "$root/daemon.out" || fail "the daemon logged no line for the watched run: $(cat "$root/daemon.out")"

# What changed while no owner ran is synced once the daemon starts, without
# any new change on disk; a start-up plan that removes many items is held
# back as any automatic run is.
mkdir -p "$root/L2" "$root/R2" "$root/L3" "$root/R3"
expect 0 "pairs add Docs without an owner" -- "$cli" pairs add Docs "$root/L2" "$root/R2" --watch
expect 0 "pairs add Backup without an owner" -- "$cli" pairs add Backup "$root/L3" "$root/R3" --watch
echo n > "$root/L2/new.txt"
for i in $(seq 1 25); do echo x > "$root/R3/extra$i"; done
"$cli" daemon > "$root/daemon.out" 2> "$root/daemon.err" &
daemon=$!
wait_for 20 test -f "$root/R2/new.txt" || fail "the change made while no owner ran was not synced at start"
wait_for 20 grep -q "Backup  Changes  Held back" "$root/daemon.out" ||
    fail "the start-up sync that removes many items was not held back: $(cat "$root/daemon.out")"
[ -f "$root/R3/extra1" ] || fail "the start-up sync removed many items"
kill -TERM "$daemon"; wait "$daemon"; daemon=
[ "$failures" = 0 ] && echo "owner service: all passed"
exit "$failures"
