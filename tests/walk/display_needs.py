"""What a walk on a display of its own needs on the machine: Xvfb, the
openbox window manager, xdotool, the X utilities and the Python module PIL.
Without them it cannot run at all: it says what is missing and ends as
skipped (CTest's SKIP_RETURN_CODE), not failed. scripts/install-deps.sh
installs them all. Imported before xsession, which needs PIL itself.
"""
import importlib.util
import shutil
import sys

SKIPPED = 77


def skip_unless_ready(what):
    missing = [tool for tool in ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop") if not shutil.which(tool)]
    if importlib.util.find_spec("PIL") is None:
        missing.append("the Python module PIL (python3-pil)")
    if missing:
        print(f"SKIP {what}: {', '.join(missing)} missing (scripts/install-deps.sh installs them)")
        sys.exit(SKIPPED)
