#!/usr/bin/env bash
# The first command on a fresh Debian 12: installs what building and testing
# need (make among them, which a fresh system lacks), then runs make with the
# given targets. `scripts/make.sh run` builds and starts the app;
# `scripts/make.sh test` builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
exec make "$@"
