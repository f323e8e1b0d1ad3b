#!/usr/bin/env python3
"""The program in a user's hands: the real corvallumen process on a fresh data
folder under Xvfb with a window manager, driven only by X input (xdotool,
XTest), judged only from outside: window captions, the trace log, the HTTP
peer's request log, the server's data through cvclient and pixels of
screenshots (saved under the artefacts folder, one or more per step).

  user_walk.py --program build/corvallumen --client build/cvclient \
               --peer testsupport/http_peer.py --artefacts build/test-artefacts/walk

Prints one line per step and closes with "walk: N passed, N failed"; exits
non-zero when a step failed. Every wait is on something a user would see
(a window, a caption, a log line) with a generous bound, never a fixed sleep.
"""
import argparse
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import WalkFailure, XSession, normalised, wait_for  # noqa: E402
import pictures  # noqa: E402

PRODUCT = "Corvallumen Browser"
ADMIN = {"full": "Walk Administrator", "login": "walker", "desc": "Research lead",
         "email": "walker@example.org", "password": "Walk-Secret1"}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def page_path(title, description, colour):
    html = (f'<html><head><title>{title}</title><meta name="description" content="{description}"></head>'
            f'<body style="background:{colour};margin:0"><h1>{title}</h1><p>{description}</p></body></html>')
    return "/html?b=" + urllib.parse.quote(html, safe="")


