#!/usr/bin/env python3
"""The open project marked deleted by another user, on a real display with a
window manager: the real corvallumen process logged on to a cvserver of its
own with a work project open, and a second account with the rights on it (a
cvclient session) marking that project deleted, as the Project Manager's
Delete does. Each round starts the program and leaves the window as a user
does (the start page in its tab; a typed page and the help tab; the Project
Manager open with its tree unfolded; a lost connection and a new logon; a
modal form open when the change comes; the change made while the user's
connection was lost, so that the logon opens a deleted project). The message that the project was
deleted must come within seconds once no box is open, on a box mapped and
active, once (the next modal form's end does not tell it again); the project
closes and the Project Manager no longer lists it.

  deleted_elsewhere.py --program build/corvallumen --server build/cvserver \
                       --client build/cvclient --artefacts DIR [--round N] [--keep]

Driven only by X input (xdotool), judged from outside (window states, the
trace log, screen captures saved in DIR). Exits 77 (skipped) without Xvfb,
openbox, the X tools or PIL.
"""
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from display_needs import skip_unless_ready  # noqa: E402
skip_unless_ready("the project deleted elsewhere")
from program_harness import PASSWORD, PRODUCT, USER, run_walk, walk_options, write_registry  # noqa: E402
from refused_logons import RefusedLogons  # noqa: E402
from xsession import WalkFailure, XSession, settled, wait_for  # noqa: E402
import pictures  # noqa: E402

# The other user: every right on the topic folder below, and on the
# projects made there (their owner); the walk's user, the administrator,
# may open them all.
CURATOR, CURATOR_PASSWORD = "curator", "Curate-Secret2"
# The topic folder the other user may add projects to.
FOLDER = "Optics"
# Its id: the set-up makes the server's five folders, each account's nine
# (the two accounts), then the work folder.
FOLDER_ID = 5 + 2 * 9 + 1
DELETED_TEXT = "Project '{}' was deleted by another user"
# The server's channel of project records, and its answer to a new project.
CHANNEL_PROJECT_OPEN = 14
PROJECT_MADE = "0x800e"
# How long the message may take once the other user's change is stored: the
# server tells every session at once; a few seconds leave room for a busy
# machine, not for "at the next thing the user does".
PROMPT_SECONDS = 15.0
# The rounds: what the user has on screen when the other user deletes.
ROUNDS = (
    ("the start page in its tab", ()),
    ("a page typed into the address box, then the help tab", ("page", "help")),
    ("the Project Manager open, its tree unfolded", ("manager",)),
    ("after a lost connection and a new logon", ("lost", "page")),
    ("the tip of the day open over the Project Manager", ("manager", "box")),
    ("marked while the connection was lost", ("manager", "marked-while-lost")),
)


