#!/usr/bin/env python3
"""An edit in the desktop's own editor across a lost connection, on a real
display with a window manager: the real corvallumen process logged on to a
cvserver of its own, a work project with two text resources, each opened
with Edit from the project's resource list. The desktop's application for
text files (the walk's own XDG lists name walk_editor.py, which keeps
running until the walk tells it to save or to end) edits the copy while the
server is killed (SIGKILL) and started again on the same port; the user
logs on again in the program's logon dialog and the project reopens.

  outside_edit_walk.py --program build/corvallumen --server build/cvserver \
                       --client build/cvclient --artefacts build/test-artefacts/outside-edit

First resource: the editor saves new text and ends once the project is
open again; the program asks "Save '...' back to project?", Yes by a key,
and the server then holds the new text (read back through cvclient, its
stored bytes expanded here) and no lock. Second resource: the editor saves
and ends, and the server stops answering (SIGSTOP) before the user says Yes
to the save-back, so the upload goes out unanswered when the server dies;
after the logon the program asks again, and Yes stores the new text. Third
resource: the user, in another session (cvclient), unlocks and deletes it
while the program has none; after the logon the program warns once, in a
box mapped and active, naming the kept copy's path in the data folder's
"Kept edits", where the copy with the editor's text is, and, as the editor
still has it open, the file in tmp/ the editor goes on saving to, where its
next save lands.
Driven only by X input (xdotool), judged from outside (window states, the
trace log, cvclient, screenshots saved under the artefacts folder). Exits
77 (skipped) without Xvfb, openbox, the X tools or PIL.
"""
import os
import re
import shutil
import signal
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from display_needs import skip_unless_ready  # noqa: E402
skip_unless_ready("the outside edit walk")
from xsession import WalkFailure, settled, wait_for  # noqa: E402
import pictures  # noqa: E402
from menus import view_menu_ups  # noqa: E402
from program_harness import PASSWORD, PRODUCT, USER, ProgramHarness, run_walk, walk_options  # noqa: E402
from stored_content import expand, stored  # noqa: E402

EDITOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "walk_editor.py")
PROJECT = "Walk Optics"
# The server's channel of resource records (cvclient waits for it).
CHANNEL_RESOURCES = 3
# A resource record's flags: deleted (in the trash), locked for an edit.
RESOURCE_DELETED, RESOURCE_LOCKED = 0x02, 0x20
# The first page's look-out bar, left of the sections' panes.
LOOKOUT_WIDTH = 170


class Resource:
    def __init__(self, description, file_name, text):
        self.description, self.file_name, self.text = description, file_name, text
        self.id = None


NOTES = Resource("Walk notes", "notes.txt", "Lens notes, first draft\n")
DRAFT = Resource("Walk draft", "draft.txt", "A draft of the coatings\n")
PLAN = Resource("Walk plan", "plan.txt", "The plan of the test bench\n")
NOTES_EDITED = NOTES.text + "A line typed in the desktop's editor\n"
PLAN_EDITED = PLAN.text + "Typed before the upload that went with the server\n"
DRAFT_EDITED = DRAFT.text + "Typed while the server was away\n"


