"""The walk's step through a project document: View -> "Project Page" on a
project without one asks to create it; Yes stores the shipped template as
the project's document at the server and opens it in the editor of a tab
of its own, the editor's menus in the window's bar. The user clicks into
the page, types a line and saves with Ctrl+S: the server's record of the
document changes. File -> Close and No to keeping the lock close the tab;
the window's own bar comes back. A part of the Walk class (user_walk.py):
it uses the walk's display, trace log, cvclient and shots."""
import re

import pictures
from menus import view_menu_ups
from xsession import WalkFailure, wait_for

# The server's channel of resource records (cvclient waits for it).
CHANNEL_RESOURCES = 3
DOCUMENT = "Project Document"
# The white of the editor's page.
PAGE_WHITE = (255, 255, 255)
TYPED = "Walk notes on the lenses"


class DocumentSteps:
    def project_document(self):
        """(d13) View -> "Project Page", Yes: the project's document in the
        editor; a line typed, Ctrl+S: the server's record changes; File ->
        Close, No: the lock goes, the window's own bar is back."""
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

        # The template is stored as the project's document; the editor that
        # opens on it holds its lock.
        record = self.document_record(project, "the project document, locked for the editor",
                                      lambda r: r["LockedBy"] != "0")
        if not record["FileName"]:
            raise WalkFailure(f"the project document has no stored file: {record}")
        area = self.window_area(self.main)
        self.wait_drawn(area, "the document editor")
        editor = self.shot("document-editor", self.main)
        if not pictures.changed_box(browser.crop((0, 0, browser.width, 22)), editor.crop((0, 0, editor.width, 22))):
            raise WalkFailure("the window's menu bar did not change to the editor's menus")
        if pictures.colour_share(editor, PAGE_WHITE, 4) < 0.15:
            raise WalkFailure("the editor shows no white page")

        # The user clicks into the page, goes to its end and types a line.
        mx, my, mw, mh = self.x.geometry(self.main)
        self.x.click(mx + mw // 2, my + mh // 2)
        self.x.key("ctrl+End", "Return")
        self.x.type(TYPED)
        wait_for("the typed line on the page",
                 lambda: pictures.changed_box(editor, self.x.grab(self.main), 40), 30, 0.3)
        self.wait_drawn(area, "the page with the typed line")
        typed = self.shot("document-typed", self.main)
        changed = pictures.changed_box(editor, typed, 40)
        if not changed or changed[3] - changed[1] < 6:
            raise WalkFailure(f"typing changed no line of the page (changed {changed})")

        # Ctrl+S sends it back: the server's record shows a new content.
        self.x.key("ctrl+s")
        saved = self.document_record(project, "the saved document at the server",
                                     lambda r: (r["Size"], r["Revision"]) != (record["Size"], record["Revision"]))

        # File -> Close ("C"), No to keeping the lock: the tab goes, the lock with it.
        self.mark()
        self.pop_menu(["alt+f"], "the editor's File menu")
        self.shot("document-file-menu")
        self.x.key("c")
        kept = self.answer_box(f"Keep resource '{DOCUMENT}' locked", key="n")
        self.document_record(project, "the document's lock let go", lambda r: r["LockedBy"] == "0")

        def browser_bar():
            try:
                return pictures.corner_enabled(self.x.grab(self.main), "Favorites")
            except WalkFailure:  # the editor's bar is still there
                return False
        wait_for("the window's own menu bar back", browser_bar, 30, 0.3)
        self.wait_drawn(area, "the window after the document closed")
        self.shot("document-closed", self.main)
        return (f"{DOCUMENT!r} stored as {record['FileName']!r}, saved from {record['Size']} to {saved['Size']} "
                f"bytes (revision {saved['Revision']}); asked {kept!r}")

    def document_record(self, project, what, condition):
        """The server's record of the project document once `condition`
        holds for its fields (a dict of cvclient's RECORD line)."""
        script = self.logged_on_script(project, [f"ResourceEnum 7 {project} 0 0 0 0", f"wait {CHANNEL_RESOURCES}"])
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
