"""An X display of the walk's own: Xvfb with the openbox window manager,
driven through xdotool (XTest) and read through xdotool, xprop and screen
captures. Nothing here reaches into the program: every call is what
a user's keyboard, mouse and eyes would do.
"""
import os
import re
import subprocess
import time

from PIL import ImageGrab


class WalkFailure(AssertionError):
    """A step's outcome was not what a user must see."""


class SeenFaults(WalkFailure):
    """A step saw faults that leave the program where the next step expects
    it: the step fails, the walk goes on."""


def wait_for(what, condition, timeout=60.0, interval=0.1):
    """Polls `condition` until it returns something true; that value. Fails
    with `what` after `timeout` seconds (generous: only a hung program or a
    missing outcome reaches it)."""
    began = time.monotonic()
    deadline = began + timeout
    while True:
        value = condition()
        if value:
            if os.environ.get("WALK_DEBUG") and time.monotonic() - began > 3:
                print(f"  waited {time.monotonic() - began:.1f} s for {what}", flush=True)
            return value
        if time.monotonic() > deadline:
            raise WalkFailure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def settled(what, read, accept=None, same=None, timeout=30.0, interval=0.2):
    """What `read` (a look at the screen: each call grabs afresh) reads once
    two looks in a row agree (`same`, else equal) and, with `accept`, the
    reading is one to act on. A menu or window still being drawn, or still
    moving, reads otherwise from one grab to the next, and on a busy machine
    its drawing may halt half done: what is checked is waited for. Fails with
    `what` and the last reading after `timeout` seconds."""
    same = same or (lambda a, b: a == b)
    last = []

    def agreed():
        value = read()
        steady = bool(last) and same(last[0], value) and (accept is None or accept(value))
        last[:] = [value]
        return (value,) if steady else None
    try:
        return wait_for(what, agreed, timeout, interval)[0]
    except WalkFailure as failure:
        raise WalkFailure(f"{failure}; the last look read {last[0] if last else None!r}") from None


