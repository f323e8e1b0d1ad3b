#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a short bounded run
# of every fuzz target, every benchmark once in smoke mode, the window tests
# under the sanitizers in the fuzz tree, then the other unit and process
# tests through CTest (last, so its summary closes the output); the user
# walk runs beside the fuzz and benchmark phases. Tests labelled "long" are
# left to scripts/test-long.sh. Each phase prints its seconds, and the run
# its total.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/phase.sh
phase install scripts/install-deps.sh || exit 1
phase build scripts/build.sh tests_and_programs || exit 1
status=0
# The user walk drives the optimised program under Xvfb for a few minutes,
# most of it waiting on the program and the display, so it runs beside the
# fuzz and benchmark phases rather than in the last one, whose other tests
# were done a minute or two before it on two cores. The fuzz runs are
# bounded by time: what the walk takes of the processor costs them inputs,
# not seconds. It ends before the sanitizer phase, whose window tests keep
# every core busy: beside them its windows came too late for its waits.
walk_log=build/user-walk.log
ctest --test-dir build --output-on-failure --timeout 600 -R '^user_walk$' >"$walk_log" 2>&1 &
walk=$!
trap '[ -n "$walk" ] && kill "$walk" 2>/dev/null' EXIT
wait_for_walk() {
  wait "$walk"
  local rc=$?
  walk=
  cat "$walk_log"
  return $rc
}
phase fuzz scripts/fuzz.sh || status=1
# Every benchmark once at its smallest size, so one that stops working fails
# here; the figures stay in measuring runs by hand.
phase bench-build scripts/build.sh benchmarks || status=1
phase bench-smoke scripts/bench-smoke.sh || status=1
phase user-walk wait_for_walk || status=1
phase sanitize scripts/sanitize.sh || status=1
# Most tests wait on processes, sockets and timers more than they compute, so
# four run per core. The window tests the sanitizer phase ran
# (build-fuzz/sanitized-tests.regex) are not run a second time, nor the
# hostile walks, which mean something only under the sanitizers.
sanitized='^$'
[ -s build-fuzz/sanitized-tests.regex ] && sanitized=$(cat build-fuzz/sanitized-tests.regex)
phase ctest ctest --test-dir build --output-on-failure -j"$(($(nproc) * 4))" --timeout 300 -LE long \
  -E "$sanitized|^user_walk\$|^Hostile/" || status=1
echo "phase total: $SECONDS s wall"
exit $status
