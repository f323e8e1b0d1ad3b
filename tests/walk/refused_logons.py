#!/usr/bin/env python3
"""Logons refused right after a lost connection, on a real display with a
window manager: the real corvallumen process logged on to a cvserver of its
own, the server killed (SIGKILL) and started again while another session
holds the account's only place (SessionsPerAccount 1), and the user's OK in
the logon dialog that follows refused each time (7106). Every refusal box
must be mapped by the window manager (WM_STATE Normal), viewable and the
active window, so that the user can read it and answer it with Return; the
logon dialog comes back under it each time.

  refused_logons.py --program build/corvallumen --server build/cvserver \
                    --client build/cvclient [--rounds N]

The first round loses a logged-on session; each later one loses the
connection while the logon dialog asks again after a refusal. Driven only
by X input (xdotool), judged from outside (window states, the trace log).
Exits 77 (skipped) without Xvfb, openbox, the X tools or PIL.
"""
import argparse
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from display_needs import skip_unless_ready  # noqa: E402
skip_unless_ready("the refused logons")
from xsession import WalkFailure, XSession, settled, wait_for  # noqa: E402
import pictures  # noqa: E402

PRODUCT = "Corvallumen Browser"
LOGON = f"^Login to {PRODUCT}$"
USER, PASSWORD = "walker", "Walk-Secret1"
SETTINGS_KEY = ["Software", "Orbelle.Hub", "Corvallumen Browser", "1.0"]


def registry_file(values):
    """The registry store's file (platform/RegistryFile.h) holding `values`
    (integers and strings) under the program's settings key."""
    def text(data):
        return struct.pack("<I", len(data)) + data

    def value(name, data):
        if isinstance(data, int):
            return text(name.encode()) + bytes([2]) + text(struct.pack("<i", data))
        return text(name.encode()) + bytes([1]) + text(data.encode())

    def key(name, depth):
        if depth == len(SETTINGS_KEY):
            body = struct.pack("<I", len(values)) + b"".join(value(n, v) for n, v in values.items())
            return text(name.encode()) + body + struct.pack("<I", 0)
        return (text(name.encode()) + struct.pack("<I", 0) + struct.pack("<I", 1) +
                key(SETTINGS_KEY[depth], depth + 1))
    return b"CVREG\r\n\x1a" + struct.pack("<I", 1) + key("", 0)


def write_registry(home, root, values):
    os.makedirs(os.path.join(home, "registry"), exist_ok=True)
    with open(os.path.join(home, "registry", root), "wb") as f:
        f.write(registry_file(values))


