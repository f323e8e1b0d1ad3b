#!/usr/bin/env bash
# Configures and builds the program and its tests into build/: everything,
# or the targets named (the test command names "tests_and_programs"). The build is
# optimised without debug information, which costs a third of the compile
# time; for a debugger build set CV_BUILD_TYPE (for example
# CV_BUILD_TYPE=RelWithDebInfo).
set -euo pipefail
cd "$(dirname "$0")/.."
# Let ccache share results between checkouts in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# clang compiles the test files in less than half of g++'s time and the
# libraries a little faster; CC and CXX choose another compiler for a new
# build folder.
export CC="${CC:-clang}" CXX="${CXX:-clang++}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${CV_BUILD_TYPE:-Release}" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build build -j"$(nproc)" ${1:+--target "$@"}
