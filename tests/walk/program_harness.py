"""The real program against a cvserver of the walk's own, on the walk's own
display: the server's folder set up with its first administrator, the
server started (and killed with SIGKILL, and started again on the same
port), the program started logged on to it, its trace log read, its windows
judged from outside (mapped by the window manager, active), and the logon
dialog answered by X input. Shared by the walks that lose the connection
under the program.
"""
import argparse
import os
import shutil
import signal
import struct
import subprocess

from xsession import WalkFailure, XSession, settled, wait_for
import pictures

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


class ProgramHarness:
    """The work folder's layout: `server_home` (the server's data folder),
    `home` (the program's); `self.o` names the program, the server and
    cvclient."""

    def __init__(self, options, work):
        self.o = options
        self.work = work
        self.server_home = os.path.join(self.work, "server")
        self.home = os.path.join(self.work, "home")
        for folder in (self.server_home, self.home):
            os.makedirs(folder)
        self.x = XSession(self.work)
        self.server = None
        self.program = None
        self.port = None

    def processes(self):
        """What the walk started that its end must stop."""
        return [self.program, self.server]

    def close(self, keep_work):
        for process in self.processes():
            if process and process.poll() is None:
                process.kill()
                process.wait()
        self.x.close()
        if keep_work:
            print(f"the data folders and logs are kept in {self.work}")
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    # ---- the server -------------------------------------------------------------------------

    def set_up_server(self, machine_values=None, more=None):
        """The server's folder with its first administrator (the walk's user)
        and what `more` adds in the set-up file's sections (a workgroup when
        not given); `machine_values` go into its machine settings. The
        program knows the user's name, as after an earlier logon."""
        if machine_values:
            write_registry(self.server_home, "machine.reg", machine_values)
        write_registry(self.home, "user.reg", {"Username": USER})
        ini = os.path.join(self.work, "setup.ini")
        with open(ini, "w") as f:
            f.write(f"[admin]\nusername = {USER}\nfullname = Walk Administrator\nemail = walker@example.org\n"
                    f"password = {PASSWORD}\n\n" +
                    (more or "[workgroup research]\nname = Research\ndescription = Research staff\n"))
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

    def client(self, script, hex_texts=False):
        """cvclient's output for the script, run in a data folder of its own."""
        args = [self.o.client, f"127.0.0.1:{self.port}"] + (["-hex"] if hex_texts else [])
        done = subprocess.run(args, input=script, capture_output=True, text=True, timeout=120,
                              env=dict(os.environ, CORVALLUMEN_HOME=os.path.join(self.work, "client")))
        return done.stdout + done.stderr

    # ---- the program ------------------------------------------------------------------------

    def log(self):
        try:
            with open(os.path.join(self.home, "corvallumendebug.txt"), encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def wait_log(self, text, since, timeout=120.0):
        return wait_for(f"the trace line {text!r}", lambda: self.log().find(text, since) + 1, timeout) - 1

    def start_program(self, env_values=None):
        env = dict(self.x.env, CORVALLUMEN_HOME=self.home, QT_QPA_PLATFORM="xcb", **(env_values or {}))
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

    def answer_logon(self, password=PASSWORD):
        """The logon dialog active and drawn, the user's name filled in: a
        click into the password's box (the lowest white field), the password
        (the user's own unless another is given) typed, Return."""
        dialog = self.x.wait_window(LOGON, 120)
        self.x.wait_active(dialog)
        image = settled("the logon dialog drawn", lambda: self.x.grab(dialog),
                        accept=lambda shot: bool(pictures.white_fields(shot)),
                        same=lambda a, b: not pictures.changed_box(a, b))
        left, top, right, bottom = pictures.white_fields(image)[-1]
        dx, dy, _, _ = self.x.geometry(dialog)
        self.x.click(dx + (left + right) // 2, dy + (top + bottom) // 2)
        self.x.type(password)
        since = len(self.log())
        # The windows named as a box is from before the answer (the main
        # window among them, its caption bare while no session is open).
        known = self.product_windows()
        self.x.key("Return")
        return known, since

    def is_box(self, window):
        """A window named as the program's boxes are that stands over
        another (the main window stands over none)."""
        return (window in self.product_windows() and
                "WM_TRANSIENT_FOR(WINDOW)" in self.x.run(["xprop", "-id", str(window), "WM_TRANSIENT_FOR"],
                                                         check=False))

    def shown_boxes(self):
        """The program's boxes mapped by the window manager and viewable."""
        return [w for w in self.product_windows() if self.window_state(w) == (True, True) and self.is_box(w)]

    def answer_boxes_until_logon(self):
        """A box that says the connection went is answered with Return once
        it is the active window, until no box is shown and the logon dialog
        is the active window. A box shown but never given the focus fails
        the wait: the keys would go to the dialog it blocks."""
        def logon_active():
            active = self.x.active()
            boxes = self.shown_boxes()
            if active in boxes:
                self.x.key("Return")
                return None
            return active if not boxes and active in self.x.windows(LOGON) else None
        return wait_for("the logon dialog active, no box over it", logon_active, 120, 0.5)


def walk_options(*extra):
    """The command line of a walk: --program, --server and --client (made
    absolute), and the `extra` options as (name, argparse keywords)."""
    parser = argparse.ArgumentParser()
    for name in ("--program", "--server", "--client"):
        parser.add_argument(name, required=True)
    for name, keywords in extra:
        parser.add_argument(name, **keywords)
    options = parser.parse_args()
    for name in ("program", "server", "client"):
        setattr(options, name, os.path.abspath(getattr(options, name)))
    return options


def run_walk(walk, picture_folder, name, passed, keep=False):
    """Runs the walk; 0 when it passed, else 1, with what the user saw at
    the failure saved as failure.png in `picture_folder` and the work folder
    kept (the walk's close; kept after a pass too with `keep`). Prints
    "NAME: failed" or "NAME: PASSED"."""
    failed = True
    try:
        walk.run()
        failed = False
    except WalkFailure as failure:
        print(f"FAILED: {failure}", flush=True)
        try:
            walk.x.grab().save(os.path.join(picture_folder, "failure.png"))
        except Exception as e:  # the display may be what failed
            print(f"no picture of the failure: {e}")
    finally:
        walk.close(keep_work=failed or keep)
    print(f"{name}: " + ("failed" if failed else passed))
    return 1 if failed else 0
