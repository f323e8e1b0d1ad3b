# Sourced by the scripts: `phase NAME COMMAND...` runs one phase of the build
# or test run and prints its seconds: wall time, and the CPU seconds (user
# plus system) of everything it started, which stays comparable when the
# machine is busy with other work. Each change to the build shows its cost.
phase_cpu_ticks() {
  # The shell's reaped children's user and system time (fields 16 and 17 of
  # its stat line, in clock ticks); the command name in field 2 has no spaces
  # for a shell.
  local -a f
  read -r -a f </proc/$$/stat
  echo $((f[15] + f[16]))
}
phase() {
  local name=$1; shift
  local start=$SECONDS cpu0 rc
  cpu0=$(phase_cpu_ticks)
  "$@"; rc=$?
  echo "phase $name: $((SECONDS - start)) s wall, $((($(phase_cpu_ticks) - cpu0) / $(getconf CLK_TCK))) s cpu (exit $rc)"
  return $rc
}