class OutsideEditWalk(ProgramHarness):
    def __init__(self, options):
        super().__init__(options, tempfile.mkdtemp(prefix="cv-outside-edit-"))
        self.artefacts = options.artefacts
        shutil.rmtree(self.artefacts, ignore_errors=True)
        os.makedirs(self.artefacts)
        self.shots = 0
        self.control = os.path.join(self.work, "editor")
        os.makedirs(self.control)
        self.main = None
        self.project = None
        self.user_id = None

    def close(self, keep_work):
        # The editors still running are told to end.
        for name in os.listdir(self.control):
            if name.startswith("opened-"):
                open(os.path.join(self.control, name[len("opened-"):] + ".quit"), "w").close()
        super().close(keep_work)

    # ---- the desktop ------------------------------------------------------------------------

    def desktop(self):
        """The walk's own XDG folders: text/plain opens in walk_editor.py."""
        config = os.path.join(self.work, "xdg", "config")
        data = os.path.join(self.work, "xdg", "data")
        applications = os.path.join(data, "applications")
        os.makedirs(config)
        os.makedirs(applications)
        with open(os.path.join(applications, "walk-editor.desktop"), "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName=Walk Editor\n"
                    f"Exec={sys.executable} {EDITOR} {self.control} %f\nMimeType=text/plain;\n")
        with open(os.path.join(config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\ntext/plain=walk-editor.desktop\n")
        return {"XDG_CONFIG_HOME": config, "XDG_DATA_HOME": data, "XDG_CURRENT_DESKTOP": ""}

    def editors(self):
        """The editors running or run: {process id: the file opened}."""
        found = {}
        for name in os.listdir(self.control):
            if name.startswith("opened-"):
                with open(os.path.join(self.control, name), encoding="utf-8") as f:
                    found[int(name[len("opened-"):])] = f.read()
        return found

    def wait_editor(self, known):
        """The editor the program started beside the `known` ones: its
        process id and the copy it edits."""
        def started():
            new = {pid: path for pid, path in self.editors().items() if pid not in known}
            return next(iter(new.items()), None)
        return wait_for("the desktop's editor to open the copy", started, 60)

    def editor_saves(self, pid, text):
        """The user saves `text` in the editor, which keeps running."""
        saved = os.path.join(self.control, f"{pid}.saved")
        with open(os.path.join(self.control, f"{pid}.save.part"), "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(os.path.join(self.control, f"{pid}.save.part"), os.path.join(self.control, f"{pid}.save"))
        wait_for("the editor to save", lambda: os.path.exists(saved), 30)
        os.remove(saved)

    def editor_ends(self, pid):
        open(os.path.join(self.control, f"{pid}.quit"), "w").close()

        def ended():
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                return True
            # Ended, and not yet collected by the program, its parent.
            try:
                with open(f"/proc/{pid}/stat") as f:
                    return f.read().rsplit(")", 1)[1].split()[0] == "Z"
            except FileNotFoundError:
                return True
        wait_for("the editor to end", ended, 30)

    # ---- the server's data through cvclient -------------------------------------------------

    def logged_on_script(self, lines):
        return (f'Logon {USER} {PASSWORD} ""\nwait 0x8008\nOpenProject {self.project} 2\nwait 14\n' +
                "".join(line + "\n" for line in lines) + "quit\n")

    def server_lines(self, what, script, pattern, hex_texts=False):
        """cvclient run again until its output matches (the pattern, or a
        test of the output); the match."""
        said = [""]
        test = pattern if callable(pattern) else lambda output: re.search(pattern, output)

        def found():
            said[0] = self.client(script, hex_texts)
            return test(said[0])
        try:
            return wait_for(what, found, 120, 1.0)
        except WalkFailure as e:
            raise WalkFailure(f"{e}; cvclient said: {said[0][-1500:]}") from None

    def upload(self, resource):
        """Stores the resource as the user's own (its text as it is) through
        cvclient: the record, its bytes in a chunk, the end."""
        content = stored(resource.text.encode())
        script = self.logged_on_script([
            f'ResourcePut 5 {self.project} "resource={resource.description},file={resource.file_name},'
            f'size={len(content)},creator={self.user_id}" "" 0', "wait 0x8010",
            f"AsyncData 5 hex:{content.hex()}", 'AsyncData 5 ""', "wait 0xf10"])
        said = self.client(script, hex_texts=True)
        put = re.search(r"^MSG f10 5 ([0-9a-f]{8})$", said, re.M)
        if not put:
            raise WalkFailure(f"cvclient did not store {resource.description!r}: {said[-1500:]}")
        resource.id = int.from_bytes(bytes.fromhex(put.group(1)), "little")

    def server_record(self, resource, condition, what):
        """The latest revision of the resource at the server (its RECORD
        fields) once `condition` holds for it."""
        script = self.logged_on_script([f"ResourceEnum 7 {self.project} 0 0 0 0", f"wait {CHANNEL_RESOURCES}",
                                        f"wait {CHANNEL_RESOURCES}"])

        def latest(output):
            best = None
            for line in re.findall(rf"RECORD resource Id={resource.id} [^\n]*", output):
                fields = {name: value.strip('"') for name, value in re.findall(r'(\w+)=("[^"]*"|\S+)', line)}
                if best is None or int(fields["Revision"]) >= int(best["Revision"]):
                    best = fields
            return best
        said = [""]

        def found():
            said[0] = self.client(script)
            record = latest(said[0])
            return record if record and condition(record) else None
        try:
            return wait_for(what, found, 120, 1.0)
        except WalkFailure as e:
            raise WalkFailure(f"{e}; cvclient said: {said[0][-1500:]}") from None

    def server_text(self, resource):
        """The resource's content at the server: its stored bytes, brought
        by cvclient, expanded."""
        script = self.logged_on_script([f"ResourceGet 8 {self.project} {resource.id} 0", "wait 7", "AsyncStep 8 0"])
        chunk = self.server_lines(f"the content of {resource.description!r}", script,
                                  r"(?m)^MSG ([0-9a-f]*)07 8 ([0-9a-f]+)$", hex_texts=True)
        if int(chunk.group(1) or "0", 16) & 0x200:
            raise WalkFailure(f"{resource.description!r} came in more than one chunk: a walk's text is short")
        return expand(bytes.fromhex(chunk.group(2))).decode()

    # ---- what the user sees -----------------------------------------------------------------

    def shot(self, name, image):
        self.shots += 1
        image.save(os.path.join(self.artefacts, f"{self.shots:02d}-{name}.png"))
        return image

    def area(self, window):
        x, y, w, h = self.x.geometry(window)
        return x, y, x + w, y + h

    def box(self, expected, since, name, lines):
        """The message box the trace says told `expected` since `since`:
        mapped by the window manager, viewable and the active window, its
        text drawn in `lines` lines or more. Its window and the text told
        (the trace joins its lines with blanks)."""
        at = self.wait_log("Message box: " + expected, since)
        told = self.log()[at + len("Message box: "):].split("\n", 1)[0].rstrip("\r")
        last = {}

        def shown():
            active = self.x.active()
            if active is None or active == self.main or active not in self.product_windows():
                return None
            last["state"] = self.window_state(active)
            return active if last["state"] == (True, True) and self.is_box(active) else None
        try:
            window = wait_for(f"the box {expected!r} mapped and active", shown, 60)
        except WalkFailure as e:
            raise WalkFailure(f"{e}: the active window's state {last.get('state')}, the boxes shown "
                              f"{self.shown_boxes()}") from None
        bx, by, bw, bh = self.x.geometry(window)
        image = self.shot(name, self.x.wait_drawn((max(0, bx - 8), max(0, by - 32), bx + bw + 8, by + bh + 8),
                                                f"the box {expected!r}"))
        # The box's text shows whole: its lines right of its picture, above
        # its buttons (the shot's frame cut off).
        text = image.crop((8 + 60, 32, 8 + bw, 32 + bh - 45))
        if len(pictures.ink_rows(text)) < lines:
            raise WalkFailure(f"the box {expected!r} shows fewer than {lines} lines of text: ink rows "
                              f"{pictures.ink_rows(text)}")
        return window, told

    def answer(self, window, key):
        self.x.key(key)
        wait_for("the box to close", lambda: self.window_state(window) in (None, (False, False)), 30)

    # ---- the steps --------------------------------------------------------------------------

    def log_on_and_make_project(self):
        """Logged on, the user turns the wizard's offer into a new project in
        the first topic folder of "Work" (so its resources are locked while
        edited): start page, "Create a new project", "from start", the
        folder, the title and the description; no workgroup (Yes), Finish."""
        self.answer_logon()
        self.wait_log("Logon state 6", 0)
        self.main = self.x.main_window(PRODUCT)
        wizard = self.x.wait_window("^Project Wizard$", 120)
        self.x.wait_active(wizard)
        area = self.area(wizard)
        self.x.wait_drawn(area, "the wizard's start page")
        for keys, what in ((["Down"], "the new project marked"), (["alt+n"], "the kind of project"),
                           (["space"], "the kind marked"), (["alt+n"], "the project's details"),
                           (["Down", "Down"], "the folder picked")):
            self.x.key(*keys)
            self.x.wait_drawn(area, what)
        self.x.key("Tab", "Tab")
        self.x.type(PROJECT)
        self.x.key("Tab")
        self.x.type("Lenses for the walk")
        self.x.wait_drawn(area, "the details typed")
        self.shot("wizard-details", self.x.grab(wizard))
        since = len(self.log())
        self.x.key("alt+n")
        box, _ = self.box("No workgroups selected for access to this project", since, "box-no-workgroups", 3)
        self.answer(box, "Return")
        self.x.wait_active(wizard)
        self.x.wait_drawn(area, "the search page")
        self.x.key("alt+n")
        self.x.wait_drawn(area, "the categories page")
        since = len(self.log())
        self.x.key("alt+f")
        self.x.wait_no_window("^Project Wizard", 60)
        self.project = int(wait_for("the wizard's project to open",
                                    lambda: re.findall(r"SetProject\(aProjectId=(\d+)\)", self.log()[since:]),
                                    60)[-1])
        # The first project of a run brings up the tip of the day.
        tip = self.x.wait_window("^Tip of the Day$", 60)
        self.x.wait_active(tip)
        self.x.key("Return")
        self.x.wait_no_window("^Tip of the Day$", 30)
        self.x.wait_active(self.main)
        user = self.server_lines("the user's record", f'Logon {USER} {PASSWORD} ""\nwait 0x8008\nquit\n',
                                 r'RECORD user Id=(\d+) UserName="walker"')
        self.user_id = int(user.group(1))
        return f"{PROJECT!r} (id {self.project}) made and open"

    def show_resources(self):
        """View -> "Project Organizer" -> "Project &Resources": the first
        page with the resources' section: the list (right of the look-out
        bar, under the section's buttons) and the buttons below it."""
        self.x.wait_active(self.main)
        menu = self.x.pop_menu(["alt+v"], "the View menu")
        self.x.menu_keys(menu, *view_menu_ups("Project Organizer"))
        self.x.pop_menu(["Right"], "the Project Organizer submenu")
        self.x.key("r")
        self.x.wait_drawn(self.area(self.main), "the resources section")

    def resource_rows(self, image):
        """The section's list in a capture of the main window: (the rows'
        bands, the buttons' spans and their band), window coordinates, or
        None while the section is not drawn. The look-out bar's pictures
        place the pane's top; its left part holds, from the top, the
        column headers, the rows (a category, its resources under it), and
        the four buttons (Import, Edit, View, New), the lowest band of
        four words."""
        tops = [found[1] for found in (pictures.find_icon(image, pictures.lookout_icon(s))
                                       for s in range(1, pictures.LOOKOUT_SECTIONS + 1)) if found]
        if len(tops) < pictures.LOOKOUT_SECTIONS - 1:
            return None
        left, top, right = LOOKOUT_WIDTH, min(tops) - 12, LOOKOUT_WIDTH + 400
        pane = image.crop((left, top, right, image.height - 20))
        bands = pictures.ink_rows(pane)
        buttons = [band for band in bands
                   if len(pictures.ink_columns(pane.crop((0, band[0], pane.width, band[1] + 1)))) == 4]
        if len(buttons) < 2:
            return None
        low, high = buttons[-1]
        spans = pictures.ink_columns(pane.crop((0, low, pane.width, high + 1)))
        header = buttons[0]
        rows = []
        for band_top, band_bottom in bands:
            if header[1] < band_top and band_bottom < low - 20 and 6 <= band_bottom - band_top <= 20:
                ink = pictures.ink_box(pane.crop((0, band_top, pane.width, band_bottom + 1)))
                if ink[2] - ink[0] > 40:
                    rows.append((top + band_top, top + band_bottom))
        return rows, [(left + a, left + b) for a, b in spans], (top + low, top + high)

    def edit_from_list(self, resource, rows):
        """The list shows its category and, under it, `rows` resources; the
        user clicks the first resource's row and types the start of the
        resource's name, which marks its row, then clicks Edit below the
        list; the program asks "Edit '...' with the application registered
        for this file type?", OK by Return. The editor the program starts:
        its process id and the copy; and the server's record, locked."""
        def listed():
            image = self.x.grab(self.main)
            found = self.resource_rows(image)
            return (image, found) if found and len(found[0]) == rows + 1 else None
        image, (bands, buttons, button_band) = wait_for(f"the list to show {rows} resource(s)", listed, 60, 0.5)
        mx, my, _, _ = self.x.geometry(self.main)
        first_top, first_bottom = bands[1]
        self.x.click(mx + LOOKOUT_WIDTH + 60, my + (first_top + first_bottom) // 2)
        self.x.type(resource.description[:6])

        def marked():
            look = self.x.grab(self.main)
            lit = pictures.colour_rows(look.crop((LOOKOUT_WIDTH, 0, LOOKOUT_WIDTH + 400, look.height)),
                                       pictures.HIGHLIGHT, 80)
            return look, [(t, b) for _, t, _, b in lit if bands[1][0] - 6 <= t <= bands[-1][1]]
        image, lit = settled(f"the row of {resource.description!r} marked", marked,
                             accept=lambda look: len(look[1]) == 1, same=lambda a, b: a[1] == b[1], interval=0.3)
        self.shot(f"list-{resource.file_name}-marked", image)
        since = len(self.log())
        known = set(self.editors())
        edit_left, edit_right = buttons[1]
        self.x.click(mx + (edit_left + edit_right) // 2, my + (button_band[0] + button_band[1]) // 2)
        box, _ = self.box(f"Edit '{resource.description}' with the application registered for this file type?",
                          since, f"box-edit-{resource.file_name}", 4)
        self.answer(box, "Return")
        pid, copy = self.wait_editor(known)
        with open(copy, encoding="utf-8") as f:
            if f.read() != resource.text:
                raise WalkFailure(f"the editor's copy {copy} does not hold the resource's text")
        locked = self.server_record(resource, lambda r: int(r["Flags"], 16) & RESOURCE_LOCKED,
                                    f"{resource.description!r} locked")
        if int(locked["LockedBy"]) != self.user_id:
            raise WalkFailure(f"{resource.description!r} is locked by user {locked['LockedBy']}, not the walker")
        return pid, copy, locked

    def lose_the_server(self, while_away=None):
        """The server is killed and started again on its port, with
        `while_away` done before it comes back."""
        self.kill_server()
        if while_away:
            while_away()
        self.start_server()

    def log_on_again(self):
        """The boxes about the lost connection answered, the logon dialog
        filled in and sent: the project opens again. A wizard or a tip that
        a logon brings is turned down."""
        self.answer_boxes_until_logon()
        _, since = self.answer_logon()
        self.wait_log("Logon state 6", since)

        def reopened():
            for caption, key in (("^Project Wizard$", "Escape"), ("^Tip of the Day$", "Return")):
                for window in self.x.windows(caption):
                    if self.x.active() == window:
                        self.x.key(key)
            return re.search(rf"SetProject\(aProjectId={self.project}\)", self.log()[since:])
        wait_for(f"{PROJECT!r} open again", reopened, 120, 0.5)
        return since

    def saved_back(self, resource, edited, copy):
        """The save-back answered Yes: the server holds the `edited` text
        and no lock (the upload goes before the lock is let go), and the
        saved copy goes. The server's record."""
        saved = self.server_record(resource, lambda r: not int(r["Flags"], 16) & RESOURCE_LOCKED, "the lock let go")
        text = self.server_text(resource)
        if text != edited:
            raise WalkFailure(f"the server holds {text!r}, not the edit {edited!r}")
        wait_for("the saved copy to go", lambda: not os.path.exists(copy), 30)
        return saved

    def edit_carries_on(self):
        """The first resource edited in the desktop's editor; the server
        dies and comes back; once the user has logged on again and the
        project is open, the editor saves new text and ends: "Save '...'
        back to project?" Yes (Alt+Y). The server holds the new text and
        the lock is gone; the copy, saved, goes."""
        self.upload(NOTES)
        self.show_resources()
        pid, copy, locked = self.edit_from_list(NOTES, 1)
        self.lose_the_server()
        since = self.log_on_again()
        self.editor_saves(pid, NOTES_EDITED)
        self.editor_ends(pid)
        box, _ = self.box(f"Save '{NOTES.description}' back to project?", since, "box-save-back", 1)
        self.answer(box, "alt+y")
        saved = self.saved_back(NOTES, NOTES_EDITED, copy)
        return (f"stored as {locked['Size']} bytes locked by the walker, now {saved['Size']} bytes unlocked, "
                f"holding the editor's text")

    def save_back_under_way(self):
        """The second resource edited; the editor saves new text and ends:
        "Save '...' back to project?". The server stops answering before
        the user's Yes (Alt+Y), so the upload goes out and waits; then the
        server dies and comes back. Once the user has logged on again and
        the project is open, the program asks again (the copy, whole, is
        what the edit is): Yes, and the server holds the new text, the lock
        gone; the copy, saved, goes."""
        self.upload(PLAN)
        self.show_resources()
        pid, copy, _ = self.edit_from_list(PLAN, 2)
        since = len(self.log())
        self.editor_saves(pid, PLAN_EDITED)
        self.editor_ends(pid)
        question = f"Save '{PLAN.description}' back to project?"
        box, _ = self.box(question, since, "box-save-back-under-way", 1)
        self.server.send_signal(signal.SIGSTOP)
        self.answer(box, "alt+y")
        self.wait_log(f"Upload of resource '{PLAN.description}' started", since)
        self.lose_the_server()
        since = self.log_on_again()
        box, _ = self.box(question, since, "box-save-back-again", 1)
        self.answer(box, "alt+y")
        saved = self.saved_back(PLAN, PLAN_EDITED, copy)
        return f"asked again after the logon, now {saved['Size']} bytes unlocked, holding the editor's text"

    def edit_cannot_carry_on(self):
        """The third resource edited; the server dies; the editor saves
        while there is no session; the server comes back and from another
        session the user unlocks and deletes the resource before the
        program logs on again. Once the project is open the program says once, in a box
        mapped and active, that the changes cannot be saved back and where
        the copy is kept (No: no folder opened): the data folder's "Kept
        edits", where the copy is with the editor's text. The editor still
        has the file open: the box names that file as well, it stays, and
        the editor's next save lands there."""
        self.upload(DRAFT)
        self.show_resources()
        pid, copy, _ = self.edit_from_list(DRAFT, 3)
        self.lose_the_server(while_away=lambda: self.editor_saves(pid, DRAFT_EDITED))
        # From another session the user lets go of the lock and deletes the
        # resource (into the project's trash): a locked one is not deleted.
        # Each change comes back to the session on the resources' channel.
        self.client(self.logged_on_script([f"ResourceLock {self.project} {DRAFT.id} 0", f"wait {CHANNEL_RESOURCES}",
                                           f"ResourceDeletePend {self.project} {DRAFT.id} 1",
                                           f"wait {CHANNEL_RESOURCES}"]))
        self.server_record(DRAFT, lambda r: int(r["Flags"], 16) & RESOURCE_DELETED, f"{DRAFT.description!r} deleted")
        since = self.log_on_again()
        expected = (f"Resource '{DRAFT.description}' was being edited in another program when the session ended, "
                    f"and the changes cannot be saved back to the project: the resource was deleted.")
        # The reason, where the copy is, the offer to open its folder.
        box, told = self.box(expected, since, "box-kept-copy", 6)
        kept = re.search(r'The edited copy is kept in "([^"]+)"', told)
        where = os.path.join(self.home, "Kept edits", os.path.basename(copy))
        if not kept or kept.group(1) != where:
            raise WalkFailure(f"the box does not name the kept copy {where!r}: {told!r}")
        still = re.search(r'what it saves from now on goes to "([^"]+)"', told)
        if not still or still.group(1) != copy:
            raise WalkFailure(f"the box does not name the file the editor still saves to {copy!r}: {told!r}")
        for path in (where, copy):
            with open(path, encoding="utf-8") as f:
                if f.read() != DRAFT_EDITED:
                    raise WalkFailure(f"{path} does not hold the editor's text")
        self.answer(box, "alt+n")
        later = DRAFT_EDITED + "Typed after the warning\n"
        self.editor_saves(pid, later)
        with open(copy, encoding="utf-8") as f:
            if f.read() != later:
                raise WalkFailure(f"the editor's save after the warning is not in {copy}")
        self.editor_ends(pid)
        if self.program.poll() is not None:
            raise WalkFailure(f"the program ended ({self.program.returncode})")
        if self.log()[since:].count("Message box: " + expected) != 1:
            raise WalkFailure("the user was told more than once")
        return f"told once, the copy kept in {where}"

    def run(self):
        self.set_up_server()
        self.start_server()
        self.start_program(self.desktop())
        steps = [("log on, a new work project", self.log_on_and_make_project),
                 ("an outside edit carries on after the logon", self.edit_carries_on),
                 ("a save-back under way when the server dies is asked again", self.save_back_under_way),
                 ("an outside edit that cannot carry on", self.edit_cannot_carry_on)]
        for name, step in steps:
            print(f"{name}: {step()}", flush=True)


def main():
    options = walk_options(("--artefacts", {"required": True}))
    options.artefacts = os.path.abspath(options.artefacts)
    walk = OutsideEditWalk(options)
    return run_walk(walk, walk.artefacts, "outside edit walk", "passed")


if __name__ == "__main__":
    sys.exit(main())