class DeletedElsewhere(RefusedLogons):
    def __init__(self, options):
        self.o = options
        self.work = tempfile.mkdtemp(prefix="cv-deleted-")
        self.server_home = os.path.join(self.work, "server")
        self.home = os.path.join(self.work, "home")
        for folder in (self.server_home, self.home):
            os.makedirs(folder)
        self.x = XSession(self.work)
        self.server = self.holder = self.program = self.port = None
        self.main = None
        self.shots = 0

    # ---- the server, its accounts and projects ---------------------------------------------

    def set_up_server(self):
        super().set_up_server(more=f"[user curator]\nusername = {CURATOR}\nfullname = Another Curator\n"
                                   f"email = curator@example.org\npassword = {CURATOR_PASSWORD}\n"
                                   f"description = Tidies projects\n\n"
                                   f"[workfolder optics]\npath = Work\\{FOLDER}\nuser = {CURATOR}\n")

    def client(self, user, password, lines):
        """A cvclient session of `user`: logged on, the lines sent, what it said."""
        script = f'Logon {user} {password} ""\nwait 0x8008 60000\n' + "".join(line + "\n" for line in lines)
        env = dict(os.environ, CORVALLUMEN_HOME=os.path.join(self.work, user))
        done = subprocess.run([self.o.client, f"127.0.0.1:{self.port}"], input=script + "quit\n",
                              capture_output=True, text=True, timeout=120, env=env)
        said = done.stdout + done.stderr
        if "ERROR" in said or "TIMEOUT" in said or done.returncode != 0:
            raise WalkFailure(f"cvclient as {user} failed ({done.returncode}): {said[-1500:]}")
        return said

    def new_work_project(self, name):
        """A work project made by the other user and opened by the user in an
        earlier session: the user's last project, which the program opens at
        the next logon."""
        said = self.client(CURATOR, CURATOR_PASSWORD, [
            f'ProjectCreate "project={name},parent={FOLDER_ID},description=Read by the walk" "" "" "" "" 0 0 ""',
            f"wait {PROJECT_MADE} 60000"])
        made = re.search(r"^MSG 800e (\d+) ", said, re.M)
        if not made:
            raise WalkFailure(f"no project made: {said[-1500:]}")
        project = int(made.group(1))
        self.client(USER, PASSWORD, [f"OpenProject {project} 2", f"wait {CHANNEL_PROJECT_OPEN} 60000"])
        return project

    def mark_deleted(self, project):
        """The other user marks the project deleted, as the Project Manager's
        Delete does; the server has stored it once the echo sent after it is
        answered."""
        self.client(CURATOR, CURATOR_PASSWORD, [f"FolderDelete {project} 1", "Echo 0x117 5 stored", "wait 0x117 60000"])

    # ---- what the user sees -------------------------------------------------------------------

    def shot(self, name, window=None):
        self.shots += 1
        image = self.x.grab(window)
        image.save(os.path.join(self.o.artefacts, f"{self.shots:02d}-{name}.png"))
        return image

    def find_main(self):
        """The main window: the largest visible window whose caption ends in
        the product's name."""
        def largest():
            sizes = []
            for w in self.x.windows(f"{PRODUCT}$"):
                try:
                    _, _, width, height = self.x.geometry(w)
                except (WalkFailure, KeyError, ValueError):
                    continue
                if width >= 600 and height >= 400:
                    sizes.append((width * height, w))
            return max(sizes)[1] if sizes else None
        self.main = wait_for("the main window", largest, 120)
        return self.main

    def boxes(self):
        """The program's boxes shown now: mapped, managed, standing over a window."""
        return [w for w in self.product_windows() if self.window_state(w) == (True, True) and self.is_box(w)]

    def trace_lines(self, text, since=0):
        return self.log()[since:].count(text)

    def log_on_with_project(self, project):
        """Logged on, the wizard turned down: the last project opens, and
        with it the tip of the day (closed with OK)."""
        self.answer_logon()
        at = self.wait_log("Logon state 6", 0)
        wizard = self.x.wait_window("^Project Wizard$", 120)
        self.x.wait_active(wizard)
        self.x.key("Escape")
        self.x.wait_no_window("^Project Wizard$", 30)
        self.find_main()
        self.wait_log(f"SetProject(aProjectId={project})", at)
        tip = self.x.wait_window("^Tip of the Day$", 60)
        self.x.wait_active(tip)
        self.x.key("Return")
        self.x.wait_no_window("^Tip of the Day$", 30)
        self.wait_log("All URLs loaded", at)

    # ---- what the user does before the other user deletes -----------------------------------

    def type_page(self):
        """A page of the user's typed into the address box and opened."""
        page = os.path.join(self.work, "coatings.html")
        with open(page, "w") as f:
            f.write("<html><head><title>Coating notes</title></head><body style='background:#00c000'>"
                    "<h1>Coating notes</h1></body></html>")
        self.x.wait_active(self.main)
        image = settled("the main window drawn", lambda: self.x.grab(self.main))
        x, y = pictures.address_box(image)
        mx, my, _, _ = self.x.geometry(self.main)
        self.x.click(mx + x, my + y)
        self.x.key("ctrl+a")
        self.x.type("file://" + page)
        self.x.key("Return")
        wait_for("the page's title in the caption", lambda: self.x.name(self.main).startswith("Coating notes"), 60)
        wait_for("the page painted", lambda: pictures.colour_share(self.x.grab(self.main), (0, 192, 0)) >= 0.3, 60)

    def help_tab(self):
        """F1 in the main window: the help's contents in a tab of their own."""
        self.x.wait_active(self.main)
        before = self.x.name(self.main)
        self.x.key("F1")
        wait_for("the help's title in the caption", lambda: self.x.name(self.main) != before, 60)

    def open_manager(self, least=2):
        """Ctrl+O: the Project Manager, its tree unfolded whole from the first
        node (Work Projects). The window and the number of project nodes
        its tree shows."""
        self.x.wait_active(self.main)
        self.x.key("ctrl+o")
        window = self.x.wait_window("^Project Manager$", 60)
        self.x.wait_active(window)
        tree = self.manager_tree(window)
        bands = pictures.ink_rows(tree)
        if not bands:
            raise WalkFailure("the Project Manager's tree shows no node")
        top, bottom = bands[0]
        left, _, right, _ = pictures.ink_box(tree.crop((0, top, tree.width, bottom + 1)))
        wx, wy, _, _ = self.x.geometry(window)
        self.x.click(wx + (left + right) // 2, wy + (top + bottom) // 2)
        self.x.key("Home", "KP_Multiply")
        count = wait_for("the unfolded tree showing its projects",
                         lambda: (lambda n: n >= least and n)(self.project_nodes(window)), 30, 0.3)
        self.shot("manager-unfolded", window)
        return window, count

    def manager_tree(self, window):
        """The Project Manager's tree (left of the splitter, above its buttons),
        drawn and still."""
        _, _, ww, wh = self.x.geometry(window)
        return settled("the Project Manager drawn", lambda: self.x.grab(window),
                       same=lambda a, b: not pictures.changed_box(a, b)).crop((0, 0, min(ww, 260), wh // 2))

    def project_nodes(self, window):
        """The project nodes the tree shows: each drawn with the project's
        picture (a node shown as deleted is drawn otherwise)."""
        tree = self.manager_tree(window)
        icon = pictures.project_icon(pictures.PROJECT_NODE_IMAGE)
        count, top = 0, 0
        while top < tree.height:
            found = pictures.find_icon(tree.crop((0, top, tree.width, tree.height)), icon)
            if not found:
                break
            count += 1
            top += found[3] + 1
        return count

    # ---- the rounds ---------------------------------------------------------------------------

    def told_once(self, name, since, known):
        """The message that the project was deleted: traced as shown, on a box
        mapped by the window manager and active, within PROMPT_SECONDS;
        answered with Return. Fails on a second telling."""
        text = "Message box: " + DELETED_TEXT.format(name)
        began = time.monotonic()
        try:
            self.wait_log(text, since, PROMPT_SECONDS)

            def shown():
                for window in self.product_windows() - known:
                    if self.window_state(window) == (True, True) and self.x.active() == window:
                        return window
                return None
            box = wait_for("the box mapped and active", shown, max(1.0, PROMPT_SECONDS - (time.monotonic() - began)))
        except WalkFailure as e:
            held = re.findall(r"waits for the modal state \(depth \d+\)", self.log()[since:])
            raise WalkFailure(f"the deletion was not told within {PROMPT_SECONDS:.0f} s ({e}); "
                              f"the trace says {held[-1] if held else 'nothing of a wait'}") from None
        self.shot("told", box)
        self.x.key("Return")
        wait_for("the box answered", lambda: self.window_state(box) in (None, (False, False)), 30)
        return box, text

    def round(self, number, what, steps):
        name = f"Lens Coatings {number}"
        project = self.new_work_project(name)
        self.start_program()
        self.log_on_with_project(project)
        manager = None
        for step in steps:
            if step == "page":
                self.type_page()
            elif step == "help":
                self.help_tab()
            elif step == "manager":
                manager, before = self.open_manager()
            elif step in ("lost", "marked-while-lost"):
                # The server goes and comes back: the user logs on again and
                # the project opens again.
                self.kill_server()
                self.start_server()
                if step == "marked-while-lost":
                    # The other user marks it before the user is back: the
                    # project the logon opens again is a deleted one.
                    since = len(self.log())
                    known = self.product_windows()
                    self.mark_deleted(project)
                self.answer_boxes_until_logon()
                _, at = self.answer_logon()
                self.wait_log("Logon state 6", at)
                wizard = self.x.wait_window("^Project Wizard$", 120)
                self.x.wait_active(wizard)
                self.x.key("Escape")
                self.x.wait_no_window("^Project Wizard$", 30)
                self.wait_log(f"SetProject(aProjectId={project})", at)
                self.wait_log("All URLs loaded", at)
        self.shot(f"round-{number}-before")
        if "marked-while-lost" in steps:
            pass
        elif "box" in steps:
            # A box open over the window when the other user deletes: the
            # message waits for the box's end, and then comes at once.
            since = len(self.log())
            tip = self.open_tip()
            known = self.product_windows()
            self.mark_deleted(project)
            self.x.wait_active(tip)
            if self.log()[since:].count("Message box: "):
                raise WalkFailure("a message was shown over the open box")
            self.close_tip()
        else:
            known = self.product_windows()
            since = len(self.log())
            self.mark_deleted(project)
        _, text = self.told_once(name, since, known)
        # The project is closed: the caption no longer names a project page
        # of it, and the trace shows no project open.
        self.wait_log("SetProject(aProjectId=0)", since)
        if manager and "marked-while-lost" not in steps:
            summary = f"project nodes {before} -> {self.manager_drops(manager, before)}"
            self.shot(f"round-{number}-manager-after", manager)
        elif manager:
            # The lost connection closed the Project Manager: opened again,
            # it lists the sample project only.
            manager, after = self.open_manager(least=1)
            if after != 1:
                raise WalkFailure(f"the Project Manager lists {after} projects, the deleted one among them")
            summary = f"project nodes {before} -> {after}"
        else:
            summary = "told"
        # Once: the next modal form's end (here the tip of the day's) tells
        # it no more.
        self.tip_of_the_day()
        told = self.log()[since:].count(text)
        if told != 1:
            raise WalkFailure(f"the deletion was told {told} times")
        self.shot(f"round-{number}-after")
        self.program.kill()
        self.program.wait()
        print(f"round {number} ({what}): {summary}", flush=True)

    def manager_drops(self, manager, before):
        """The Project Manager, brought to the front, shows one project node
        fewer than it did (the other projects' nodes still drawn: the tree is
        in sight)."""
        self.x.xdo("windowactivate", "--sync", manager, check=False)
        self.x.wait_active(manager)
        return wait_for("the deleted project gone from the Project Manager's tree",
                        lambda: (lambda n: (n,) if 0 < n < before else None)(self.project_nodes(manager)), 30,
                        0.3)[0]

    def tip_of_the_day(self):
        """Help > Tip of the day: a modal form, read and closed with OK."""
        self.open_tip()
        self.close_tip()

    def open_tip(self):
        """Help > Tip of the day: a modal form over the main window."""
        self.x.xdo("windowactivate", "--sync", self.main, check=False)
        self.x.wait_active(self.main)
        windows = self.x.visible()
        self.x.key("alt+h")
        self.x.wait_popup(windows)
        self.x.key("t")
        tip = self.x.wait_window("^Tip of the Day$", 60)
        self.x.wait_active(tip)
        return tip

    def close_tip(self):
        self.x.key("Return")
        self.x.wait_no_window("^Tip of the Day$", 30)

    def run(self):
        self.set_up_server()
        self.start_server()
        for number, (what, steps) in enumerate(ROUNDS, 1):
            if self.o.round and number != self.o.round:
                continue
            self.round(number, what, steps)


def main():
    options = walk_options(("--artefacts", {"required": True}),
                           ("--round", {"type": int, "default": 0, "help": "only this round (1-based)"}),
                           ("--keep", {"action": "store_true", "help": "keep the data folders and logs"}))
    os.makedirs(options.artefacts, exist_ok=True)
    for old in os.listdir(options.artefacts):
        if old.endswith(".png"):
            os.remove(os.path.join(options.artefacts, old))
    test = DeletedElsewhere(options)
    return run_walk(test, test.work, "project deleted elsewhere", "passed", keep=options.keep)


if __name__ == "__main__":
    sys.exit(main())
