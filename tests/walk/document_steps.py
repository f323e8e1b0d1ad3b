"""The walk's step through a project document: View -> "Project Page" on a
project without one asks to create it; Yes stores the shipped template as
the project's document at the server and opens it in the editor of a tab
of its own, the editor's menus in the window's bar. The user clicks into
the page, types a line and saves with Ctrl+S: the server's record of the
document changes, and grows once a second line, typed after a click on
the grey desk beside the page, is saved. File -> Close (No, should it
ask to keep the lock) closes the tab; the window's own bar comes back.
A part of the Walk class (user_walk.py): it uses the walk's display,
trace log, cvclient and shots."""
import re

import pictures
from menus import view_menu_ups
from xsession import WalkFailure, wait_for

# The server's channel of resource records (cvclient waits for it).
CHANNEL_RESOURCES = 3
DOCUMENT = "Project Document"
TYPED = "Walk notes on the lenses"
MORE = "A second line, on the prisms and their mounts"


def white_page(image):
    """The editor's page (left, top, right, bottom): the longest run of pure
    white across the row three quarters down the window, and up from there;
    None when no run spans a third of the window."""
    rgb = image.convert("RGB")
    pixels = rgb.load()
    y = rgb.height * 3 // 4
    runs, start = [], None
    for x in range(rgb.width + 1):
        white = x < rgb.width and pixels[x, y] == (255, 255, 255)
        if white and start is None:
            start = x
        elif not white and start is not None:
            runs.append((x - start, start, x - 1))
            start = None
    if not runs or max(runs)[0] < rgb.width // 3:
        return None
    _, left, right = max(runs)
    middle = (left + right) // 2
    top = y
    while top > 0 and pixels[middle, top - 1] == (255, 255, 255):
        top -= 1
    return left, top, right, y


def dark_pixels(image, darkest=110):
    """How many pixels are drawn in ink (text), not in the page's colours."""
    return sum(image.convert("L").histogram()[:darkest])


