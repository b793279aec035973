#!/bin/sh
# make package's .deb, installed into a temporary root with dpkg -x: it
# holds what a Debian program ships, its kolvar-cli runs from there, and its
# systemd unit passes systemd-analyze verify. Uses the build tree as it is;
# cpack only installs and strips what is already built.
set -u
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

(cd "$build" && cpack -G DEB -B "$root/out" > "$root/cpack.log" 2>&1) || { cat "$root/cpack.log"; exit 1; }
deb=$(ls "$root"/out/kolvar_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "no .deb made"; cat "$root/cpack.log"; exit 1; }
dpkg-deb -x "$deb" "$root/tree"
depends=$(dpkg-deb -f "$deb" Depends)

# Under the build's install prefix: /usr unless it was configured otherwise.
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
for path in bin/kolvar-cli share/man/man1/kolvar-cli.1.gz share/man/man1/kolvar.1.gz \
            share/bash-completion/completions/kolvar-cli share/zsh/vendor-completions/_kolvar-cli \
            share/fish/vendor_completions.d/kolvar-cli.fish lib/systemd/user/kolvar-daemon.service; do
    [ -e "$root/tree$prefix/$path" ] || fail "the package lacks $prefix/$path"
done
if [ -e "$root/tree$prefix/bin/kolvar" ]; then
    for path in share/applications/kolvar.desktop share/icons/hicolor/256x256/apps/kolvar.png; do
        [ -e "$root/tree$prefix/$path" ] || fail "the package lacks $prefix/$path"
    done
    for module in libqt6quick6 qml6-module-qtquick-controls qml6-module-qt5compat-graphicaleffects; do
        echo "$depends" | grep -q "$module" || fail "Depends lacks $module: $depends"
    done
fi
echo "$depends" | grep -q "libc6" || fail "Depends lacks the C library: $depends"
# The bash completion needs the bash-completion package to be loaded.
dpkg-deb -f "$deb" Recommends | grep -q "bash-completion" || fail "Recommends lacks bash-completion: $(dpkg-deb -f "$deb" Recommends)"
# The long description's lines are text, not the parts of a CMake list.
dpkg-deb -f "$deb" Description | grep -q "^ *;" && fail "the description has lines that start with ';': $(dpkg-deb -f "$deb" Description)"
file "$root/tree$prefix/bin/kolvar-cli" | grep -q "not stripped" && fail "kolvar-cli is not stripped"

cli=$root/tree$prefix/bin/kolvar-cli
[ "$("$cli" --version)" = "kolvar-cli $(dpkg-deb -f "$deb" Version)" ] || fail "--version: $("$cli" --version)"
mkdir -p "$root/L/Docs" "$root/R"
echo hello > "$root/L/Docs/a.txt"
HOME=$root XDG_DATA_HOME=$root/data "$cli" sync "$root/L" "$root/R" > "$root/sync.out" 2>&1 || fail "sync: $(cat "$root/sync.out")"
[ "$(cat "$root/R/Docs/a.txt" 2>/dev/null)" = hello ] || fail "the installed kolvar-cli did not sync"
zcat "$root/tree$prefix/share/man/man1/kolvar-cli.1.gz" | grep -q "JSON OUTPUT" || fail "the man page lacks JSON OUTPUT"

unit=$root/tree$prefix/lib/systemd/user/kolvar-daemon.service
exec_start=$(sed -n 's/^ExecStart=\([^ ]*\) daemon$/\1/p' "$unit")
[ -x "$root/tree$exec_start" ] || fail "ExecStart names $exec_start, which the package does not hold"
if command -v systemd-analyze > /dev/null; then
    # verify looks for the command and the man page on this machine: point
    # both into the unpacked tree, the rest of the unit as it stands.
    mkdir -p "$root/check"
    sed "s#^ExecStart=#ExecStart=$root/tree#" "$unit" > "$root/check/kolvar-daemon.service"
    if ! MANPATH=$root/tree$prefix/share/man systemd-analyze verify "$root/check/kolvar-daemon.service" > "$root/verify.log" 2>&1; then
        fail "systemd-analyze verify: $(cat "$root/verify.log")"
    fi
else
    echo "systemd-analyze is not installed: the unit is not verified"
fi
[ "$failures" = 0 ] && echo "package: all passed"
exit "$failures"
