"""The walk's step through a session's second life: the collaboration window
with a topic named in its All Users forum and a text pasted into a QuickShare
slot, the Project Manager, the history window and the project document with
a typed line, all open; Exit is asked for and Cancel at the save question
keeps the program and the text; Ctrl+S saves it. Then Project -> "Login..."
connects to the same server under another name (localhost: a real
disconnect) and logs on again; each window is used again: the forum lists
the earlier topic and a new one is named, QuickShare shows the pasted text,
the history window lists the visits, and the Project Manager opens a project
while the collaboration window stays open. A part of the Walk class
(user_walk.py): it uses the walk's display, menus, trace log and shots."""
import re

import pictures
from document_steps import dark_pixels, white_page
from menus import TOOLS_MENU_ROWS, view_menu_ups
from xsession import WalkFailure, wait_for

COLLABORATION = r" - Project Collaboration - "
# "Col&laboration..." in the Tools menu: after Administration and Alarm Settings.
COLLABORATION_ROW = 2
# The collaboration window's tabs: Chat, Noticeboard, QuickShare, Forum.
QUICKSHARE_TAB, FORUM_TAB = 2, 3
# The forum's "Create a new topic folder" button shows this project image.
NEW_TOPIC_IMAGE = 16
FIRST_TOPIC, SECOND_TOPIC = "Walk topic before", "Walk topic after"
TYPED = "Kept through Cancel"


