#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and process
# tests through CTest, then a short bounded run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
jobs=$(nproc)
(cd build && ctest --output-on-failure -j"$jobs" --timeout 300)
scripts/fuzz.sh
