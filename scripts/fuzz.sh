#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one
# briefly (bounded by time and runs) over its seed corpus, two at once per
# core: each run is bounded by seconds, so two per core take half the wall
# time (a short run's inputs are fewer, its start-up the same).
# FUZZ_SECONDS sets each target's time (default 2). The tree is compiled
# with light optimisation (-O1, the level the sanitizers are made for; test
# files stay at -O0): without it the window tests the sanitizer phase runs in
# this tree took half as much processor time again, while the compile time it
# saved went to ccache on every run but the first.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/phase.sh
source scripts/fuzz-tree.sh
export FUZZ_SECONDS="${FUZZ_SECONDS:-2}"

build_fuzz() {
  configure_fuzz_tree && cmake --build build-fuzz -j"$(nproc)" --target fuzz_all
}

# One target over a copy of its seed corpus; prints its verdict (and on a
# failure the end of its log) in one piece, so parallel runs do not mix.
fuzz_one() {
  local target=$1 name corpus work status=0
  name=$(basename "$target")
  corpus="fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  local start=$SECONDS
  # No file a target writes may pass 256 MB (as fuzz/FuzzFiles.h sets in the
  # targets that write files): an input that makes the code write a huge
  # file fails the run (SIGXFSZ, kept as an artifact) instead of filling the
  # disk.
  if (ulimit -f 262144 && CORVALLUMEN_HOME="$work/home" "$target" "$work" -max_total_time="$FUZZ_SECONDS" \
       -runs=2000000 -rss_limit_mb=2048 -artifact_prefix="$PWD/build-fuzz/artifacts/") >"$work/log" 2>&1; then
    echo "fuzz $name: ok ($((SECONDS - start)) s)"
  else
    printf 'fuzz %s: FAILED (%d s)\n%s\n' "$name" "$((SECONDS - start))" "$(tail -n 40 "$work/log")"
    status=1
  fi
  rm -rf "$work"
  return $status
}
export -f fuzz_one

run_fuzz() {
  mkdir -p build-fuzz/artifacts
  local targets=()
  for target in build-fuzz/fuzz/fuzz_*; do
    [ -f "$target" ] && [ -x "$target" ] && targets+=("$target")
  done
  ((${#targets[@]})) || { echo "fuzz: no targets built"; return 1; }
  printf '%s\0' "${targets[@]}" | xargs -0 -n 1 -P "$(($(nproc) * 2))" bash -c 'fuzz_one "$1"' _
}

phase fuzz-build build_fuzz || exit 1
phase fuzz-run run_fuzz
