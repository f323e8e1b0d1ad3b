#!/usr/bin/env python3
"""The program in a user's hands: the real corvallumen process on a fresh data
folder under Xvfb with a window manager, driven only by X input (xdotool,
XTest), judged only from outside: window captions, the trace log, the HTTP
peer's request log, the server's data through cvclient and pixels of
screenshots (saved under the artefacts folder, one or more per step).

  user_walk.py --program build/corvallumen --client build/cvclient \
               --peer testsupport/http_peer.py --artefacts build/test-artefacts/walk

Prints one line per step, then a report of the stalls of the program's
event loop the trace shows (stall_report.py), and closes with
"walk: N passed, N failed"; exits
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
from display_needs import skip_unless_ready  # noqa: E402
skip_unless_ready("the user walk")
from xsession import SeenFaults, WalkFailure, XSession, settled, wait_for  # noqa: E402
import pictures  # noqa: E402
from menus import view_menu_ups  # noqa: E402
from admin_steps import AdminSteps  # noqa: E402
from collab_steps import CollabSteps  # noqa: E402
from document_steps import DOCUMENT, DocumentSteps  # noqa: E402
from download_steps import DownloadSteps  # noqa: E402
from encrypted_page_steps import EncryptedPageSteps  # noqa: E402
from exchange_steps import ExchangeSteps  # noqa: E402
from find_steps import FindSteps  # noqa: E402
from handover_steps import HandOverSteps  # noqa: E402
from help_steps import HelpSteps  # noqa: E402
from options_steps import OptionsSteps  # noqa: E402
from organizer_steps import OrganizerSteps  # noqa: E402
from services_steps import ServicesSteps  # noqa: E402
from session_steps import SessionSteps  # noqa: E402
from snippet_steps import SnippetSteps  # noqa: E402
from todo_steps import ToDoSteps  # noqa: E402
from stall_report import StallReport  # noqa: E402

PRODUCT = "Corvallumen Browser"


# The server's channel of project records (cvclient waits for it).
CHANNEL_PROJECTS = 1
# The background of the Project Manager's status pages.
STATUS_PAGE = (255, 255, 194)

ADMIN = {"full": "Walk Administrator", "login": "walker", "desc": "Research lead",
         "email": "walker@example.org", "password": "Walk-Secret1"}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def page_path(title, description, colour):
    """A page of the HTTP peer with a title, a META description and a body
    of one colour (short: an address a user could type)."""
    html = (f'<title>{title}</title><meta name=description content="{description}">'
            f'<body bgcolor={colour}>{title}</body>')
    return "/html?b=" + urllib.parse.quote(html, safe="")


class Walk(OrganizerSteps, EncryptedPageSteps, ExchangeSteps, ToDoSteps, SnippetSteps, FindSteps, ServicesSteps,
           CollabSteps, OptionsSteps, DocumentSteps, AdminSteps, SessionSteps, HandOverSteps, DownloadSteps,
           HelpSteps):
    def __init__(self, options):
        self.o = options
        self.work = tempfile.mkdtemp(prefix="cv-walk-")
        self.home = os.path.join(self.work, "home")
        os.makedirs(self.home)
        self.artefacts = options.artefacts
        shutil.rmtree(self.artefacts, ignore_errors=True)
        os.makedirs(self.artefacts)
        self.shots = 0
        self.began = time.monotonic()
        self.port = free_port()
        self.x = XSession(self.work)
        self.peer_log = os.path.join(self.work, "peer.jsonl")
        # The peer's web site: the folder encrypted pages are written to.
        self.site = os.path.join(self.work, "site")
        self.peer = subprocess.Popen(["/usr/bin/python3", options.peer, "--log", self.peer_log, "--site", self.site],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.peer_port = int(self.peer.stdout.readline())
        self.program = None
        self.main = None
        self.runs = 0
        self.log_mark = 0
        # The project the program opens at a logon: the user's last one.
        self.last_project = "My First Project"
        # The projects given a document: the window shows it when they open.
        self.documented = set()
        self.admin = ADMIN

    def close(self, keep_work=False):
        """Ends what the walk started; its work folder (data folder, trace
        logs, peer log) is kept only when a step failed."""
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        if self.peer.poll() is None:
            self.peer.stdin.close()
            self.peer.wait(10)
        self.x.close()
        if keep_work:
            print(f"the walk's data folder and logs are kept in {self.work}")
        else:
            shutil.rmtree(self.work, ignore_errors=True)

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
        # Each run starts its own trace log: the last run's is kept beside it.
        trace = os.path.join(self.home, "corvallumendebug.txt")
        if os.path.exists(trace):
            shutil.copy(trace, os.path.join(self.work, f"trace-{self.runs}.txt"))
        self.runs += 1
        self.log_mark = 0
        self.stderr_path = os.path.join(self.work, f"stderr-{self.runs}.txt")
        self.program = subprocess.Popen([self.o.program, "-l", f"-ports=127.0.0.1:{self.port}", "-server="], env=env,
                                        cwd=self.home, stdout=subprocess.DEVNULL,
                                        stderr=open(self.stderr_path, "w"))

    def log(self):
        try:
            with open(os.path.join(self.home, "corvallumendebug.txt"), encoding="utf-8", errors="replace",
                      newline="") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def trace_mark(self):
        """Where the trace stands now: the run and the length of its log."""
        return self.runs, len(self.log())

    def trace_since(self, mark):
        """The trace written since `mark`, across the program's restarts
        (each earlier run's log is kept as trace-N.txt)."""
        run, offset = mark
        if run == self.runs:
            return self.log()[offset:]
        parts = []
        for n in range(max(run, 1), self.runs):
            try:
                with open(os.path.join(self.work, f"trace-{n}.txt"), encoding="utf-8", errors="replace",
                          newline="") as f:
                    parts.append(f.read()[offset if n == run else 0:])
            except FileNotFoundError:
                pass
        return "".join(parts) + self.log()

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
                              text=True, timeout=120, env=dict(os.environ, CORVALLUMEN_HOME=os.path.join(
                                  self.work, "client")))
        return done.stdout + done.stderr

    # ---- what a user sees ---------------------------------------------------------------------

    def shot(self, name, window=None, image=None):
        """Saves a capture of the screen or a window (or the one given)."""
        self.shots += 1
        image = image or self.x.grab(window)
        path = os.path.join(self.artefacts, f"{self.shots:02d}-{name}.png")
        image.save(path)
        self.note(f"shot {path}")
        return image

    def note(self, what):
        """With WALK_DEBUG set: when each action happened (to find slow waits)."""
        if os.environ.get("WALK_DEBUG"):
            print(f"  {time.monotonic() - self.began:6.1f} s {what}", flush=True)

    def new_window(self, pattern, known, timeout=60.0):
        """A visible window matching that is not one of `known`."""
        return wait_for(f"a new window /{pattern}/",
                        lambda: next((w for w in self.x.windows(pattern) if w not in known), None), timeout)

    def find_main(self):
        """The main window: the largest visible window whose caption ends in
        the product's name."""
        self.main = self.x.main_window(PRODUCT)
        return self.main

    def wait_project_open(self, since=0):
        """The last project opens: the server says so in the trace, and the
        user sees the corner bar's folder menus come alive (they are greyed
        while no project is open). The window then opens the project's tabs
        again, and a project with a document shows it in a tab that comes to
        the front once loaded, a second or two later: the user goes on once
        that is done, not while tabs still come and go under the keys."""
        at = self.wait_log(f"opening project {self.last_project}", 120, since)

        def favorites_enabled():
            try:
                return pictures.corner_enabled(self.x.grab(self.main), "Favorites")
            except WalkFailure:  # the menu bar is still being laid out
                return False
        wait_for("the Favorites button to be enabled (a project open)", favorites_enabled, 60, 0.3)
        self.wait_log("All URLs loaded", 60, since)
        opened = [int(p) for p in re.findall(r"SetProject\(aProjectId=(\d+)\)", self.log()[since:]) if int(p)]
        if opened and opened[-1] in self.documented:
            self.wait_log("THtmlViewerFrame.EditDocPage=", 60, since)
            self.wait_caption(rf"^{re.escape(DOCUMENT)} - {PRODUCT}$", 60)
        return at

    def main_caption(self):
        return self.x.name(self.main)

    def corner_shot(self, name, item):
        """A shot of the main window and a corner-bar button in it. A window
        of the program's that shows itself minimised (the collaboration
        window when a visitor arrives) may stand over the menu bar for a
        moment: the button is looked for until the bar is in sight."""
        def found():
            image = self.x.grab(self.main)
            try:
                return image, pictures.corner_button(image, item)
            except WalkFailure:
                return image, None
        image, button = settled(f"the corner bar's {item} in sight", found, accept=lambda look: look[1] is not None,
                                same=lambda a, b: a[1] == b[1], timeout=15, interval=0.3)
        self.shot(name, image=image)
        return image, button

    def wait_caption(self, pattern, timeout=90.0):
        return wait_for(f"the caption /{pattern}/ (now {self.main_caption()!r})",
                        lambda: re.search(pattern, self.main_caption()), timeout)

    def answer_box(self, expected, key="Return", known=(), since=None):
        """Waits for a message box, checks that the trace says it told the
        user `expected` (the box's text is traced as "Message box: ..."),
        and answers it with `key`. The text told."""
        # The program traces the text as it shows the box.
        start = self.log_mark if since is None else since
        at = self.wait_log("Message box: " + expected, 60, start)
        # The box is the active window of its caption, the same at two looks
        # in a row: other windows of that caption (the splash, a job's status
        # window) may still be mapped, and active, while they close.
        known = set(known) | {self.main}

        def active_box():
            active = self.x.active()
            return None if active in known or active not in self.x.windows(f"^{PRODUCT}$") else active
        box = settled("a message box to be the active window", active_box, accept=bool, timeout=60)
        line = self.log()[at:].split("\r\n", 1)[0][len("Message box: "):]
        self.log_mark = at + 1
        # The shot takes in the window manager's frame: the caption must show whole.
        bx, by, bw, bh = self.x.geometry(box)
        framed = self.x.grab().crop((max(0, bx - 8), max(0, by - 32), bx + bw + 8, by + bh + 8))
        self.shot("box-" + re.sub(r"[^a-z]+", "-", expected.lower())[:30].strip("-"), image=framed)
        self.x.key(key)
        wait_for("the box to close", lambda: box not in self.x.windows(f"^{PRODUCT}$"), 30)
        return line

    def decline_logon_wizard(self):
        """Each logon offers the project wizard on its start page; Esc turns
        it down as a user would."""
        wizard = self.x.wait_window("^Project Wizard$", 120)
        self.x.wait_active(wizard)
        wx, wy, ww, wh = self.x.geometry(wizard)
        self.wait_drawn((wx, wy, wx + ww, wy + wh), "the after-logon wizard")
        image = self.shot("logon-wizard", wizard)
        pictures.assert_not_blank(image, "the after-logon wizard")
        self.x.key("Escape")
        self.x.wait_no_window("^Project Wizard$", 30)

    def tip_of_the_day(self, name):
        """The first project of a run brings up the tip of the day while its
        "Show Tips at Startup" is ticked (a fresh folder's default): read,
        then closed with Return (OK)."""
        tip = self.x.wait_window("^Tip of the Day$", 60)
        self.x.wait_active(tip)
        self.drawn_window(tip, "the tip of the day", name)
        self.x.key("Return")
        self.x.wait_no_window("^Tip of the Day$", 30)

    def mark(self):
        """From here on: where answer_box looks for the next box's text."""
        self.log_mark = len(self.log())

    # ---- the steps ------------------------------------------------------------------------------

    def first_start(self):
        """(a) A fresh data folder: the administrator set-up, its checks in
        their order, then logged on with a project open."""
        self.start_program()
        dialog = self.x.wait_window("^Administration User Configuration$", 120)
        # Waited for until drawn whole: on a busy machine it maps blank first.
        self.drawn_window(dialog, "the set-up dialog", "setup-dialog")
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
        self.find_main()
        at = self.wait_log("Logon state 6\r\n", 120)
        # The offer is turned down, so the last project, the new user's
        # first, opens, and with it the tip of the day.
        self.decline_logon_wizard()
        self.tip_of_the_day("tip-of-the-day")
        self.wait_project_open(at)
        # The start page in the first tab: its title in the caption.
        self.wait_caption(f"^{PRODUCT} - {PRODUCT}$", 60)
        image = self.shot("logged-on", image=self.grab_settled(self.main, "the main window"))
        pictures.assert_not_blank(image, "the main window")
        if not pictures.corner_enabled(image, "Favorites"):
            raise WalkFailure("the picture shows the Favorites button greyed: no project open")
        pictures.address_box(image)  # white: the box takes input once logged on
        if os.geteuid() == 0:
            said = open(self.stderr_path).read().count("Running as root: the web engine runs without its sandbox")
            if said != 1:
                raise WalkFailure(f"as root the sandbox rule is said {said} times on standard error")
            self.wait_log("Running as root: the web engine runs without its sandbox")
        return f"caption {self.main_caption()!r}"

    def type_address(self):
        """(b) An address typed into the box and Return: the page's title in
        the caption, the request at the peer."""
        self.page1 = page_path("Walk One", "The first page of the walk", "00c000")
        self.page2 = page_path("Walk Two", "The second page of the walk", "0000c0")
        self.open_address(self.page1)
        self.wait_caption(f"^Walk One - {PRODUCT}$")
        self.wait_peer(self.page1)
        self.wait_painted((0, 192, 0), "the first page's green body")
        image = self.shot("page-one", self.main)
        pictures.assert_colour_area(image, (0, 192, 0), "the first page's green body", 0.3)
        self.open_address(self.page2)
        self.wait_caption(f"^Walk Two - {PRODUCT}$")
        self.wait_peer(self.page2)
        self.wait_painted((0, 0, 192), "the second page's blue body")
        image = self.shot("page-two", self.main)
        pictures.assert_colour_area(image, (0, 0, 192), "the second page's blue body", 0.3)
        return f"caption {self.main_caption()!r}"

    def wait_painted(self, rgb, what):
        """The page is painted: a third of the window shows its colour."""
        wait_for(what, lambda: pictures.colour_share(self.x.grab(self.main), rgb) >= 0.3, 60, 0.5)

    def open_address(self, path):
        """A page of the HTTP peer, typed into the address box."""
        self.enter_address(self.url(path))

    def enter_address(self, address):
        # The keys go to the main window: a dialog just closed may still
        # hold the focus on a busy machine.
        self.x.xdo("windowactivate", "--sync", self.main, check=False)
        self.x.wait_active(self.main)
        self.wait_drawn(self.window_area(self.main), "the main window")
        image = self.shot("before-typing", self.main)
        x, y = pictures.address_box(image)
        mx, my, _, _ = self.x.geometry(self.main)
        self.x.click(mx + x, my + y)
        self.x.key("ctrl+a")
        self.note("typing")
        self.x.type(address)
        self.x.key("Return")
        self.note("typed")

    def wait_peer(self, path):
        wait_for(f"the peer to be asked for {path[:40]}...",
                 lambda: any(r["path"] == path and r["method"] == "GET" for r in self.requests()), 60)

    def bookmark(self):
        """(c) Project -> "Add bookmark to Project..." -> OK: the server keeps
        the bookmark with the page's title and description."""
        self.x.wait_active(self.main)
        windows = self.x.visible()
        self.x.key("alt+p")
        left, top, right, bottom = self.x.wait_popup(windows)
        self.wait_drawn((left, top, right + 1, bottom + 1), "the Project menu")
        self.shot("project-menu")
        # "P" is the mnemonic of two items here: the first press moves to
        # "Add bookmark to Project...", Return takes it.
        self.x.key("p")
        self.x.key("Return")
        dialog = self.x.wait_window("^Add bookmark to ", 60)
        self.x.wait_active(dialog)
        title = self.x.name(dialog)
        image = self.shot("bookmark-dialog", image=self.grab_settled(dialog, "the bookmark dialog"))
        pictures.assert_not_blank(image, "the bookmark dialog")
        # A new project has no category yet: the dialog asks for one and puts
        # the cursor there.
        self.mark()
        self.x.key("Return")
        self.answer_box("Choose an existing category, or type a new category name", known={dialog})
        self.x.wait_active(dialog)
        self.x.type("Walk pages")
        self.x.key("Return")
        self.x.wait_no_window("^Add bookmark to ", 60)
        project = int(re.findall(r"SetProject\(aProjectId=(\d+)\)", self.log())[-1])
        self.bookmark_project = project
        self.bookmark_project_name = self.last_project
        url = self.url(self.page2)
        script = (f'Logon {ADMIN["login"]} {ADMIN["password"]} ""\nwait 0x8008\nOpenProject {project} 2\nwait 14\n'
                  f'BookmarkGetByUrl 7 {project} {url}\nwait 23\nquit\n')
        self.client_output = ""

        def found():
            self.client_output = self.client(script)
            return self.client_output if 'Title="Walk Two"' in self.client_output else None
        try:
            self.bookmark_record = wait_for("the bookmark at the server", found, 120, 1.0)
        except WalkFailure as e:
            raise WalkFailure(f"{e}; cvclient said: {self.client_output[-1500:]}") from None
        if 'Comment="The second page of the walk' not in self.bookmark_record:
            raise WalkFailure(f"the bookmark lacks the page's description: {self.bookmark_record[-800:]}")
        return f"dialog {title!r}"

    def favorites_and_toolbar(self):
        """(d) A shortcut dropped into the Favorites folder opens its page
        from the corner bar's Favorites menu; the toolbar's Back, Forward and
        Refresh travel and reload, each seen at the peer and in the caption."""
        self.favourite = page_path("Walk Favourite", "A shortcut's page", "c00000")
        favorites = os.path.join(self.home, "Favorites")
        os.makedirs(favorites, exist_ok=True)
        # Dropped while the program runs, as a user saves one from elsewhere;
        # sorted after the folder's "links", so it is the menu's last item.
        with open(os.path.join(favorites, "Walk Favourite.url"), "w") as f:
            f.write(f"[InternetShortcut]\r\nURL={self.url(self.favourite)}\r\n")
        self.x.wait_active(self.main)
        mx, my, _, _ = self.x.geometry(self.main)
        before, button = self.corner_shot("before-favorites", "Favorites")
        asked = self.get_count(self.favourite)
        windows = self.x.visible()
        self.x.click(mx + pictures.centre(button)[0], my + pictures.centre(button)[1])
        left, top, right, bottom = self.x.wait_popup(windows)
        if not (abs(left - (mx + button[0])) < 40 and top >= my + button[3]):
            raise WalkFailure(f"the menu at {(left, top)} is not under the Favorites button at {button}")
        menu = (left, top, right + 1, bottom + 1)
        self.wait_drawn(menu, "the Favorites menu")
        opened = self.shot("favorites-menu")
        # The shortcut is its last item: the user points at it (it lights
        # up) and clicks.
        self.x.move((left + right) // 2, bottom - 6)
        item = wait_for("the menu's last item to light up",
                        lambda: pictures.changed_box(opened.crop(menu), self.x.grab().crop(menu)), 30)
        if (bottom - top) - item[3] > 8 or item[3] - item[1] < 10:
            raise WalkFailure(f"the lit row {item} is not the last row of the menu {menu}")
        self.shot("favorites-entry")
        self.x.click((left + right) // 2, top + (item[1] + item[3]) // 2)
        self.wait_caption(f"^Walk Favourite - {PRODUCT}$")
        self.wait_get(self.favourite, asked)
        self.wait_painted((192, 0, 0), "the favourite's red body")
        image = self.shot("favourite-page", self.main)
        pictures.assert_colour_area(image, (192, 0, 0), "the favourite's red body", 0.3)
        # The Favorites button is back to its idle face once its menu closed.
        around = (button[0] - 6, 0, button[2] + 6, button[3] + 2)
        face = pictures.changed_box(before.crop(around), image.crop(around))
        if face:
            raise WalkFailure(f"the Favorites button still looks pressed or lit after its menu closed ({face})")
        pictures.assert_faces(image, {"Back": "enabled", "Forward": "greyed"})

        travels = [("Back", self.page2, "Walk Two", (0, 0, 192), {"Back": "enabled", "Forward": "enabled"}),
                   ("Forward", self.favourite, "Walk Favourite", (192, 0, 0), {"Back": "enabled", "Forward": "greyed"}),
                   ("Refresh", self.favourite, "Walk Favourite", (192, 0, 0), {"Back": "enabled", "Forward": "greyed"})]
        faults = []
        for name, path, title, colour, faces in travels:
            # A user clicks once the button is live (Refresh is greyed while
            # the page still loads).
            image = self.wait_button_enabled(name)
            x, y = pictures.centre(pictures.toolbar_button(image, name))
            asked = self.get_count(path)
            self.x.click(mx + x, my + y)
            self.note(f"clicked {name}")
            self.wait_get(path, asked)
            self.note("asked")
            self.wait_painted(colour, f"{title}'s body after {name}")
            image = self.shot(f"after-{name.lower()}", self.main)
            pictures.assert_colour_area(image, colour, f"{title}'s body after {name}", 0.3)
            pictures.assert_faces(image, faces)
            # The title arrives before the page is painted; once painted, a
            # caption without it is a fault (the page itself is there, so the
            # walk goes on and tells every such caption).
            try:
                self.wait_caption(f"^{re.escape(title)} - {PRODUCT}$", 20)
            except WalkFailure:
                faults.append(f"after {name} the caption is {self.main_caption()!r}, not the page's title {title!r}")
        if faults:
            raise SeenFaults("; ".join(faults))
        return f"caption {self.main_caption()!r}, {len(travels)} toolbar clicks"

    def open_roamrecorder(self):
        """The Roamrecorder button on the control bar clicked: the history
        window, active and drawn, its capture and the button's place."""
        self.x.wait_active(self.main)
        mx, my, _, _ = self.x.geometry(self.main)
        image = self.shot("before-roamrecorder", image=self.grab_settled(self.main, "the main window"))
        button = pictures.find_icon(image, pictures.project_icon(pictures.ROAMRECORDER_IMAGE))
        if not button:
            raise WalkFailure("the window shows no Roamrecorder button (its picture)")
        since = len(self.log())
        x, y = pictures.centre(button)
        self.x.click(mx + x, my + y)
        window = self.x.wait_window("^Project Roamrecorder$", 60)
        self.wait_log("History form displayed", 30, since)
        self.x.wait_active(window)
        wx, wy, ww, wh = self.x.geometry(window)
        before = self.shot("roamrecorder", image=self.wait_drawn((wx, wy, wx + ww, wy + wh), "the history window"))
        pictures.assert_not_blank(before, "the history window")
        return window, before, button

    def roamrecorder(self):
        """(d2) The Roamrecorder button on the control bar shows the
        project's history window; its Contents show the bookmark of step c
        under its category once the user unfolds it; Escape closes it."""
        window, before, button = self.open_roamrecorder()
        wx, wy, ww, wh = self.x.geometry(window)
        # The Contents tab lists the project's categories, folded. Its first
        # row (the first line of text under the tabs) is the bookmark's
        # category: the user clicks it and unfolds it with Right; the
        # bookmark shows as a new line of text right under it.
        bands = pictures.ink_rows(before)
        if len(bands) < 2:
            raise WalkFailure(f"the history window shows no row under its tabs: text bands {bands}")
        top, bottom = bands[1]
        left, _, right, _ = pictures.ink_box(before.crop((0, top, before.width, bottom + 1)))
        self.x.click(wx + (left + right) // 2, wy + (top + bottom) // 2)
        area = (wx, wy, wx + ww, wy + wh)
        self.wait_drawn(area, "the history window with the category selected")
        selected = self.shot("roamrecorder-category", window)
        self.x.key("Right")
        wait_for("the bookmark's row to appear",
                 lambda: pictures.changed_box(selected, self.x.grab().crop(area), bottom + 1), 30, 0.2)
        self.wait_drawn(area, "the unfolded category")
        after = self.shot("roamrecorder-bookmark", window)

        def gap_under_category(image):
            below = [band for band in pictures.ink_rows(image) if band[0] > bottom]
            return below[0][0] - bottom if below else image.height
        if gap_under_category(selected) <= 12:
            raise WalkFailure("a line of text already sat right under the folded category")
        if gap_under_category(after) > 12:
            raise WalkFailure("no line of text (the bookmark) right under the unfolded category")
        if pictures.changed_box(selected.crop((0, 0, selected.width, top)), after.crop((0, 0, after.width, top))):
            raise WalkFailure("the tabs changed: Right switched the tab instead of unfolding the category")
        # Escape closes the window; the button comes up again.
        since = len(self.log())
        self.x.key("Escape")
        self.x.wait_no_window("^Project Roamrecorder$", 30)
        self.wait_log("History form hidden", 30, since)
        return f"button at {button[:2]}, the bookmark's row under its category"

    def domainsift(self):
        """(d2b) View -> "Domain&sift..." on the bookmarked page: the
        Domainsift window opens for the page's site, its site map shows the
        site with the bookmark of step c under it; Escape hides it."""
        self.x.wait_active(self.main)
        windows = self.x.visible()
        self.x.key("alt+v")
        left, top, right, bottom = self.x.wait_popup(windows)
        self.wait_drawn((left, top, right + 1, bottom + 1), "the View menu")
        self.shot("view-menu")
        pattern = r"^Domainsift \(127\.0\.0\.1\) - '.*' Project$"
        # "S" is also the mnemonic of "&Stop", greyed while no page loads, and
        # the menu's cycling of a shared mnemonic stops at a greyed item: the
        # user goes up from the first item instead, past the Explorer Bar and
        # the Roamrecorder to Domainsift.
        for key in view_menu_ups("Domainsift"):
            self.x.key(key)
        self.x.key("Return")
        window = self.x.wait_window(pattern, 60)
        self.x.wait_active(window)
        wx, wy, ww, wh = self.x.geometry(window)
        self.wait_drawn((wx, wy, wx + ww, wy + wh), "the Domainsift window")
        image = self.shot("domainsift", window)
        pictures.assert_not_blank(image, "the Domainsift window")
        # The site map: the site's root and, under its folders, the bookmark
        # (at least two lines of text above the view switches).
        bands = pictures.ink_rows(image)
        if len(bands) < 3:
            raise WalkFailure(f"the Domainsift window shows no site map: text bands {bands}")
        title = self.x.name(window)
        self.x.key("Escape")
        self.x.wait_no_window(pattern, 30)
        return f"window {title!r}, {len(bands)} lines of text"

    def projects_window(self):
        """(d3) Ctrl+O shows the Project Manager; a project's node clicked
        shows its status (asked of the server, painted in the preview);
        Close hides the window. Project -> "New..." makes a project whose
        record the server then holds."""
        self.x.wait_active(self.main)
        self.x.key("ctrl+o")
        window = self.x.wait_window("^Project Manager$", 60)
        before = self.drawn_window(window, "the Project Manager", "projects-window")
        wx, wy, ww, wh = self.x.geometry(window)
        area = self.window_area(window)
        # The tree (left of the splitter) shows the projects with their
        # picture; the user unfolds it until one shows and clicks it.
        tree = before.crop((0, 0, min(ww, 260), wh))
        node = pictures.find_icon(tree, pictures.project_icon(pictures.PROJECT_NODE_IMAGE))
        for _ in range(6):
            if node:
                break
            bands = pictures.ink_rows(tree)
            if not bands:
                raise WalkFailure("the Project Manager's tree shows no node")
            # The first node: clicked, every branch under it unfolded ("*").
            top, bottom = bands[0]
            left, _, right, _ = pictures.ink_box(tree.crop((0, top, tree.width, bottom + 1)))
            self.x.click(wx + (left + right) // 2, wy + (top + bottom) // 2)
            self.x.key("Home", "KP_Multiply")
            tree = self.wait_drawn(area, "the unfolded tree").crop((0, 0, min(ww, 260), wh))
            node = pictures.find_icon(tree, pictures.project_icon(pictures.PROJECT_NODE_IMAGE))
        if not node:
            raise WalkFailure("the tree shows no project node")
        unfolded = self.shot("projects-tree", window)
        since = len(self.log())
        self.x.click(wx + node[2] + 24, wy + (node[1] + node[3]) // 2)
        # After the window's delay the node's status is asked of the server
        # and shown as a page on pale yellow under the tree.
        asked = self.wait_log("TBrowserClient.ProjectGetStatus(", 30, since)
        chosen = int(re.search(r"projectid=(\d+)", self.log()[asked:].split("\r\n", 1)[0]).group(1))
        preview = (0, wh // 2, min(ww, 260), wh)
        wait_for("the node's status page under the tree",
                 lambda: pictures.colour_share(self.x.grab(window).crop(preview), STATUS_PAGE, 4) >= 0.3, 30, 0.3)
        self.wait_drawn(area, "the node's status")
        status = self.shot("projects-status", window)
        shown = status.crop(preview)
        pictures.assert_colour_area(shown, STATUS_PAGE, "the status page's pale yellow", 0.3)
        if len(pictures.ink_rows(shown)) < 4:
            raise WalkFailure(f"the status page shows no lines of text: bands {pictures.ink_rows(shown)}")
        self.close_project_manager(window, status)

        # Project -> "New...": the title typed, OK; the server holds the project.
        self.x.wait_active(self.main)
        windows = self.x.visible()
        self.x.key("alt+p")
        left, top, right, bottom = self.x.wait_popup(windows)
        self.wait_drawn((left, top, right + 1, bottom + 1), "the Project menu")
        self.x.key("Down")
        self.shot("project-menu-new")
        self.x.key("Return")
        dialog = self.x.wait_window("^Create New Project$", 60)
        self.x.wait_active(dialog)
        dx, dy, dw, dh = self.x.geometry(dialog)
        self.wait_drawn((dx, dy, dx + dw, dy + dh), "the new project dialog")
        self.x.type("Walk Lasers")
        typed = self.shot("new-project", dialog)
        pictures.assert_not_blank(typed, "the new project dialog")
        # The project goes into a topic folder: the user clicks the first
        # folder of the dialog's tree (its closed-folder picture).
        folder = pictures.find_icon(typed, pictures.project_icon(pictures.FOLDER_IMAGE))
        if not folder:
            raise WalkFailure("the new project dialog shows no topic folder")
        self.x.click(dx + folder[2] + 24, dy + (folder[1] + folder[3]) // 2)
        wait_for("the folder to be selected",
                 lambda: pictures.changed_box(typed, self.x.grab(dialog), folder[1]), 30, 0.2)
        self.shot("new-project-folder", dialog)
        since = len(self.log())
        self.x.key("Return")
        self.x.wait_no_window("^Create New Project$", 60)
        # The new project opens in the window; the server's record of it is
        # read with a client of its own.
        self.wait_log("TBrowserClient.ProjectCreate(", 30, since)
        opened = wait_for("the new project to open",
                          lambda: re.findall(r"SetProject\(aProjectId=(\d+)\)", self.log()[since:]), 60)
        project = int(opened[-1])
        self.last_project = "Walk Lasers"
        self.lasers_project = project
        record = self.server_project(project, "Walk Lasers")
        return f"status of node {chosen}, new project {record!r}"

    def close_project_manager(self, window, image):
        """Close, the second last of the buttons in the bottom row of the
        Project Manager (captured in `image`), clicked: the window goes."""
        wx, wy, ww, wh = self.x.geometry(window)
        row = pictures.ink_rows(image.crop((ww // 2, wh - 60, ww, wh)))
        if not row:
            raise WalkFailure("no row of buttons at the window's bottom")
        top, bottom = row[-1][0] + wh - 60, row[-1][1] + wh - 60
        words = pictures.ink_columns(image.crop((0, top, ww, bottom + 1)))
        if len(words) < 2:
            raise WalkFailure(f"the bottom row shows no Close and Help: {words}")
        self.x.click(wx + (words[-2][0] + words[-2][1]) // 2, wy + (top + bottom) // 2)
        self.x.wait_no_window("^Project Manager$", 30)

    def server_project(self, project, name):
        """The server's record of the project, read with a client of its own."""
        script = (f'Logon {ADMIN["login"]} {ADMIN["password"]} ""\nwait 0x8008\nProjectEnum 7 {project} 0\n'
                  f'wait {CHANNEL_PROJECTS}\nquit\n')
        self.client_output = ""

        def made():
            self.client_output = self.client(script)
            return re.search(rf'RECORD project Id={project} Name="{re.escape(name)}"[^\n]*', self.client_output)
        try:
            return wait_for(f"the project {name!r} at the server", made, 120, 1.0).group(0)
        except WalkFailure as e:
            raise WalkFailure(f"{e}; cvclient said: {self.client_output[-1500:]}") from None

    def project_wizard(self):
        """(d4) Project -> "Project Wizard...": on its start page the user
        chooses a new project, from start, in the first topic folder, with a
        title and a description; Finish makes it at the server and opens it."""
        self.x.wait_active(self.main)
        windows = self.x.visible()
        self.x.key("alt+p")
        left, top, right, bottom = self.x.wait_popup(windows)
        self.wait_drawn((left, top, right + 1, bottom + 1), "the Project menu")
        self.x.key("Down", "Down")
        self.shot("project-menu-wizard")
        self.x.key("Return")
        wizard = self.x.wait_window("^Project Wizard$", 60)
        self.x.wait_active(wizard)
        wx, wy, ww, wh = self.x.geometry(wizard)
        area = (wx, wy, wx + ww, wy + wh)
        self.wait_drawn(area, "the wizard's start page")
        self.shot("wizard-start", wizard)
        # The start page: "open recent" is marked; the arrow key marks "Create
        # a new ... project" and Next (Alt+N) goes on.
        self.x.key("Down")
        self.wait_drawn(area, "the new project marked")
        self.shot("wizard-create-marked", wizard)
        self.x.key("alt+n")
        self.wait_drawn(area, "the kind of project")
        # The first kind, "from start", has the focus: Space marks it.
        self.x.key("space")
        self.wait_drawn(area, "the kind marked")
        self.shot("wizard-kind", wizard)
        self.x.key("alt+n")
        self.wait_drawn(area, "the project's details")
        self.shot("wizard-details", wizard)
        # The topic folder's box has the focus: the arrow keys pass the top
        # "Work" to its first topic folder; Tab goes past "New Folder..." to
        # the title, then to the description.
        self.x.key("Down", "Down")
        self.wait_drawn(area, "the folder picked")
        self.x.key("Tab", "Tab")
        self.x.type("Walk Optics")
        self.x.key("Tab")
        self.x.type("Lenses for the walk")
        self.wait_drawn(area, "the details typed")
        typed = self.shot("wizard-details-typed", wizard)
        pictures.assert_not_blank(typed, "the project's details")
        # No workgroup is ticked: the wizard asks whether to go on; Yes.
        self.mark()
        self.x.key("alt+n")
        self.answer_box("No workgroups selected for access to this project", known={wizard})
        self.x.wait_active(wizard)
        self.wait_drawn(area, "the search page")
        self.shot("wizard-search", wizard)
        # Nothing searched: Next goes to the categories page, where Finish
        # (Alt+F) makes the project.
        self.x.key("alt+n")
        self.wait_drawn(area, "the categories page")
        self.shot("wizard-categories", wizard)
        since = len(self.log())
        self.x.key("alt+f")
        self.x.wait_no_window("^Project Wizard", 60)
        self.wait_log("TBrowserClient.ProjectCreate(", 30, since)
        opened = wait_for("the wizard's project to open",
                          lambda: re.findall(r"SetProject\(aProjectId=(\d+)\)", self.log()[since:]), 60)
        self.last_project = "Walk Optics"
        record = self.server_project(int(opened[-1]), "Walk Optics")
        if 'Description="Lenses for the walk"' not in record:
            raise WalkFailure(f"the server's record has not the description typed: {record}")
        return f"made {record!r}"

    def pop_menu(self, keys, what):
        """Opens a menu with the keys: its rectangle once drawn. When none
        comes, the failure says where the keys could have gone."""
        windows = self.x.visible()
        self.x.key(*keys)
        try:
            return self.drawn_popup(windows, what)
        except WalkFailure as failure:
            active = self.x.active()
            raise WalkFailure(f"{'+'.join(keys)} opened no {what}: {failure}; the active window is "
                              f"{self.x.name(active) if active else None!r}, the main window's caption "
                              f"{self.main_caption()!r}") from None

    def drawn_popup(self, known, what):
        """The rectangle of a popup window that shows up beside the `known`
        ones, once drawn."""
        left, top, right, bottom = self.x.wait_popup(known)
        self.wait_drawn((left, top, right + 1, bottom + 1), what)
        return left, top, right, bottom

    def click_menu_row(self, menu, index, count, what):
        """Clicks an open menu's item by its place: the menu (its rectangle)
        must show `count` items, greyed ones included."""
        rows = self.menu_rows(menu, f"{what} to show {count} items", lambda rows: len(rows) == count)
        top, bottom = rows[index]
        self.x.click((menu[0] + menu[2]) // 2, menu[1] + (top + bottom) // 2)

    def menu_rows(self, menu, what, accept=bool):
        """The rows (top, bottom) of an open menu (its rectangle) once two
        looks agree on them and `accept` takes them."""
        area = (menu[0], menu[1], menu[2] + 1, menu[3] + 1)
        return settled(what, lambda: pictures.menu_rows(self.x.grab().crop(area)), accept=accept)

    def grab_settled(self, window=None, what="the screen"):
        """A capture of the window (or the screen) once two grabs in a row
        show the same."""
        return settled(f"{what} to stop changing", lambda: self.x.grab(window),
                       same=lambda a, b: a.size == b.size and not pictures.changed_box(a, b))

    def menu_keys(self, menu, *keys):
        self.x.menu_keys(menu, *keys)

    def window_area(self, window):
        """The window's area on the screen (left, top, right, bottom)."""
        x, y, w, h = self.x.geometry(window)
        return x, y, x + w, y + h

    def drawn_window(self, window, what, name):
        """The window active and drawn whole: its capture (saved as the shot
        `name`), which must not be blank."""
        self.x.wait_active(window)
        image = self.shot(name, image=self.wait_drawn(self.window_area(window), what))
        pictures.assert_not_blank(image, what)
        return image

    def wait_drawn(self, area, what):
        return self.x.wait_drawn(area, what)

    def wait_button_enabled(self, name):
        """A capture of the main window once the toolbar button is enabled."""
        def enabled():
            image = self.x.grab(self.main)
            return image if pictures.button_face(image, name) == "enabled" else None
        return wait_for(f"the {name} button to be enabled", enabled, 60, 0.3)

    def get_count(self, path):
        return sum(1 for r in self.requests() if r["path"] == path and r["method"] == "GET")

    def wait_get(self, path, seen):
        """The peer is asked for the page once more than `seen` times."""
        wait_for(f"the peer to be asked again for {path[:40]}...", lambda: self.get_count(path) > seen, 60)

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
        # Esc is "No": the oldest tab keeps its page and no eleventh opens.
        self.x.wait_active(self.main)
        opened = [line for line in self.log()[self.log_mark:].split("\r\n") if "GoUrl(" in line]
        if opened:
            raise WalkFailure(f"Esc on the tab-limit question opened {opened}")
        image = self.shot("ten-tabs", image=self.grab_settled(self.main, "the main window"))
        pictures.assert_not_blank(image, "the window with ten tabs")
        return text[:60]

    def close_with_window_manager(self):
        """(f) Closed through the window manager (Alt+F4): the questions
        answered, the program ends with 0."""
        self.x.xdo("windowactivate", "--sync", self.main, check=False)
        self.mark()
        self.x.key("alt+F4")
        asked = []
        ended = object()
        # Each question is announced in the trace before its box shows; other
        # windows that come and go while the program ends are not questions.
        while True:
            def next_question():
                at = self.log().find("Message box: ", self.log_mark)
                if at >= 0:
                    return at + 1
                return ended if self.program.poll() is not None else None
            at = wait_for("the next closing question or the program's end", next_question, 120)
            if at is ended:
                break
            at -= 1
            text = self.log()[at:].split("\r\n", 1)[0]
            self.log_mark = at + 1

            def question_box():
                if self.program.poll() is not None:
                    return ended
                active = self.x.active()
                return active if active in self.x.windows(f"^{PRODUCT}$") and active != self.main \
                    and active not in asked else None
            box = wait_for(f"the box of {text!r} to be active", question_box, 30)
            if box is ended:
                raise WalkFailure(f"the program ended while asking {text!r}")
            asked.append(box)
            self.shot("closing-question", box)
            self.questions.append(text)
            # No to the mail settings (the close goes on), Yes to closing.
            self.x.key("Escape" if "edit settings?" in text else "Return")
        code = self.program.wait(60)
        if code != 0:
            raise WalkFailure(f"exit code {code}; questions {self.questions}")
        self.wait_log("Program closed exitCode=0")
        # An administrator without a mail server is asked about it first,
        # then whether to close.
        expected = ["Outgoing (SMTP) Mail Server not configured - edit settings?", f"Close {PRODUCT} ?"]
        told = [q.replace("Message box: ", "") for q in self.questions]
        if told != expected:
            raise WalkFailure(f"the questions were {told}, expected {expected}")
        return f"questions {told}"

    def restart(self):
        """(g) Started again: the logon dialog with the user name; the last
        project opens again."""
        self.start_program()
        dialog = self.x.wait_window(f"^Login to {PRODUCT}$", 120)
        # Active is not yet drawn: the capture waits for the dialog's face.
        image = self.drawn_window(dialog, "the logon dialog", "logon-dialog")
        # The user name is filled in; the password box is the empty white
        # field below it: the user clicks into it and types.
        fields = pictures.white_fields(image)
        if not fields:
            raise WalkFailure("the logon dialog shows no empty password box")
        left, top, right, bottom = fields[-1]
        dx, dy, _, _ = self.x.geometry(dialog)
        self.x.click(dx + (left + right) // 2, dy + (top + bottom) // 2)
        self.x.type(ADMIN["password"])
        self.x.key("Return")
        self.find_main()
        at = self.wait_log("Logon state 6\r\n", 120)
        # The name the dialog offered is the one that logged on.
        self.wait_log(f"User {ADMIN['full']} logged in", 30)
        self.decline_logon_wizard()
        self.tip_of_the_day("tip-of-the-day-again")
        self.wait_project_open(at)
        self.wait_caption(f"^{PRODUCT} - {PRODUCT}$", 60)
        image = self.shot("logged-on-again", image=self.grab_settled(self.main, "the main window"))
        pictures.assert_not_blank(image, "the main window after the restart")
        if not pictures.corner_enabled(image, "Favorites"):
            raise WalkFailure("the picture shows the Favorites button greyed: no project open")
        caption = self.main_caption()
        # Ended as the session manager would, so the folder is left clean.
        self.program.terminate()
        code = self.program.wait(120)
        if code != 0:
            raise WalkFailure(f"exit code {code} after SIGTERM")
        return f"caption {caption!r}"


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
             ("d a Favorites shortcut, toolbar Back/Forward/Refresh", walk.favorites_and_toolbar),
             ("d2 the Roamrecorder button shows the history window", walk.roamrecorder),
             ("d2b Domainsift on the bookmarked page", walk.domainsift),
             ("d3 the Project Manager and a new project", walk.projects_window),
             ("d4 the Project Wizard makes a project", walk.project_wizard),
             ("d5 the Project Organizer: a pane menu, the Explorer bar", walk.project_organizer),
             ("d5b the Roamrecorder copies the bookmark to another project", walk.roamrecorder_transfer),
             ("d6 an encrypted page: Encrypt Files, then its qdlhttp address", walk.encrypted_page),
             ("d7 Export Project to a file, then View Briefcase", walk.export_project),
             ("d8 a to-do task: Add To-Do Task, then the To-Do Tasks list", walk.todo_task),
             ("d9 snippets: Save Snippets from the page menu, then View > Snippets", walk.snippets),
             ("d10 keyword find and the web-search bar", walk.keyword_find),
             ("d11 the statistics summary and its Refresh", walk.statistics_summary),
             ("d12 the collaboration window and its QuickShare tab", walk.collaboration),
             ("d13 a chat line from a second session, answered with Alt+D", walk.chat_with_second_session),
             ("d14 the options dialog: Tools > Configuration, its Setup page, OK", walk.options_dialog),
             ("d15 a project document: Project Page, typed, Ctrl+S, closed", walk.project_document),
             ("d15b a page saved as a resource, opened from the Project Manager", walk.manager_opens_resource),
             ("d16 the administration window adds a workgroup", walk.administration),
             ("d17 a link saved with Save Target As from the page menu", walk.save_target),
             ("d18 the page saved as a project resource, found at the server", walk.save_page_as_resource),
             ("d19 help: F1 in the Project Manager, the contents and a link, the FAQ", walk.help_pages),
             ("e eleven Ctrl+N: the tab limit", walk.tab_limit),
             ("e2 a session's second life: Cancel at Exit, a real disconnect, the windows used again",
              walk.second_session_life),
             ("f closed by the window manager", walk.close_with_window_manager),
             ("g restart: logon, the last project again", walk.restart)]
    passed = failed = 0
    broken = False
    stalls = StallReport()
    try:
        for name, step in steps:
            if broken:
                print(f"NOT RUN {name} (an earlier step failed)", flush=True)
                failed += 1
                continue
            began = time.monotonic()
            mark = walk.trace_mark()
            try:
                detail = step()
                print(f"PASS {name} ({time.monotonic() - began:.1f} s): {detail}", flush=True)
                passed += 1
            except SeenFaults as e:
                print(f"FAIL {name} ({time.monotonic() - began:.1f} s): {e}", flush=True)
                failed += 1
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
                stalls.add(name, walk.trace_since(mark))
    finally:
        print(stalls.text(), flush=True)
        walk.close(keep_work=failed > 0)
    print(f"screenshots in {options.artefacts}")
    print(f"walk: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
