#!/usr/bin/env bash
# Runs every benchmark built in build/bench once in smoke mode
# (CV_BENCH_SMOKE=1: smallest sizes, one round, no goal checked), several at
# once, each on a data folder of its own, to see that each still starts,
# does its work and reports. A benchmark fails the run when it exits non-zero,
# prints no BENCH line, prints one with error= or ours=n/a, or runs out of
# time (BENCH_SMOKE_SECONDS, default 100). The figures of a smoke run mean
# nothing; measuring runs are made by hand, one benchmark at a time.
set -uo pipefail
cd "$(dirname "$0")/.."
export BENCH_SMOKE_SECONDS="${BENCH_SMOKE_SECONDS:-100}"
# Benchmarks measured on a display run on an X server of their own, or
# offscreen where there is no Xvfb (a smoke run only sees that they work).
export BENCH_ON_DISPLAY=" bench_tab_first_paint " ON_DISPLAY="$PWD/scripts/on-display.sh"
command -v Xvfb >/dev/null || BENCH_ON_DISPLAY=""

# One benchmark; prints its verdict (and on a failure the end of its output)
# in one piece, so parallel runs do not mix.
smoke_one() {
  local program=$1 name work status=0 why=""
  name=$(basename "$program")
  work=$(mktemp -d)
  local start=$SECONDS
  local -a run=(timeout -k 10 "$BENCH_SMOKE_SECONDS" "$program")
  local platform=offscreen
  [[ $BENCH_ON_DISPLAY == *" $name "* ]] && run=("$ON_DISPLAY" "${run[@]}") && platform=xcb
  (cd "$work" && CV_BENCH_SMOKE=1 CORVALLUMEN_HOME="$work/home" TMPDIR="$work" QT_QPA_PLATFORM=$platform \
     QTWEBENGINE_DISABLE_SANDBOX=1 "${run[@]}") >"$work/log" 2>&1
  local rc=$?
  if ((rc == 124 || rc == 137)); then
    why="out of time"
  elif ((rc != 0)); then
    why="exit $rc"
  elif ! grep -q '^BENCH ' "$work/log"; then
    why="no BENCH line"
  elif grep -E '^BENCH .*(error=|ours=n/a)' "$work/log" >/dev/null; then
    why="an error reported"
  fi
  if [[ -z $why ]]; then
    echo "bench $name: ok ($((SECONDS - start)) s)"
  else
    printf 'bench %s: FAILED, %s (%d s)\n%s\n' "$name" "$why" "$((SECONDS - start))" "$(tail -n 30 "$work/log")"
    status=1
  fi
  rm -rf "$work"
  return $status
}
export -f smoke_one

programs=()
for program in build/bench/bench_*; do
  [[ -f $program && -x $program ]] && programs+=("$PWD/$program")
done
((${#programs[@]})) || { echo "bench-smoke: no benchmarks built"; exit 1; }
# Most of a smoke run is start-up and waiting on processes and sockets: two
# at a time per core.
printf '%s\0' "${programs[@]}" | xargs -0 -n 1 -P "$(($(nproc) * 2))" bash -c 'smoke_one "$1"' _