class Walk:
    def __init__(self, options):
        self.o = options
        self.work = tempfile.mkdtemp(prefix="cv-walk-")
        self.home = os.path.join(self.work, "home")
        os.makedirs(self.home)
        self.artefacts = options.artefacts
        shutil.rmtree(self.artefacts, ignore_errors=True)
        os.makedirs(self.artefacts)
        self.shots = 0
        self.port = free_port()
        self.x = XSession(self.work)
        self.peer_log = os.path.join(self.work, "peer.jsonl")
        self.peer = subprocess.Popen(["/usr/bin/python3", options.peer, "--log", self.peer_log],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.peer_port = int(self.peer.stdout.readline())
        self.program = None
        self.main = None
        self.runs = 0
        self.log_mark = 0

    def close(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        if self.peer.poll() is None:
            self.peer.stdin.close()
            self.peer.wait(10)
        self.x.close()

    # ---- the program --------------------------------------------------------------------------

    def start_program(self):
        # "-server=" (empty): the program's own server, which listens on the
        # free port given, not on the default port a fresh folder names.
        env = dict(self.x.env, CORVALLUMEN_HOME=self.home, QT_QPA_PLATFORM="xcb")
        # No sandbox switch here: as root the program must find its own way.
        env.pop("QTWEBENGINE_DISABLE_SANDBOX", None)
        env["QTWEBENGINE_CHROMIUM_FLAGS"] = ("--disable-background-networking --disable-component-update "
                                             "--disable-sync --no-pings --disable-domain-reliability "
                                             "--no-default-browser-check --disable-gpu")
        self.runs += 1
        self.stderr_path = os.path.join(self.work, f"stderr-{self.runs}.txt")
        self.program = subprocess.Popen([self.o.program, "-l", f"-ports=127.0.0.1:{self.port}", "-server="], env=env,
                                        cwd=self.home, stdout=subprocess.DEVNULL,
                                        stderr=open(self.stderr_path, "w"))

    def log(self):
        try:
            with open(os.path.join(self.home, "corvallumendebug.txt"), encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def wait_log(self, text, timeout=90.0, start=0):
        return wait_for(f"the trace line {text!r}", lambda: self.log().find(text, start) + 1, timeout) - 1

    def requests(self):
        try:
            with open(self.peer_log, encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def url(self, path):
        return f"http://127.0.0.1:{self.peer_port}{path}"

    def client(self, script):
        done = subprocess.run([self.o.client, f"127.0.0.1:{self.port}"], input=script, capture_output=True,
                              text=True, timeout=60, env=dict(os.environ, CORVALLUMEN_HOME=os.path.join(
                                  self.work, "client")))
        return done.stdout + done.stderr

    # ---- what a user sees ---------------------------------------------------------------------

    def shot(self, name, window=None):
        self.shots += 1
        image = self.x.grab(window)
        path = os.path.join(self.artefacts, f"{self.shots:02d}-{name}.png")
        image.save(path)
        return image

    def new_window(self, pattern, known, timeout=60.0):
        """A visible window matching that is not one of `known`."""
        return wait_for(f"a new window /{pattern}/",
                        lambda: next((w for w in self.x.windows(pattern) if w not in known), None), timeout)

    def main_caption(self):
        return self.x.name(self.main)

    def wait_caption(self, pattern, timeout=90.0):
        return wait_for(f"the caption /{pattern}/ (now {self.main_caption()!r})",
                        lambda: re.search(pattern, self.main_caption()), timeout)

    def answer_box(self, expected, key="Return", known=(), since=None):
        """Waits for a message box, checks that the trace says it told the
        user `expected` (the box's text is traced as "Message box: ..."),
        and answers it with `key`. The text told."""
        box = self.new_window(f"^{PRODUCT}$", set(known) | {self.main})
        self.x.wait_active(box)
        start = self.log_mark if since is None else since
        at = self.wait_log("Message box: " + expected, 30, start)
        line = self.log()[at:].split("\r\n", 1)[0][len("Message box: "):]
        self.log_mark = at + 1
        self.shot("box-" + re.sub(r"[^a-z]+", "-", expected.lower())[:30].strip("-"), box)
        self.x.key(key)
        wait_for("the box to close", lambda: box not in self.x.windows(f"^{PRODUCT}$"), 30)
        return line

    def mark(self):
        """From here on: where answer_box looks for the next box's text."""
        self.log_mark = len(self.log())

    # ---- the steps ------------------------------------------------------------------------------

    def first_start(self):
        """(a) A fresh data folder: the administrator set-up, its checks in
        their order, then logged on with a project open."""
        self.start_program()
        dialog = self.x.wait_window("^Administration User Configuration$", 120)
        self.x.wait_active(dialog)
        image = self.shot("setup-dialog", dialog)
        pictures.assert_not_blank(image, "the set-up dialog")
        a = ADMIN
        # Each OK names the first field still missing and puts the cursor there.
        steps = [("Enter your full name", a["full"]),
                 ("Enter your user login name", a["login"]),
                 ("Enter your user description", a["desc"]),
                 ("Enter your email address", "walker"),
                 ('"walker" is an invalid email address', None),
                 ("Type a login password", a["password"]),
                 ("Retype your password to confirm", "Other-Secret2"),
                 ("Specified password entries do not match", a["password"])]
        for expected, typed in steps:
            self.mark()
            self.x.key("Return")
            self.answer_box(expected, known={dialog})
            self.x.wait_active(dialog)
            if expected.startswith('"walker"'):
                self.x.key("ctrl+a")
                self.x.type(a["email"])
                continue
            if typed:
                self.x.key("ctrl+a")
                self.x.type(typed)
        # The mismatch put the cursor in the password: both now match.
        self.x.key("Tab")
        self.x.key("ctrl+a")
        self.x.type(a["password"])
        self.x.key("Return")
        self.x.wait_no_window("^Administration User Configuration$")
        self.main = self.x.wait_window(f"{PRODUCT}$", 60)
        self.wait_log("Logon state 6\r\n", 120)
        # The last project (the new user's first) opens: its name in the caption.
        self.wait_caption("My First Project")
        self.wait_log("OfferWizardAfterLogon")
        image = self.shot("logged-on", self.main)
        pictures.assert_not_blank(image, "the main window")
        if os.geteuid() == 0:
            said = open(self.stderr_path).read().count("Running as root: the web engine runs without its sandbox")
            if said != 1:
                raise WalkFailure(f"as root the sandbox rule is said {said} times on standard error")
            self.wait_log("Running as root: the web engine runs without its sandbox")
        return f"caption {self.main_caption()!r}"

    def type_address(self):
        """(b) An address typed into the box and Return: the page's title in
        the caption, the request at the peer."""
        self.page1 = page_path("Walk One", "The first page of the walk", "#00c000")
        self.page2 = page_path("Walk Two", "The second page of the walk", "#0000c0")
        self.open_address(self.page1)
        self.wait_caption("Walk One")
        self.wait_peer(self.page1)
        image = self.shot("page-one", self.main)
        pictures.assert_colour_area(image, (0, 192, 0), "the first page's green body")
        self.open_address(self.page2)
        self.wait_caption("Walk Two")
        self.wait_peer(self.page2)
        image = self.shot("page-two", self.main)
        pictures.assert_colour_area(image, (0, 0, 192), "the second page's blue body")
        return f"caption {self.main_caption()!r}"

    def open_address(self, path):
        image = self.shot("before-typing", self.main)
        x, y = pictures.address_box(image)
        mx, my, _, _ = self.x.geometry(self.main)
        self.x.click(mx + x, my + y)
        self.x.key("ctrl+a")
        self.x.type(self.url(path))
        self.x.key("Return")

    def wait_peer(self, path):
        wait_for(f"the peer to be asked for {path[:40]}...",
                 lambda: any(r["path"] == path and r["method"] == "GET" for r in self.requests()), 60)

    def bookmark(self):
        """(c) Project -> "Add bookmark to Project..." -> OK: the server keeps
        the bookmark with the page's title and description."""
        self.x.wait_active(self.main)
        self.x.key("alt+p")
        menu = self.shot("project-menu")
        pictures.assert_not_blank(menu, "the Project menu")
        self.x.key("b")  # "Add &bookmark" is not a mnemonic: walk to it by its letter
        dialog = self.new_window(".", {self.main}, 60)
        self.x.wait_active(dialog)
        title = self.x.name(dialog)
        self.shot("bookmark-dialog", dialog)
        self.x.key("Return")
        wait_for("the bookmark dialog to close", lambda: dialog not in self.x.windows("."), 60)
        url = self.url(self.page2)
        script = (f'Logon {ADMIN["login"]} {ADMIN["password"]} ""\nwait 0x8008\n'
                  f'BookmarkGetByUrl 7 0 {url}\nwait 23\nquit\n')
        out = wait_for("the bookmark at the server", lambda: (lambda o: o if "Walk Two" in o else None)(
            self.client(script)), 60)
        if "The second page of the walk" not in out:
            raise WalkFailure(f"the bookmark lacks the page's description: {out[-800:]}")
        return f"dialog {title!r}"

    def tab_limit(self):
        """(e) Eleven new windows (Ctrl+N): the tab-limit question; Esc
        answers it and opens nothing."""
        self.x.wait_active(self.main)
        self.mark()
        for _ in range(11):
            if self.x.windows(f"^{PRODUCT}$") and [w for w in self.x.windows(f"^{PRODUCT}$") if w != self.main]:
                break
            self.x.key("ctrl+n")
        text = self.answer_box("Maximum of 10 browser tabs already open", key="Escape")
        image = self.shot("ten-tabs", self.main)
        pictures.assert_not_blank(image, "the window with ten tabs")
        return text[:60]

    def close_with_window_manager(self):
        """(f) Closed through the window manager (Alt+F4): the questions
        answered, the program ends with 0."""
        self.x.xdo("windowactivate", "--sync", self.main, check=False)
        self.mark()
        self.x.key("alt+F4")
        deadline = time.monotonic() + 120
        asked = []
        while self.program.poll() is None and time.monotonic() < deadline:
            boxes = [w for w in self.x.windows(".") if w != self.main and w not in asked]
            if boxes:
                box = boxes[-1]
                asked.append(box)
                self.x.wait_active(box)
                name = self.x.name(box)
                text = name
                if name == PRODUCT:
                    at = self.wait_log("Message box: ", 30, self.log_mark)
                    text = self.log()[at:].split("\r\n", 1)[0]
                    self.log_mark = at + 1
                self.shot("closing-question", box)
                self.questions.append(text)
                self.x.key("Return")
            time.sleep(0.2)
        code = self.program.wait(60)
        if code != 0:
            raise WalkFailure(f"exit code {code}; questions {self.questions}")
        self.wait_log("Program closed exitCode=0")
        return f"questions {self.questions}"

    def restart(self):
        """(g) Started again: the logon dialog with the user name; the last
        project opens again."""
        self.start_program()
        dialog = self.x.wait_window(f"^Login to {PRODUCT}$", 120)
        self.x.wait_active(dialog)
        image = self.shot("logon-dialog", dialog)
        pictures.assert_not_blank(image, "the logon dialog")
        self.x.type(ADMIN["password"])
        self.x.key("Return")
        self.main = self.x.wait_window(f"{PRODUCT}$", 60)
        self.wait_caption("My First Project")
        log = self.log()
        if f"User {ADMIN['full']} logged in" not in log and ADMIN["login"] not in log:
            raise WalkFailure("the trace shows no logon of the user")
        image = self.shot("logged-on-again", self.main)
        pictures.assert_not_blank(image, "the main window after the restart")
        # Ended as the session manager would, so the folder is left clean.
        self.program.terminate()
        code = self.program.wait(120)
        if code != 0:
            raise WalkFailure(f"exit code {code} after SIGTERM")
        return f"caption {self.main_caption()!r}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--client", required=True)
    parser.add_argument("--peer", required=True)
    parser.add_argument("--artefacts", required=True)
    options = parser.parse_args()
    for name in ("program", "client", "peer", "artefacts"):
        setattr(options, name, os.path.abspath(getattr(options, name)))
    walk = Walk(options)
    walk.questions = []
    steps = [("a first start: set-up, logged on, a project open", walk.first_start),
             ("b typed address and Return", walk.type_address),
             ("c bookmark to the project", walk.bookmark),
             ("e eleven Ctrl+N: the tab limit", walk.tab_limit),
             ("f closed by the window manager", walk.close_with_window_manager),
             ("g restart: logon, the last project again", walk.restart)]
    passed = failed = skipped = 0
    broken = False
    try:
        for name, step in steps:
            if broken:
                print(f"NOT RUN {name} (an earlier step failed)", flush=True)
                failed += 1
                continue
            began = time.monotonic()
            try:
                detail = step()
                print(f"PASS {name} ({time.monotonic() - began:.1f} s): {detail}", flush=True)
                passed += 1
            except Exception as e:  # noqa: BLE001 - every failure is reported, the walk stops
                walk.shot("failure")
                print(f"FAIL {name} ({time.monotonic() - began:.1f} s): {e}", flush=True)
                if not isinstance(e, WalkFailure):
                    traceback.print_exc()
                tail = walk.log()[-3000:]
                print("---- trace log tail ----\n" + tail, flush=True)
                failed += 1
                broken = True
    finally:
        walk.close()
    print(f"screenshots in {options.artefacts}")
    print(f"walk: {passed} passed, {failed} failed, {skipped} skipped")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
