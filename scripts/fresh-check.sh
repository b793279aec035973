#!/usr/bin/env bash
# Checks the README's two commands on a truly fresh Debian 12: a minimal
# system made with debootstrap (no packages but the base), the checkout and
# ../shared copied in, the test command run there with a clean environment,
# then the run command under xvfb-run for 25 seconds.
#
# Runs as root (debootstrap, chroot and mount need it). The base system is
# cached in $KOLVAR_FRESH_CACHE (default /var/cache/kolvar-fresh-check) and
# copied afresh for every check. The mirror is the one this machine's own apt
# sources name; nothing about it is written into the repository.
#
# Exit status: 0 when both commands worked, or when the mirror cannot be
# reached (said loudly: a network fault must not block a landing); 1 when a
# command failed on the fresh system, a missing package among the causes.
set -euo pipefail

checkout="$(cd "$(dirname "$0")/.." && pwd)"
shared="$(cd "$checkout/../shared" 2>/dev/null && pwd || true)"
cache="${KOLVAR_FRESH_CACHE:-/var/cache/kolvar-fresh-check}"
suite=bookworm
run_seconds=25

say() { printf 'fresh-check: %s\n' "$*" >&2; }
loud() {
  printf '\n%s\n' "################################################################" >&2
  printf 'fresh-check: %s\n' "$@" >&2
  printf '%s\n\n' "################################################################" >&2
}

if [ "$(id -u)" -ne 0 ]; then
  say "needs root (debootstrap, chroot, mount)"
  exit 1
fi

# The first Debian mirror of this machine's apt sources, one-line or deb822.
mirror_from_sources() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -r "$file" ] || continue
    awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^(http|https|file):/) { print $i; exit } }' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -r "$file" ] || continue
    awk 'tolower($1) == "uris:" { print $2 }' "$file"
  done
}
mirror=""
while read -r candidate; do
  case "$candidate" in
    *security*) continue ;;
  esac
  if [[ "$candidate" == *debian* ]]; then mirror="$candidate"; break; fi
done < <(mirror_from_sources)
if [ -z "$mirror" ]; then
  loud "NO DEBIAN MIRROR in this machine's apt sources: the fresh check did not run"
  exit 0
fi

mirror_reachable() {
  python3 - "$mirror/dists/$suite/Release" <<'PY' 2>/dev/null
import sys, urllib.request
urllib.request.urlopen(sys.argv[1], timeout=20).read(64)
PY
}
if ! command -v python3 >/dev/null || ! mirror_reachable; then
  loud "THE MIRROR $mirror CANNOT BE REACHED: the fresh check did not run" \
       "(a network fault, not a fault of the checkout)"
  exit 0
fi

if ! command -v debootstrap >/dev/null; then
  say "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null \
    || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null; }
fi

started=$(date +%s)
work="$(mktemp -d /var/tmp/kolvar-fresh.XXXXXX)"
root="$work/root"

# Everything mounted below the fresh root, innermost first; lazily, so that a
# process still inside cannot keep the check from ending.
cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  if [ -d "$root" ]; then
    # Processes left inside (an app still starting, a bus) go first.
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
      if [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ]; then
        kill -9 "$pid" 2>/dev/null || true
      fi
    done
    awk -v r="$root" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/self/mounts \
      | sort -r | while read -r mountpoint; do umount -l "$mountpoint" 2>/dev/null || true; done
  fi
  if awk -v r="$root" 'index($2, r) == 1 { found = 1 } END { exit !found }' /proc/self/mounts; then
    say "something is still mounted below $root; leaving $work in place"
  else
    rm -rf "$work"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

base="$cache/$suite-minbase.tar"
if [ ! -s "$base" ]; then
  say "making the minimal $suite base from $mirror (cached in $cache)"
  mkdir -p "$cache" "$work/base"
  if ! debootstrap --variant=minbase "$suite" "$work/base" "$mirror" > "$work/debootstrap.log" 2>&1; then
    if ! mirror_reachable; then
      loud "THE MIRROR $mirror WENT AWAY during debootstrap: the fresh check did not run"
      exit 0
    fi
    tail -20 "$work/debootstrap.log" >&2
    say "debootstrap failed"
    exit 1
  fi
  tar -C "$work/base" -cf "$base.part" . && mv "$base.part" "$base"
  rm -rf "$work/base"
