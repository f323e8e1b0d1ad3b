#!/usr/bin/env bash
# The assembled windows under AddressSanitizer and UndefinedBehaviorSanitizer:
# builds the program, its tools and the window test programs in the fuzz
# tree (build-fuzz/, light optimisation; scripts/fuzz.sh configured it and built
# its libraries) and runs there the tests that drive the whole window
# against a real server (the live tests, the captured on-display tests, the
# two-window tests, the resource edit sessions) and the scripted client's
# sessions that quit (tests/scripts/cvclient_quit_test.py), all but the
# command walks and the tests of thousands of records (OPTIMISED_ONLY). A sanitizer's
# report ends the process that made it, so its test fails. The user walk
# stays in the optimised build: at -O0 under the sanitizers it ran alone for
# three to ten minutes at the end of the test command, a third of its time on
# two cores, and the window tests cover the same windows here.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/phase.sh
source scripts/fuzz-tree.sh

# Qt and the web engine keep what they allocate to the end, and the engine
# (not built with the sanitizers) frees some objects under another size:
# neither is what this run looks for. A freed block waits in a quarantine of
# 64 MB, not the default 256 MB, before it is handed out again: with the
# larger one a window test's allocations kept taking fresh pages (twice the
# page faults, and about 40 % more processor time); a use after free within
# the last 64 MB freed is still reported.
export ASAN_OPTIONS="detect_leaks=0:new_delete_type_mismatch=0:abort_on_error=1:print_summary=1:quarantine_size_mb=64"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
PROGRAMS="browser_tests collab_tests documents_tests"
# The window tests' names; cmake/GTestSuites.cmake keeps the suites of these
# names a test each (it batches the others), so that they can be picked here.
# And the scripted client quitting with sessions held, many times: what it
# writes at its end is reported here.
TESTS='Live|OnDisplay|TwoWindows|_on_display$|^EditResourceSessions$|^cvclient_quitting$'
# The hostile pass of the command walks (Hostile/...WalkHostileLive: only
# the items that open a box, with the connection dropped or the project's
# items deleted under each box) runs here, where a freed record read after
# the box is reported: the connection dropped, which frees every list,
# window and job of the session at once. The two delete modes are run by
# `scripts/sanitize.sh --hostile`, which runs the whole pass.
HOSTILE_ELSEWHERE='^Hostile/.*/(ItemsDeleted|ProjectDeleted)$'
# Window tests left to the optimised build's CTest phase: the command walks,
# which try every command of a window one after another, and the tests that
# push thousands of records or keys through a window. Without optimisation
# and under the sanitizers a walk took three to four times its optimised
# processor time and a test of thousands of records twenty times; together
# they were a third of this phase on two cores. The other window tests run
# the same windows, hand-overs and session ends here, with a few records.
OPTIMISED_ONLY='^(MenuWalkLive|SurfacesWalkLive|WindowsWalkLive|TabsAndNotesWalkLive|ProjectFillLive|CollabChatLimitsLive|WindowDropsLive[.]TwentyThousand[A-Za-z]*)([.][A-Za-z]*)?$'

build_sanitized() {
  configure_fuzz_tree && cmake --build build-fuzz -j"$(nproc)" --target corvallumen cvclient cvserver $PROGRAMS
}

# The tests of the pattern whose program this tree does not build (the
# other test programs' captured tests): a CTest exclusion.
not_built() {
  ctest --test-dir build-fuzz --show-only=json-v1 | python3 -c '
import json, os, re, sys
pattern = re.compile(sys.argv[1])
names = []
for test in json.load(sys.stdin)["tests"]:
    command = test.get("command") or []
    programs = [word for word in command[:2] if "/build-fuzz/" in word]
    if pattern.search(test["name"]) and any(not os.path.exists(word) for word in programs):
        names.append(re.escape(test["name"]))
print("^(" + "|".join(names) + ")$" if names else "^$")
' "$TESTS"
}

# A test that fails runs once more, its first failure printed in full: at
# times (twice in many runs, under load) a window's logon to its own server
# is refused, and the cause is not found yet. A test that fails twice fails
# the phase.
run_sanitized() {
  ctest --test-dir build-fuzz --output-on-failure -j"$(($(nproc) * 2))" --timeout 1800 -LE long -R "$TESTS" \
    -E "$(not_built)|$OPTIMISED_ONLY|$HOSTILE_ELSEWHERE" --repeat until-pass:2
}

# The tests run here (each a suite of a test program, or a program run on a
# display), as a CTest exclusion for the test command's last phase: a window
# test runs once per CI run, under the sanitizers, not a second time in the
# optimised build.
record_sanitized() {
  ctest --test-dir build-fuzz --show-only=json-v1 -LE long -R "$TESTS" -E "$(not_built)|$OPTIMISED_ONLY|$HOSTILE_ELSEWHERE" | python3 -c '
import json, re, sys
ran = [test["name"] for test in json.load(sys.stdin)["tests"]]
print("^(" + "|".join(re.escape(name) for name in ran) + ")$" if ran else "^$")
' >build-fuzz/sanitized-tests.regex
}

# The whole hostile pass, by hand: every way the world moves, every walk.
run_hostile() {
  ctest --test-dir build-fuzz --output-on-failure -j"$(($(nproc) * 2))" --timeout 1800 -R '^Hostile/'
}

if [ "${1:-}" = --hostile ]; then
  phase sanitize-build build_sanitized || exit 1
  phase hostile-run run_hostile
  exit
fi

rm -f build-fuzz/sanitized-tests.regex
phase sanitize-build build_sanitized || exit 1
record_sanitized
phase sanitize-run run_sanitized