class SessionSteps:
    def second_session_life(self):
        """(e2) The windows of a session open with something in them,
        Cancel at Exit's save question, then a real disconnect and a new
        logon, and the same windows used again."""
        self.x.wait_active(self.main)
        project = int(re.findall(r"SetProject\(aProjectId=(\d+)\)", self.log())[-1])
        self.copy_text_in_address_box("Walk shared text")
        collab = self.open_collaboration()
        forum = self.collaboration_tab(collab, FORUM_TAB, "session-forum")
        self.name_topic(collab, forum, FIRST_TOPIC)
        shared = self.paste_into_quickshare(collab)
        manager = self.show_projects_window()
        self.show_history_window()
        self.x.xdo("windowactivate", "--sync", self.main, check=False)
        page, area = self.type_into_project_document(project)
        kept = self.cancel_exit_at_save_question(page, area)
        # Ctrl+S saves the line; File -> Close ends the document's tab.
        record = self.document_record(project, "the project document at the server", lambda r: True)
        self.x.click(area[0] + (page[0] + page[2]) // 2, area[1] + page[3] - 10)
        self.x.key("ctrl+s")
        self.document_record(project, "the document saved after Cancel",
                             lambda r: (r["Size"], r["Revision"]) != (record["Size"], record["Revision"]))
        self.close_document()

        address = self.log_on_under_another_name()
        # The log-off put the collaboration window away and freed the
        # Project Manager; the windows are opened again and used.
        collab = self.open_collaboration()
        self.collaboration_tab(collab, FORUM_TAB, "session-forum-again")
        # The forum's list comes from the server again.
        topics = wait_for("the earlier topic listed in the All Users forum",
                          lambda: self.forum_topics(self.x.grab(collab)), 30, 0.5)
        self.shot("session-forum-listed", collab)
        self.name_topic(collab, self.x.grab(collab), SECOND_TOPIC)
        self.collaboration_tab(collab, QUICKSHARE_TAB, "session-quickshare-again")
        wait_for("the pasted text in its QuickShare slot again", lambda: self.slot_filled(collab), 30, 0.5)
        self.shot("session-quickshare-listed", collab)
        visits = self.show_history_window()
        opened = self.open_project_from_manager(collab)
        return (f"{shared}; {kept}; logged on again at {address}; the forum lists {topics} topic(s) and "
                f"took {SECOND_TOPIC!r}; the history window shows {visits} rows; {opened}")

    # ---- the collaboration window ------------------------------------------------------------

    def open_collaboration(self):
        """Tools -> "Col&laboration...": the window in front."""
        self.x.xdo("windowactivate", "--sync", self.main, check=False)
        self.x.wait_active(self.main)
        menu = self.pop_menu(["alt+t"], "the Tools menu")
        self.click_menu_row(menu, COLLABORATION_ROW, TOOLS_MENU_ROWS, "the Tools menu")
        window = wait_for("the collaboration window in front",
                          lambda: next((w for w in self.x.windows(COLLABORATION) if self.x.active() == w), None), 60)
        self.drawn_window(window, "the collaboration window", "session-collaboration")
        return window

    def close_collaboration(self, window):
        """Escape in the window puts it away."""
        self.x.xdo("windowactivate", "--sync", window, check=False)
        self.x.wait_active(window)
        self.x.key("Escape")
        wait_for("the collaboration window put away", lambda: self.x.active() != window, 30)

    @staticmethod
    def tab_row(image):
        """The tab row's captions (left, right) in a capture of the window:
        the first line of text at the window's top."""
        bands = pictures.ink_rows(image.crop((0, 0, image.width, 60)))
        if not bands:
            raise WalkFailure("the collaboration window shows no tab row")
        top, bottom = bands[0]
        return top, bottom, pictures.ink_columns(image.crop((0, top, image.width, bottom + 1)))

    def collaboration_tab(self, window, index, name):
        """A click on the tab's caption: the page under the tabs, drawn."""
        image = self.grab_settled(window, "the collaboration window")
        top, bottom, captions = self.tab_row(image)
        if len(captions) != 4:
            raise WalkFailure(f"the tab row shows {len(captions)} captions: {captions}")
        x, y, _, _ = self.x.geometry(window)
        left, right = captions[index]
        self.x.click(x + (left + right) // 2, y + (top + bottom) // 2)
        wait_for(f"the page of tab {index} drawn",
                 lambda: pictures.changed_box(image, self.x.grab(window), bottom + 4), 30, 0.3)
        self.wait_drawn(self.window_area(window), "the page")
        return self.shot(name, window)

    def name_topic(self, window, page, title):
        """The forum's new-topic button, the title typed into the new node,
        Return: the client sends the topic (the trace's ForumPostUpdate)."""
        button = pictures.find_icon(page, pictures.project_icon(NEW_TOPIC_IMAGE))
        if not button:
            raise WalkFailure("the forum shows no new-topic button")
        since = len(self.log())
        x, y, _, _ = self.x.geometry(window)
        cx, cy = pictures.centre(button)
        self.x.click(x + cx, y + cy)
        self.wait_drawn(self.window_area(window), "the new topic's editor")
        self.x.key("ctrl+a")
        self.x.type(title)
        self.x.key("Return")
        self.wait_log("TBrowserClient.ForumPostUpdate(", 30, since)
        self.wait_drawn(self.window_area(window), "the forum with the topic")
        return self.shot("session-topic-" + re.sub(r"[^a-z]+", "-", title.lower()).strip("-"), window)

    @staticmethod
    def forum_topics(page):
        """The lines of text in the topic tree: in the page's left part, those
        under the tab row and the "Project Topics" label."""
        rows = pictures.ink_rows(page.crop((0, 0, page.width * 2 // 5, page.height - 40)))
        return max(0, len(rows) - 2)

    def copy_text_in_address_box(self, text):
        """The text typed into the address box, selected and copied (Ctrl+C);
        Escape leaves the box."""
        image = self.grab_settled(self.main, "the main window")
        x, y = pictures.address_box(image)
        mx, my, _, _ = self.x.geometry(self.main)
        self.x.click(mx + x, my + y)
        self.x.key("ctrl+a")
        self.x.type(text)
        self.x.key("ctrl+a", "ctrl+c", "Escape")

    @staticmethod
    def slot_rows(page):
        """The lines of text in the left column of slots of a capture of the
        QuickShare page (below the tabs, above the room buttons); the last
        three are the first slot's links, the second slot's text and links."""
        rows = []
        # A link's underline, a pixel or two under its text, belongs to it.
        for top, bottom in pictures.ink_rows(page.crop((0, 40, page.width // 4, page.height - 30))):
            if rows and top - rows[-1][1] <= 3:
                rows[-1] = (rows[-1][0], bottom)
            else:
                rows.append((top, bottom))
        if len(rows) < 4:
            raise WalkFailure(f"the QuickShare page shows {len(rows)} lines in its first column: {rows}")
        return [(top + 40, bottom + 40) for top, bottom in rows]

    def slot_filled(self, window):
        """The first slot shows something else than the second (under it),
        which stays empty. False while the page is not drawn whole (a
        dialog just closed over it leaves its pixels there until the page
        paints again)."""
        page = self.x.grab(window)
        try:
            rows = self.slot_rows(page)
        except WalkFailure:
            return False
        first_links, second_links = rows[-3], rows[-1]
        pitch = second_links[0] - first_links[0]
        width = page.width // 4
        second = page.crop((0, first_links[1] + 4, width, second_links[0] - 2))
        first = page.crop((0, first_links[1] + 4 - pitch, width, second_links[0] - 2 - pitch))
        return pictures.changed_box(first, second) is not None

    def paste_into_quickshare(self, window):
        """The first slot's "Paste" link: the properties dialog's OK stores the
        copied text; the slot shows it."""
        page = self.collaboration_tab(window, QUICKSHARE_TAB, "session-quickshare")
        links = self.slot_rows(page)[-3]
        words = pictures.ink_columns(page.crop((0, links[0], page.width // 4, links[1] + 1)), gap=6)
        if not words:
            raise WalkFailure("the first slot shows no links")
        x, y, _, _ = self.x.geometry(window)
        self.x.click(x + (words[0][0] + words[0][1]) // 2, y + (links[0] + links[1]) // 2)
        dialog = self.x.wait_window("^QuickShare File Properties$", 60)
        self.drawn_window(dialog, "the QuickShare properties", "session-quickshare-properties")
        self.x.key("Return")
        self.x.wait_no_window("^QuickShare File Properties$", 30)
        wait_for("the slot filled", lambda: self.slot_filled(window), 60, 0.5)
        self.wait_drawn(self.window_area(window), "the filled slot")
        self.shot("session-quickshare-filled", window)
        return "a text pasted into QuickShare"

    # ---- the Project Manager and the history window -------------------------------------------

    def show_projects_window(self):
        self.x.xdo("windowactivate", "--sync", self.main, check=False)
        self.x.wait_active(self.main)
        self.x.key("ctrl+o")
        window = self.x.wait_window("^Project Manager$", 60)
        self.drawn_window(window, "the Project Manager", "session-projects")
        return window

    def show_history_window(self):
        """The Roamrecorder button: the history window, its "Nav. History"
        tab clicked; the visits it lists (lines of text in its list)."""
        self.x.xdo("windowactivate", "--sync", self.main, check=False)
        self.x.wait_active(self.main)
        # Found once the main window is in front of the others (and, after a
        # logon, its project commands are enabled).
        icon = pictures.project_icon(pictures.ROAMRECORDER_IMAGE)
        button = wait_for("the Roamrecorder button in sight",
                          lambda: pictures.find_icon(self.x.grab(self.main), icon), 30, 0.5)
        mx, my, _, _ = self.x.geometry(self.main)
        x, y = pictures.centre(button)
        self.x.click(mx + x, my + y)
        window = self.x.wait_window("^Project Roamrecorder$", 60)
        shown = self.drawn_window(window, "the history window", "session-history")
        # The tab row's captions, words closer than 8 pixels joined:
        # "Contents", its arrow, "Nav. History", "Nav. Trail", ...
        top, bottom = pictures.ink_rows(shown)[0]
        captions = pictures.ink_columns(shown.crop((0, top, shown.width, bottom + 1)), gap=8)
        if len(captions) < 4:
            raise WalkFailure(f"the history window's tab row shows {captions}")
        left, right = captions[2]
        wx, wy, _, wh = self.x.geometry(window)
        self.x.click(wx + (left + right) // 2, wy + (top + bottom) // 2)

        # The tab shown is drawn lighter than the others (the window may
        # come back on that tab already).
        def face(image, caption):
            return sum(pictures.ground(image.crop((caption[0], top, caption[1] + 1, bottom + 1))))

        def history_tab_shown():
            image = self.x.grab(window)
            return face(image, captions[2]) > face(image, captions[0])
        wait_for("the Nav. History tab shown", history_tab_shown, 30, 0.3)
        self.wait_drawn(self.window_area(window), "the visits")
        visits = self.shot("session-history-visits", window)
        # The list: under the tab row, above the URL and keyword fields.
        rows = len(pictures.ink_rows(visits.crop((0, bottom + 4, visits.width, wh * 3 // 4))))
        if rows < 1:
            raise WalkFailure("the history window lists no visit")
        return rows

    def open_project_from_manager(self, collab):
        """Ctrl+O, a project's node double-clicked: the project opens while
        the Project Manager and the collaboration window stay open."""
        window = self.show_projects_window()
        image = self.grab_settled(window, "the Project Manager")
        wx, wy, ww, wh = self.x.geometry(window)
        area = self.window_area(window)
        tree = image.crop((0, 0, min(ww, 260), wh))
        node = pictures.find_icon(tree, pictures.project_icon(pictures.PROJECT_NODE_IMAGE))
        for _ in range(6):
            if node:
                break
            bands = pictures.ink_rows(tree)
            if not bands:
                raise WalkFailure("the Project Manager's tree shows no node")
            top, bottom = bands[0]
            left, _, right, _ = pictures.ink_box(tree.crop((0, top, tree.width, bottom + 1)))
            self.x.click(wx + (left + right) // 2, wy + (top + bottom) // 2)
            self.x.key("Home", "KP_Multiply")
            tree = self.wait_drawn(area, "the unfolded tree").crop((0, 0, min(ww, 260), wh))
            node = pictures.find_icon(tree, pictures.project_icon(pictures.PROJECT_NODE_IMAGE))
        if not node:
            raise WalkFailure("the Project Manager's tree shows no project node")
        current = int(re.findall(r"SetProject\(aProjectId=(\d+)\)", self.log())[-1])
        since = len(self.log())
        x, y = wx + node[2] + 24, wy + (node[1] + node[3]) // 2
        self.x.xdo("mousemove", "--sync", x, y, "click", "--repeat", "2", "--delay", "80", "1")
        opened = wait_for("a project to open from the Project Manager",
                          lambda: [int(p) for p in re.findall(r"SetProject\(aProjectId=(\d+)\)", self.log()[since:])
                                   if int(p) not in (0, current)], 60)
        self.wait_log("TBrowserForm.SetProject\r\n", 30, since)
        self.shot("session-switched")
        # Asked a few times: a search of the windows while the switch
        # destroys others (the tabs' pages) can come back short; nothing
        # shows a closed window again.
        def still_open(pattern, window=None):
            try:
                wait_for(f"a window /{pattern}/ still open",
                         lambda: (window in self.x.windows(pattern)) if window else self.x.windows(pattern), 10, 0.5)
                return True
            except WalkFailure:
                return False
        if not still_open("^Project Manager$"):
            raise WalkFailure("the project switch closed the Project Manager")
        if not still_open(COLLABORATION, collab):
            raise WalkFailure("the project switch closed the collaboration window")
        # The windows are put away: the Project Manager with Escape, the
        # collaboration window with its Close; the main window takes the keys
        # again, a click on its page. The opened project is the user's last.
        self.x.key("Escape")
        self.x.wait_no_window("^Project Manager$", 30)
        self.close_collaboration(collab)
        self.x.xdo("windowactivate", "--sync", self.main, check=False)
        self.x.wait_active(self.main)
        mx, my, mw, mh = self.x.geometry(self.main)
        self.x.click(mx + mw // 2, my + mh * 2 // 3)
        self.last_project = re.findall(r"opening project (.+?)\r\n", self.log()[since:])[-1]
        return f"project {opened[-1]} opened from the Project Manager, which stayed open with the collaboration window"

    # ---- the document, Exit and its Cancel ----------------------------------------------------

    def type_into_project_document(self, project):
        """View -> "Project Page" (created when the project has none): a line
        typed at the end of the document. The page's rectangle and the
        window's area."""
        self.x.wait_active(self.main)
        self.mark()
        self.pop_menu(["alt+v"], "the View menu")
        for key in view_menu_ups("Project Page"):
            self.x.key(key)
        self.x.key("Return")
        # A project without a document asks to create one (it opens in the
        # editor); one with a document shows it in a viewer tab, and Edit ->
        # "&Document Editor" edits it.
        shown = wait_for("the document or the question to create it",
                         lambda: "[edit]" in self.main_caption() or "Message box: Project '" in self.log()[self.log_mark:]
                         or self.main_caption().startswith("Project Document - "), 60)
        if "Message box: Project '" in self.log()[self.log_mark:] and "[edit]" not in self.main_caption():
            self.answer_box("Project '")
        elif shown and "[edit]" not in self.main_caption():
            self.pop_menu(["alt+e"], "the Edit menu")
            self.x.key("d")
        self.wait_caption(r"\[edit\] - ", 60)
        area = self.window_area(self.main)
        editor = self.wait_drawn(area, "the document editor")
        page = white_page(editor)
        if not page:
            raise WalkFailure("the editor shows no white page")
        self.x.click(area[0] + (page[0] + page[2]) // 2, area[1] + (page[1] + page[3]) // 2)
        self.x.key("ctrl+End", "Return")
        self.x.type(TYPED)
        wait_for("the typed line on the page",
                 lambda: pictures.changed_box(editor.crop(page), self.x.grab(self.main).crop(page)), 30, 0.3)
        self.wait_drawn(area, "the page with the typed line")
        self.shot("session-document-typed", self.main)
        return page, area

    def cancel_exit_at_save_question(self, page, area):
        """Alt+F4 on the main window: the questions before the document's are
        answered as to close (No to the mail settings), Cancel (Escape) at
        'Save ... back to project resources?': the program stays, the line
        still on the page."""
        before = dark_pixels(self.x.grab(self.main).crop(page))
        self.x.xdo("windowactivate", "--sync", self.main, check=False)
        self.mark()
        self.x.key("alt+F4")
        told = []
        while not told or not told[-1].startswith("Save "):
            at = self.wait_log("Message box: ", 60, self.log_mark)
            text = self.log()[at:].split("\r\n", 1)[0][len("Message box: "):]
            key = "Escape" if "edit settings?" in text or text.startswith("Save ") else "Return"
            told.append(self.answer_box(text[:40], key=key))
        if self.program.poll() is not None:
            raise WalkFailure(f"the program ended after Cancel at {told[-1]!r}")
        self.wait_drawn(area, "the window after Cancel")
        after = self.shot("session-exit-cancelled", self.main)
        if "[edit]" not in self.main_caption():
            raise WalkFailure(f"after Cancel the caption is {self.main_caption()!r}")
        # The same ink on the page (the caret may blink).
        if abs(dark_pixels(after.crop(page)) - before) > 60:
            raise WalkFailure("after Cancel the page shows something else than the typed line")
        self.wait_log("Logon state 6", 5, 0)
        return f"Exit asked {told} and Cancel kept the program and the typed line"

    def close_document(self):
        """File -> Close (No, should the lock be kept): the editor goes; the
        tab, opened to view the document before it was edited, shows it
        read-only again with the window's own menu bar."""
        self.mark()
        self.pop_menu(["alt+f"], "the editor's File menu")
        self.x.key("c")
        question = "Message box: Keep resource 'Project Document' locked"
        wait_for("the tab to close or the lock question",
                 lambda: question in self.log()[self.log_mark:] or "[edit]" not in self.main_caption(), 30)
        if question in self.log()[self.log_mark:]:
            self.answer_box(question[len("Message box: "):], key="n")
        wait_for("the document's tab to close", lambda: "[edit]" not in self.main_caption(), 30)

        def browser_bar():
            try:
                return pictures.corner_enabled(self.x.grab(self.main), "Favorites")
            except WalkFailure:
                return False
        wait_for("the window's own menu bar back", browser_bar, 30, 0.3)

    # ---- the logon under another name --------------------------------------------------------

    def log_on_under_another_name(self):
        """Project -> "Login...": "Connect to another project database" with
        this server named localhost:PORT, the user's password, OK: the
        connection goes and comes back, the user logs on, the last project
        opens."""
        self.x.xdo("windowactivate", "--sync", self.main, check=False)
        self.x.wait_active(self.main)
        self.pop_menu(["alt+p"], "the Project menu")
        self.x.key("Return")  # "Login..." is the menu's first item
        dialog = self.x.wait_window(f"^Login to {self.product()}$", 60)
        image = self.drawn_window(dialog, "the logon dialog", "session-logon")
        dx, dy, _, _ = self.x.geometry(dialog)
        # The second line of text: "Connect to another project database".
        rows = pictures.ink_rows(image)
        if len(rows) < 2:
            raise WalkFailure(f"the logon dialog shows {len(rows)} lines of text")
        top, bottom = rows[1]
        left, _, right, _ = pictures.ink_box(image.crop((0, top, image.width, bottom + 1)))
        # The password's box is the empty white one; the user name's row is
        # the line of text above its row, and the server's row (its label
        # grey, its box an editable list, grey while this computer's
        # database is chosen) as far above that again. The server's box
        # starts where the password's does.
        fields = pictures.white_fields(image)
        if not fields:
            raise WalkFailure("the logon dialog shows no empty password box")
        password = fields[-1]
        above = [row for row in rows if row[1] < password[1]]
        if len(above) < 3:
            raise WalkFailure(f"the logon dialog shows no user name above the password: rows {rows}")
        user = above[-1]
        pitch = (password[1] + password[3]) // 2 - (user[0] + user[1]) // 2
        server = (password[0], user[0] - pitch - 3, image.width - 12, user[1] - pitch + 3)
        def server_box_enabled():
            # The click is repeated until the server's box turns white (a
            # dialog just mapped may not take the first one).
            box = self.x.grab(dialog).crop((server[0] + 4, server[1] + 4, server[2] - 24, server[3] - 4))
            if pictures.colour_share(box, (255, 255, 255), 2) > 0.8:
                return True
            self.x.click(dx + left + 6, dy + (top + bottom) // 2)
            return False
        wait_for("the server's box enabled by the remote choice", server_box_enabled, 30, 1.0)
        address = f"localhost:{self.port}"
        self.x.click(dx + (server[0] + server[2]) // 2, dy + (server[1] + server[3]) // 2)
        self.x.key("ctrl+a")
        self.x.type(address)
        self.x.click(dx + (password[0] + password[2]) // 2, dy + (password[1] + password[3]) // 2)
        self.x.type(self.admin["password"])
        self.shot("session-logon-filled", dialog)
        since = len(self.log())
        self.x.key("Return")
        self.x.wait_no_window(f"^Login to {self.product()}$", 60)
        # The connection to this computer's server goes, the one to
        # localhost comes, and the user logs on there.
        self.wait_log("Logon state 10", 60, since)
        at = self.wait_log("Logon state 6\r\n", 120, since)
        self.decline_logon_wizard()
        self.wait_project_open(at)
        self.shot("session-logged-on-again", self.main)
        return address

    @staticmethod
    def product():
        return "Corvallumen Browser"