fi

say "laying a fresh root from the cached base"
mkdir -p "$root"
tar -C "$root" -xf "$base"
# The fresh system reaches the same mirror as this machine, and nothing more.
printf 'deb %s %s main\ndeb %s %s-updates main\n' "$mirror" "$suite" "$mirror" "$suite" > "$root/etc/apt/sources.list"
rm -f "$root/etc/apt/sources.list.d/"*
cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
# /tmp stays on the fresh system's own disk, as on a default Debian 12
# install: tests make their folders there, and a Trash is not offered on
# memory-backed mounts.
chmod 1777 "$root/tmp"
mount -t tmpfs -o mode=755 tmpfs "$root/run"

# The checkout as git knows it (tracked files and untracked ones it does not
# ignore), so that a local build folder does not come along; shared/ beside it.
mkdir -p "$root/work/main"
if git -C "$checkout" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$checkout" && git ls-files -z --cached --others --exclude-standard \
     | tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -C "$root/work/main" -xf -
else
  (cd "$checkout" && tar --exclude=./build -cf - .) | tar -C "$root/work/main" -xf -
fi
if [ -n "$shared" ]; then
  cp -a "$shared" "$root/work/shared"
fi

# The README's commands, read from the README itself so the check follows it.
test_command="$(awk '/^```sh/ { in_block = 1; next } in_block && /^```/ { exit } in_block' "$checkout/README.md" \
  | grep -m1 -E '# .*test' | sed 's/[[:space:]]*#.*//')"
run_command="$(awk '/^```sh/ { in_block = 1; next } in_block && /^```/ { exit } in_block' "$checkout/README.md" \
  | grep -m1 -E '# .*start' | sed 's/[[:space:]]*#.*//')"
if [ -z "$test_command" ] || [ -z "$run_command" ]; then
  say "the README does not open with a test command and a run command"
  exit 1
fi

in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd /work/main && $1"
}

say "running the test command: $test_command"
test_started=$(date +%s)
set +e
in_root "$test_command" > "$work/test.log" 2>&1
test_status=$?
set -e
test_seconds=$(( $(date +%s) - test_started ))
grep -E 'tests passed|tests failed|Failed|\*\*\*|install-deps:|E: ' "$work/test.log" | tail -40 >&2 || true
if [ "$test_status" -ne 0 ]; then
  if grep -qE 'Could not resolve|Failed to fetch|Temporary failure resolving|Unable to connect' "$work/test.log" \
     && ! mirror_reachable; then
    loud "THE MIRROR $mirror WENT AWAY while installing: the fresh check did not finish"
    exit 0
  fi
  tail -60 "$work/test.log" >&2
  loud "THE TEST COMMAND FAILED on a fresh Debian $suite (status $test_status, ${test_seconds}s)"
  exit 1
fi
say "the test command passed in ${test_seconds}s"

say "running the run command under xvfb-run for ${run_seconds}s: $run_command"
set +e
# The command may chain several (install && make run): all of it runs inside xvfb-run.
in_root "timeout -s TERM $run_seconds xvfb-run -a -s '-screen 0 1400x900x24' bash -c $(printf '%q' "$run_command")" > "$work/run.log" 2>&1
run_status=$?
set -e
# timeout's 124 means the app was still up when its time ran out: it started.
if [ "$run_status" -ne 124 ]; then
  tail -40 "$work/run.log" >&2
  loud "THE RUN COMMAND ENDED EARLY on a fresh Debian $suite (status $run_status)"
  exit 1
fi
if grep -qiE 'module .* is not installed|Cannot load library|could not find the Qt platform plugin|Could not load the Qt platform plugin|could not connect to display|qrc:.*error' "$work/run.log"; then
  grep -iE 'module .* is not installed|Cannot load library|platform plugin|qrc:.*error' "$work/run.log" | head -20 >&2
  loud "THE APP STARTED WITH ERRORS on a fresh Debian $suite"
  exit 1
fi

say "the app ran for ${run_seconds}s; whole check took $(( $(date +%s) - started ))s"
