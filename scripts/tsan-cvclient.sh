#!/usr/bin/env bash
# The scripted client and the server under ThreadSanitizer, by hand (not
# part of the test command: the tree is a build of its own, and a round of
# the quitting sessions takes minutes there).
#
#   scripts/tsan-cvclient.sh [ROUNDS]
#
# Builds cvclient and cvserver into build-tsan/ (clang, -fsanitize=thread,
# -O1 -g) and runs the quitting sessions' test
# (tests/scripts/cvclient_quit_test.py: 48 clients that log on and quit
# with their session held, their script ending in each of the ways a caller
# ends it) ROUNDS times in a row (default 10). A client's race report ends
# up on its standard error, which the test wants empty; the server's reports
# go to files under build-tsan/tsan-logs/, which must stay empty too.
#
# Qt is not built with the sanitizer, which therefore cannot see Qt's own
# locks: it reports what Qt hands from one thread to another (a posted
# event, a thread's end seen by QThread::wait) as races. scripts/tsan.supp
# leaves out exactly those hand-overs, each named there with why it is
# ordered; any other race is still reported.
set -uo pipefail
cd "$(dirname "$0")/.."
ROUNDS=${1:-10}
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Tsan \
  -DCMAKE_CXX_FLAGS_TSAN="-O1 -g -fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS_TSAN=-fsanitize=thread \
  -DCORVALLUMEN_BENCH=OFF >/dev/null || exit 1
cmake --build build-tsan -j"${JOBS:-3}" --target cvclient cvserver || exit 1

logs="$PWD/build-tsan/tsan-logs"
rm -rf "$logs" && mkdir -p "$logs"
# The server writes its reports to files of its own; the client's go to
# its standard error.
server="$PWD/build-tsan/cvserver-tsan"
cat >"$server" <<WRAP
#!/bin/sh
TSAN_OPTIONS="\$TSAN_OPTIONS:log_path=$logs/cvserver" exec "$PWD/build-tsan/cvserver" "\$@"
WRAP
chmod +x "$server"
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp:halt_on_error=0:second_deadlock_stack=1"

failed=0
for round in $(seq 1 "$ROUNDS"); do
  if ! /usr/bin/python3 tests/scripts/cvclient_quit_test.py --client build-tsan/cvclient --server "$server" \
      >"$logs/round-$round.txt" 2>&1; then
    echo "round $round failed:"; tail -n 60 "$logs/round-$round.txt"; failed=1
  fi
  if ls "$logs"/cvserver.* >/dev/null 2>&1; then
    echo "round $round: the server reported:"; cat "$logs"/cvserver.*; failed=1
    rm -f "$logs"/cvserver.*
  fi
  echo "round $round of $ROUNDS done"
done
exit $failed
