#!/usr/bin/env bash
# The long-running tests (label "long"): longer differential and soak runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
cd build && ctest --output-on-failure -j"$(nproc)" -L long
