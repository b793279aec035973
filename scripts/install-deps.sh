#!/usr/bin/env bash
# Installs every Debian 12 package that building, running, testing and
# benchmarking Kolvar needs. Run as root (or through sudo); packages that are
# already installed are skipped, so a second run costs nothing.
set -euo pipefail

packages=(
  # toolchain and tests
  build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  # engine
  uuid-dev libglib2.0-dev nlohmann-json3-dev libsimdjson-dev libicu-dev
  # application
  qt6-base-dev qt6-declarative-dev qt6-tools-dev-tools
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtquick-dialogs
  qml6-module-qtquick-shapes qml6-module-qt-labs-platform qml6-module-qt-labs-settings
  qml6-module-qt5compat-graphicaleffects qml6-module-qtqml-workerscript
  qml6-module-qtqml
  libqt6svg6 qt6-qpa-plugins
  fonts-material-design-icons-iconfont fonts-inter
  # rendering under test; driving the app with real input; a session bus for
  # the notification tests; the desktop's checkers of the desktop entry and
  # the AppStream metainfo
  xvfb xauth libgl1-mesa-dri xdotool dbus-daemon desktop-file-utils appstream
  # peers for benchmarks, and a plain user for permission tests
  rsync unison hyperfine python3 util-linux bc
)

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