class DocumentSteps:
    def project_document(self):
        """(d15) View -> "Project Page", Yes: the project's document in the
        editor; a click into its page, a line typed, Ctrl+S: the server's
        record changes, and grows with a second line saved (typed after a
        click on the desk beside the page); File -> Close, No to keeping the
        lock: the tab goes, the window's own bar is back."""
        self.x.wait_active(self.main)
        project = int(re.findall(r"SetProject\(aProjectId=(\d+)\)", self.log())[-1])
        browser = self.x.grab(self.main)
        self.mark()
        self.pop_menu(["alt+v"], "the View menu")
        for key in view_menu_ups("Project Page"):
            self.x.key(key)
        self.shot("view-menu-project-page")
        self.x.key("Return")
        asked = self.answer_box("Project '")
        if not re.fullmatch(r"Project '.+' has no project document - create one\?", asked):
            raise WalkFailure(f"View -> Project Page asked {asked!r}")

        # The template is stored as the project's document and opens in the
        # editor of its tab, whose caption the window takes.
        self.wait_caption(rf"^{DOCUMENT} \[edit\] - ", 60)
        record = self.document_record(project, "the project document at the server", lambda r: True)
        self.documented.add(project)
        area = self.window_area(self.main)
        self.wait_drawn(area, "the document editor")
        editor = self.shot("document-editor", self.main)
        if not pictures.changed_box(browser.crop((0, 0, browser.width, 22)), editor.crop((0, 0, editor.width, 22))):
            raise WalkFailure("the window's menu bar did not change to the editor's menus")
        page = white_page(editor)
        if not page:
            raise WalkFailure("the editor shows no white page")

        # A click into the page, below its text, takes the keyboard there;
        # the user goes to the text's end and types a line.
        self.x.click(area[0] + (page[0] + page[2]) // 2, area[1] + (page[1] + page[3]) // 2)
        self.x.key("ctrl+End", "Return")
        self.x.type(TYPED)
        before = dark_pixels(editor.crop(page))
        wait_for("the typed line on the page",
                 lambda: dark_pixels(self.x.grab(self.main).crop(page)) - before > 200, 30, 0.3)
        self.wait_drawn(area, "the page with the typed line")
        typed = self.shot("document-typed", self.main)
        inked = dark_pixels(typed.crop(page)) - before
        if inked < 200:
            raise WalkFailure(f"typing put only {inked} dark pixels on the page")

        # Ctrl+S sends it back: the server's record shows a new content; a
        # second line saved again makes the stored document larger still,
        # so the typing, not only the page's header, reached the server.
        self.x.key("ctrl+s")
        saved = self.document_record(project, "the saved document at the server",
                                     lambda r: (r["Size"], r["Revision"]) != (record["Size"], record["Revision"]))
        # The second line is typed after a click on the grey desk beside
        # the page, on no text: the keys still go into the text.
        self.x.click(area[0] + page[0] - 8, area[1] + (page[1] + page[3]) // 2)
        self.x.key("ctrl+End", "Return")
        self.x.type(MORE)
        self.x.key("ctrl+s")
        again = self.document_record(project, "the document saved with a second line",
                                     lambda r: int(r["Size"]) > int(saved["Size"]))

        # File -> Close ("C"): the tab goes; were the document locked for
        # the editor, the user is asked whether to keep the lock: No. (The
        # walk's project is a personal one, whose documents are not locked.)
        self.mark()
        self.pop_menu(["alt+f"], "the editor's File menu")
        self.shot("document-file-menu")
        self.x.key("c")
        question = f"Message box: Keep resource '{DOCUMENT}' locked"
        wait_for("the tab to close or the lock question",
                 lambda: question in self.log()[self.log_mark:] or "[edit]" not in self.main_caption(), 30)
        kept = None
        if question in self.log()[self.log_mark:]:
            kept = self.answer_box(question[len("Message box: "):], key="n")
        wait_for("the document's tab to close", lambda: "[edit]" not in self.main_caption(), 30)
        if self.program.poll() is not None:
            raise WalkFailure(f"the program ended ({self.program.returncode}) as the document closed")

        def browser_bar():
            try:
                return pictures.corner_enabled(self.x.grab(self.main), "Favorites")
            except WalkFailure:  # the editor's bar is still there
                return False
        wait_for("the window's own menu bar back", browser_bar, 30, 0.3)
        self.wait_drawn(area, "the window after the document closed")
        self.shot("document-closed", self.main)
        return (f"{DOCUMENT!r} stored as {record['FileName']!r}, saved from {record['Size']} to {saved['Size']}, "
                f"then {again['Size']} bytes; page at {page}, {inked} pixels typed; asked {kept!r}")

    def document_record(self, project, what, condition):
        """The server's record of the project document once `condition`
        holds for its fields (a dict of cvclient's RECORD line)."""
        script = self.logged_on_script(project, [f"ResourceEnum 7 {project} 0 0 0 0", f"wait {CHANNEL_RESOURCES}",
                                                 # the list follows the channel's first message
                                                 f"wait {CHANNEL_RESOURCES}"])
        self.client_output = ""

        def found():
            self.client_output = self.client(script)
            # The server lists every revision of a resource: the latest counts.
            latest = None
            for line in re.findall(r"RECORD resource [^\n]*", self.client_output):
                fields = dict(re.findall(r'(\w+)=("[^"]*"|\S+)', line))
                fields = {name: value.strip('"') for name, value in fields.items()}
                if fields.get("Description") == DOCUMENT and (
                        latest is None or int(fields["Revision"]) >= int(latest["Revision"])):
                    latest = fields
            return latest if latest and condition(latest) else None
        try:
            return wait_for(what, found, 120, 1.0)
        except WalkFailure as e:
            raise WalkFailure(f"{e}; cvclient said: {self.client_output[-1500:]}") from None
