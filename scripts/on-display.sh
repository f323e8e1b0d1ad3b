#!/usr/bin/env bash
# Runs a command on an X server of its own. The server picks a free display
# number itself (-displayfd), so test programs started side by side never
# race for one number the way "xvfb-run -a" does on a busy machine.
set -uo pipefail

dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$dir"' EXIT

# The number is written, with its newline, once the server accepts clients.
for _ in $(seq 1 600); do
  if [[ $(wc -l <"$dir/display") -ge 1 ]]; then break; fi
  if ! kill -0 $xvfb 2>/dev/null; then echo "on-display: Xvfb did not start" >&2; exit 1; fi
  sleep 0.05
done
number=$(head -n1 "$dir/display")
if [[ -z $number ]]; then echo "on-display: Xvfb named no display" >&2; exit 1; fi

unset WAYLAND_DISPLAY
DISPLAY=":$number" "$@"
