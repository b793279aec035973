#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Kolvar
# needs; `--bench` adds the peers that only `make bench` runs. Run as root (or
# through sudo); packages that are already installed are skipped, so a second
# run costs nothing.
set -euo pipefail

bench=0
for arg in "$@"; do
  case "$arg" in
    --bench) bench=1 ;;
    *) echo "install-deps: unknown option $arg (only --bench)" >&2; exit 2 ;;
  esac
done

packages=(
  # toolchain and tests; dbus for the tests of the owner service on a
  # session bus of their own (dbus-run-session)
  build-essential cmake ninja-build pkg-config libgtest-dev dbus
  # the exFAT drive the tests of names a drive cannot hold mount (as root)
  exfatprogs exfat-fuse
  # engine
  uuid-dev libglib2.0-dev nlohmann-json3-dev libsimdjson-dev libicu-dev
  # kolvar-cli's arguments
  libcli11-dev
  # application; qt6-base-dev-tools has qdbusxml2cpp, which makes the owner
  # service's two sides from its interface file
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtquick-dialogs
  qml6-module-qt5compat-graphicaleffects qml6-module-qtqml-workerscript
  qml6-module-qtqml
  libqt6svg6 qt6-qpa-plugins
  fonts-material-design-icons-iconfont fonts-inter
  # rendering under test; driving the app with real input; a session bus for
  # the notification and owner-service tests; the desktop's checkers of the
  # desktop entry and the AppStream metainfo
  xvfb xauth libgl1-mesa-dri xdotool dbus dbus-daemon desktop-file-utils appstream
  # make package: dpkg-shlibdeps (dpkg-dev) and file find the package's
  # dependencies; systemd-analyze checks the user unit and, through man,
  # its Documentation= page
  dpkg-dev file systemd man-db
  # the app's end-to-end test and the tree maker of bench/
  python3
  # the judge of a mirror's fidelity in the safety tests (rsync -aAX)
  rsync
)
if [ "$bench" -eq 1 ]; then
  # peers for benchmarks, and the arithmetic of bench/
  packages+=(rsync unison bc)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    exec sudo "$0" "$@"
  fi
  echo "install-deps: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