class RefusedLogons:
    def __init__(self, options):
        self.o = options
        self.work = tempfile.mkdtemp(prefix="cv-refused-")
        self.server_home = os.path.join(self.work, "server")
        self.home = os.path.join(self.work, "home")
        self.holder_home = os.path.join(self.work, "holder")
        for folder in (self.server_home, self.home, self.holder_home):
            os.makedirs(folder)
        self.x = XSession(self.work)
        self.server = None
        self.holder = None
        self.program = None
        self.port = None

    def close(self, keep_work):
        for process in (self.program, self.holder, self.server):
            if process and process.poll() is None:
                process.kill()
                process.wait()
        self.x.close()
        if keep_work:
            print(f"the data folders and logs are kept in {self.work}")
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    # ---- the server and the session that holds the account's place ------------------------

    def set_up_server(self):
        write_registry(self.server_home, "machine.reg", {"SessionsPerAccount": 1})
        # The program knows the user's name, as after an earlier logon.
        write_registry(self.home, "user.reg", {"Username": USER})
        ini = os.path.join(self.work, "setup.ini")
        with open(ini, "w") as f:
            f.write(f"[admin]\nusername = {USER}\nfullname = Walk Administrator\nemail = walker@example.org\n"
                    f"password = {PASSWORD}\n\n[workgroup research]\nname = Research\ndescription = Research staff\n")
        env = dict(os.environ, CORVALLUMEN_HOME=self.server_home)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(name, None)
        done = subprocess.run([self.o.program, f"-u={ini}", "-ports=127.0.0.1:0"], env=env, capture_output=True,
                              text=True, timeout=120)
        if done.returncode != 0:
            raise WalkFailure(f"the set-up failed ({done.returncode}): {done.stdout} {done.stderr}")

    def start_server(self):
        ports = f"-ports=127.0.0.1:{self.port}" if self.port else "-ports=127.0.0.1:0"
        env = dict(os.environ, CORVALLUMEN_HOME=self.server_home)
        self.server = subprocess.Popen([self.o.server, ports], env=env, stdout=subprocess.PIPE,
                                       stderr=subprocess.DEVNULL, text=True)
        line = self.server.stdout.readline()
        if not line.startswith("READY"):
            raise WalkFailure(f"the server did not start: {line!r}")
        if not self.port:
            self.port = self.listening_port()

    def listening_port(self):
        """The port the server chose (the first start is given port 0)."""
        def found():
            out = subprocess.run(["ss", "-ltnpH"], capture_output=True, text=True).stdout
            for row in out.splitlines():
                if f"pid={self.server.pid}," in row:
                    return int(row.split()[3].rsplit(":", 1)[1])
            return None
        return wait_for("the server's port", found, 30)

    def kill_server(self):
        self.server.send_signal(signal.SIGKILL)
        self.server.wait()
        if self.holder:
            self.holder.kill()
            self.holder.wait()
            self.holder = None

    def hold_the_account(self):
        """Another session of the user's, logged on and kept: the account's
        one place is taken."""
        env = dict(os.environ, CORVALLUMEN_HOME=self.holder_home)
        self.holder = subprocess.Popen([self.o.client, f"127.0.0.1:{self.port}"], env=env, stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.holder.stdin.write(f'Logon {USER} {PASSWORD} ""\nwait 0x8008 60000\n')
        self.holder.stdin.flush()
        for line in self.holder.stdout:
            if line.startswith("WAITED"):
                return
            if line.startswith(("TIMEOUT", "CLOSED")):
                break
        raise WalkFailure("the second session did not log on")

    # ---- the program ------------------------------------------------------------------------

    def log(self):
        try:
            with open(os.path.join(self.home, "corvallumendebug.txt"), encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def wait_log(self, text, since, timeout=120.0):
        return wait_for(f"the trace line {text!r}", lambda: self.log().find(text, since) + 1, timeout) - 1

    def start_program(self):
        env = dict(self.x.env, CORVALLUMEN_HOME=self.home, QT_QPA_PLATFORM="xcb")
        env["QTWEBENGINE_CHROMIUM_FLAGS"] = ("--disable-background-networking --disable-component-update "
                                             "--disable-sync --no-pings --no-default-browser-check --disable-gpu")
        self.program = subprocess.Popen([self.o.program, "-l", "-ports=127.0.0.1:0",
                                         f"-server=127.0.0.1:{self.port}"], env=env, cwd=self.home,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def window_state(self, window):
        """(viewable, managed): mapped and shown, and given WM_STATE Normal
        by the window manager; None when the window is gone."""
        info = self.x.run(["xwininfo", "-id", str(window)], check=False)
        if "Map State" not in info:
            return None
        state = self.x.run(["xprop", "-id", str(window), "WM_STATE"], check=False)
        return "Map State: IsViewable" in info, "window state: Normal" in state

    def product_windows(self):
        """Every window named as the program's boxes are, mapped or not."""
        out = self.x.xdo("search", "--name", f"^{PRODUCT}$", check=False)
        return {int(w) for w in out.split()}

    def answer_logon(self):
        """The logon dialog active and drawn, the user's name filled in: a
        click into the password's box (the lowest white field), the password
        typed, Return."""
        dialog = self.x.wait_window(LOGON, 120)
        self.x.wait_active(dialog)
        image = settled("the logon dialog drawn", lambda: self.x.grab(dialog),
                        accept=lambda shot: bool(pictures.white_fields(shot)),
                        same=lambda a, b: not pictures.changed_box(a, b))
        left, top, right, bottom = pictures.white_fields(image)[-1]
        dx, dy, _, _ = self.x.geometry(dialog)
        self.x.click(dx + (left + right) // 2, dy + (top + bottom) // 2)
        self.x.type(PASSWORD)
        since = len(self.log())
        # The windows named as a box is from before the answer (the main
        # window among them, its caption bare while no session is open).
        known = self.product_windows()
        self.x.key("Return")
        return known, since

    def refusal_box(self, known, since, round_number):
        """The refusal's box: made after the trace says so, mapped by the
        window manager and active. Fails when it is made but not shown."""
        self.wait_log("ERROR 7106", since)
        last = {}

        def shown():
            for window in self.product_windows() - known:
                state = self.window_state(window)
                if state is None:
                    continue
                last[window] = state
                if state == (True, True) and self.x.active() == window:
                    return window
            return None
        try:
            return wait_for("the refusal box mapped and active", shown, 30)
        except WalkFailure:
            states = {w: {"viewable": s[0], "WM_STATE Normal": s[1], "geometry": self.x.placement(w)[:4]}
                      for w, s in last.items()}
            active = self.x.active()
            raise WalkFailure(f"round {round_number}: the refusal box is not shown: {states or 'no box made'}; "
                              f"the active window is {active} ({self.x.name(active) if active else None!r})") from None

    def is_box(self, window):
        """A window named as the program's boxes are that stands over
        another (the main window stands over none)."""
        return (window in self.product_windows() and
                "WM_TRANSIENT_FOR(WINDOW)" in self.x.run(["xprop", "-id", str(window), "WM_TRANSIENT_FOR"],
                                                         check=False))

    def answer_boxes_until_logon(self):
        """A box that says the connection went is answered with Return once
        it is the active window, until no box is shown and the logon dialog
        is the active window. A box shown but never given the focus fails
        the wait: the keys would go to the dialog it blocks."""
        def logon_active():
            active = self.x.active()
            boxes = [w for w in self.product_windows() if self.window_state(w) == (True, True) and self.is_box(w)]
            if active in boxes:
                self.x.key("Return")
                return None
            return active if not boxes and active in self.x.windows(LOGON) else None
        return wait_for("the logon dialog active, no box over it", logon_active, 120, 0.5)

    def run(self):
        self.set_up_server()
        self.start_server()
        self.start_program()
        # Logged on, with the account's place free.
        self.answer_logon()
        self.wait_log("Logon state 6", 0)
        wizard = self.x.wait_window("^Project Wizard$", 120)
        self.x.wait_active(wizard)
        self.x.key("Escape")
        self.x.wait_no_window("^Project Wizard$", 30)
        for round_number in range(1, self.o.rounds + 1):
            # The connection goes; the server comes back with the account's
            # place taken by another session.
            self.kill_server()
            self.start_server()
            self.hold_the_account()
            self.answer_boxes_until_logon()
            before, since = self.answer_logon()
            box = self.refusal_box(before, since, round_number)
            self.x.key("Return")
            wait_for("the refusal box answered", lambda: self.window_state(box) in (None, (False, False)), 30)
            # The logon dialog asks again, in front, taking the keys (the
            # server soon closes a connection that did not log on: its box
            # is answered too).
            self.answer_boxes_until_logon()
            print(f"round {round_number}: the refusal box was shown and answered", flush=True)
        # The last logon dialog cancelled: the program ends.
        self.x.key("Escape")
        code = self.program.wait(120)
        if code != 0:
            raise WalkFailure(f"the program ended with {code}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--client", required=True)
    parser.add_argument("--rounds", type=int, default=8)
    options = parser.parse_args()
    for name in ("program", "server", "client"):
        setattr(options, name, os.path.abspath(getattr(options, name)))
    test = RefusedLogons(options)
    failed = True
    try:
        test.run()
        failed = False
    except WalkFailure as failure:
        print(f"FAILED: {failure}", flush=True)
        # What the user saw then, kept with the logs.
        try:
            test.x.grab().save(os.path.join(test.work, "failure.png"))
        except Exception as e:  # the display may be what failed
            print(f"no picture of the failure: {e}")
    finally:
        test.close(keep_work=failed)
    print("refused logons: " + ("failed" if failed else f"{options.rounds} rounds passed"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