class XSession:
    WIDTH, HEIGHT = 1280, 1024

    def __init__(self, workdir):
        self.workdir = workdir
        self.processes = []
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{self.WIDTH}x{self.HEIGHT}x24", "-nolisten", "tcp",
             "-noreset"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise WalkFailure("Xvfb named no display")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        wait_for("the window manager", lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False), timeout=30)

    def close(self):
        for process in (self.wm, self.xvfb):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()

    # ---- commands on the display ----------------------------------------------------------

    def run(self, args, check=True, timeout=30):
        done = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=timeout)
        if check and done.returncode != 0:
            raise WalkFailure(f"{' '.join(args)} failed: {done.stderr.strip()}")
        return done.stdout

    def xdo(self, *args, check=True):
        return self.run(["xdotool", *map(str, args)], check=check)

    # ---- windows --------------------------------------------------------------------------

    def windows(self, name_pattern):
        """Visible windows whose name matches (a regular expression)."""
        out = self.xdo("search", "--onlyvisible", "--name", name_pattern, check=False)
        return [int(w) for w in out.split()]

    def visible(self):
        """Every visible window, named or not (popup menus have no caption)."""
        return {int(w) for w in self.xdo("search", "--onlyvisible", "--class", ".", check=False).split()}

    def wait_popup(self, known, timeout=30.0):
        """A window that shows up beside the `known` ones (a popup menu or
        list, which passes the window manager by): its absolute (left, top,
        right, bottom). A window of the program's own that comes at the
        same time, such as a sticky note shown after a logon, is not it."""
        def popup():
            for window in self.visible() - set(known):
                try:
                    x, y, w, h, bypassing = self.placement(window)
                except WalkFailure:  # gone again
                    continue
                if bypassing and w > 20 and h > 20:
                    return x, y, x + w - 1, y + h - 1
            return None
        return wait_for("a popup window", popup, timeout)

    def name(self, window):
        return self.xdo("getwindowname", window, check=False).rstrip("\n")

    def geometry(self, window):
        """The window's absolute position and size (inside its frame)."""
        return self.placement(window)[:4]

    def placement(self, window):
        """The window's geometry and whether it passes the window manager
        by (override-redirect: popup menus and lists do)."""
        out = self.run(["xwininfo", "-id", str(window)])
        value = lambda label: int(re.search(label + r":\s+(-?\d+)", out).group(1))
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"),
                "Override Redirect State: yes" in out)

    def wait_window(self, name_pattern, timeout=60.0):
        return wait_for(f"a window named /{name_pattern}/", lambda: (self.windows(name_pattern) or [None])[-1],
                        timeout)

    def wait_no_window(self, name_pattern, timeout=60.0):
        wait_for(f"no window named /{name_pattern}/", lambda: not self.windows(name_pattern), timeout)

    def active(self):
        out = self.xdo("getactivewindow", check=False).strip()
        return int(out) if out.isdigit() else None

    def wait_active(self, window, timeout=30.0):
        try:
            wait_for(f"window {window} to be active", lambda: self.active() == window, timeout)
        except WalkFailure as e:
            active = self.active()
            raise WalkFailure(f"{e} ({self.name(window)!r}); the active window is {active} "
                              f"({self.name(active) if active else None!r})") from None

    def main_window(self, product, timeout=90.0):
        """The program's main window: the largest visible window whose
        caption ends in the product's name (the engine and Qt have small
        helper windows)."""
        def largest():
            sizes = []
            for w in self.windows(f"{product}$"):
                try:
                    _, _, width, height = self.geometry(w)
                except (WalkFailure, KeyError, ValueError):
                    continue
                if width >= 600 and height >= 400:
                    sizes.append((width * height, w))
            return max(sizes)[1] if sizes else None
        return wait_for("the main window", largest, timeout)

    def wait_drawn(self, area, what):
        """The screen's area (left, top, right, bottom) shows something that
        has stopped changing: a window drawn whole. Its capture."""
        from pictures import assert_not_blank, changed_box  # pictures imports this module

        def not_blank(image):
            try:
                assert_not_blank(image, what)
            except WalkFailure:
                return False
            return True
        return settled(f"{what} to be drawn", lambda: self.grab().crop(area), accept=not_blank,
                       same=lambda a, b: not changed_box(a, b))

    def pop_menu(self, keys, what):
        """Opens a menu with the keys: its rectangle (left, top, right,
        bottom) once drawn."""
        known = self.visible()
        self.key(*keys)
        left, top, right, bottom = self.wait_popup(known)
        self.wait_drawn((left, top, right + 1, bottom + 1), what)
        return left, top, right, bottom

    def menu_keys(self, menu, *keys):
        """Moves through an open menu (its rectangle) key by key, each once
        the lit item has moved for the one before."""
        from pictures import changed_box
        area = (menu[0], menu[1], menu[2] + 1, menu[3] + 1)
        for key in keys:
            before = self.grab().crop(area)
            self.key(key)
            wait_for(f"the menu's lit item to move ({key})", lambda: changed_box(before, self.grab().crop(area)),
                     30, 0.1)

    # ---- input ----------------------------------------------------------------------------

    def key(self, *keys):
        self.xdo("key", "--clearmodifiers", "--delay", "40", *keys)

    def type(self, text):
        # A short delay between keys: a busy machine must not lose any. A long
        # text (an address of 2,000 letters) goes in pieces, so that no one
        # call runs into the command's time limit on a busy machine.
        for start in range(0, len(text), 200):
            self.xdo("type", "--clearmodifiers", "--delay", "15", text[start:start + 200])

    def pointer(self):
        out = self.xdo("getmouselocation", "--shell")
        where = dict(line.split("=", 1) for line in out.split())
        return int(where["X"]), int(where["Y"])

    def move(self, x, y):
        # "--sync" waits for the pointer to move, so it would wait in vain
        # when the pointer is already there.
        if self.pointer() != (x, y):
            self.xdo("mousemove", "--sync", x, y)

    def click(self, x, y, button=1):
        self.move(x, y)
        self.xdo("click", button)

    def double_click(self, x, y):
        self.move(x, y)
        self.xdo("click", "--repeat", "2", "--delay", "80", 1)

    # ---- reading --------------------------------------------------------------------------

    def grab(self, window=None):
        """A capture of the screen, or of a window's area."""
        shot = ImageGrab.grab(xdisplay=self.display)
        if window is None:
            return shot
        x, y, w, h = self.geometry(window)
        return shot.crop((max(0, x), max(0, y), min(self.WIDTH, x + w), min(self.HEIGHT, y + h)))

