"""The walk's steps where one window hands an item to another: the
Roamrecorder copies the bookmark of step c to another project through the
program's copy/move dialog; the page saved as a project resource opens from
the Project Manager in a tab of the main window. A part of the Walk class
(user_walk.py): it uses the walk's display, trace log, cvclient and shots."""
import re

import pictures
from download_steps import CHANNEL_RESOURCES
from xsession import WalkFailure, settled, wait_for

ROAMRECORDER = "^Project Roamrecorder$"
TRANSFER_DIALOG = "^Copy or Move bookmark$"
# The Roamrecorder's menu on a bookmark: Open, Open in New Window, Send to
# New Window, Transfer to Project..., Add to Tour..., Delete..., Save URL as
# Project Resource..., Copy Link, Find..., Text Size, Hide Status, Close on
# Double-Click, Properties...
BOOKMARK_MENU_ROWS = 13
TRANSFER_ROW = 3
# The category the copy goes into in the other project, typed.
COPY_CATEGORY = "Walk Copies"
MANAGER = "^Project Manager$"
RESOURCE_DIALOG = "^Resource Properties$"
# "Save Page as Project Resource..." is the Project menu's eleventh row
# (Login..., New..., Project Wizard..., Project Manager..., Project
# Properties..., the four Add items, Block this URL...).
SAVE_RESOURCE_ROW = 10
RESOURCE_CATEGORY = "Walk Saved Pages"
# What the trace says as the fetched copy opens in a tab of its own: a
# document tab for a page saved as HTML, a browser tab for one saved as a
# web archive (the resource dialog's default); and as a tab closes.
VIEWED_DOCUMENT = "THtmlViewerFrame.EditDocPage(filename="
VIEWED_PAGE = "THtmlViewerFrame.GoUrl(aUrl=file://"
TAB_CLOSED = "THtmlViewerFrame.CloseWindow2(tab="


class HandOverSteps:
    def roamrecorder_transfer(self):
        """(d5b) The Roamrecorder's Contents: the bookmark's category
        unfolded, a right click on the bookmark, "Transfer to Project...":
        the program's copy/move dialog for it; the user picks Walk Lasers
        (step d3) in its projects' list, types a new category, ticks Copy
        and presses Return. The server holds the bookmark in both projects,
        the copy under the category typed; Escape closes the window."""
        window, before, _ = self.open_roamrecorder()
        wx, wy, _, _ = self.x.geometry(window)
        area = self.window_area(window)
        # The bookmark's category (Walk Patents, step d5) is the Contents'
        # first row: clicked and unfolded with Right, the bookmark shows
        # right under it.
        bands = pictures.ink_rows(before)
        if len(bands) < 2:
            raise WalkFailure(f"the history window shows no row under its tabs: text bands {bands}")
        top, bottom = bands[1]
        left, _, right, _ = pictures.ink_box(before.crop((0, top, before.width, bottom + 1)))
        self.x.click(wx + (left + right) // 2, wy + (top + bottom) // 2)
        selected = self.wait_drawn(area, "the history window with the category selected")
        self.x.key("Right")
        wait_for("the bookmark's row to appear",
                 lambda: pictures.changed_box(selected, self.x.grab(window), bottom + 1), 30, 0.2)
        self.wait_drawn(area, "the unfolded category")
        unfolded = self.shot("roamrecorder-unfolded", window)
        below = [band for band in pictures.ink_rows(unfolded) if band[0] > bottom]
        if not below or below[0][0] - bottom > 12:
            raise WalkFailure("no line of text (the bookmark) right under the unfolded category")
        top, bottom = below[0]
        left, _, right, _ = pictures.ink_box(unfolded.crop((0, top, unfolded.width, bottom + 1)))
        x, y = wx + (left + right) // 2, wy + (top + bottom) // 2
        self.x.click(x, y)
        self.wait_drawn(area, "the bookmark selected")
        windows = self.x.visible()
        self.x.click(x, y, button=3)
        menu = self.drawn_popup(windows, "the bookmark's menu")
        self.shot("roamrecorder-bookmark-menu")
        known = set(self.x.windows(TRANSFER_DIALOG))
        self.click_menu_row(menu, TRANSFER_ROW, BOOKMARK_MENU_ROWS, "the bookmark's menu")
        dialog = self.new_window(TRANSFER_DIALOG, known, 60)
        dialog_area = self.window_area(dialog)
        self.drawn_window(dialog, "the copy/move dialog", "transfer-dialog")
        # The category box has the focus; above it the projects' box, whose
        # list shows the folders greyed and the projects under them: the
        # bookmark's project is marked; the arrow key goes on past the
        # folder "Work", its "Sample Projects" and the project "Sample" to
        # Walk Lasers.
        self.x.key("shift+Tab")
        windows = self.x.visible()
        self.x.key("alt+Down")
        projects = self.drawn_popup(windows, "the projects' list")
        self.shot("transfer-projects")
        self.menu_keys(projects, "Down", "Down", "Down", "Down")
        self.shot("transfer-lasers-marked")
        self.x.key("Return")
        wait_for("the projects' list to close", lambda: not (self.x.visible() - windows), 30, 0.2)
        self.wait_drawn(dialog_area, "the project chosen")
        # The category typed, then Copy (the next control) ticked.
        self.x.key("Tab", "ctrl+a")
        self.x.type(COPY_CATEGORY)
        self.x.key("Tab", "space")
        self.wait_drawn(dialog_area, "the copy chosen")
        self.shot("transfer-filled", dialog)
        self.x.key("Return")
        self.x.wait_no_window(TRANSFER_DIALOG, 30)
        url = self.url(self.page2)
        category = self.server_category(self.lasers_project, COPY_CATEGORY)
        copied = self.server_bookmark(self.lasers_project, url)
        if f"CategoryId={category}" not in copied:
            raise WalkFailure(f"the copy is not in {COPY_CATEGORY!r} (id {category}) at the server: {copied}")
        kept = self.server_bookmark(self.bookmark_project, url)
        self.x.key("Escape")
        self.x.wait_no_window(ROAMRECORDER, 30)
        return f"copied to Walk Lasers: {copied!r}; kept: {kept[:60]!r}"

    def manager_opens_resource(self):
        """(d15b) Project -> "Save Page as Project Resource...": the
        resource dialog for the current page; Return asks for a category,
        which the user types, and Return saves the page as a resource of
        the open project. Ctrl+O: the Project Manager; in its list of the
        open project's items (lower right) the user clicks the first row,
        types the start of the page's title, which marks the resource's
        row, and double-clicks it: the resource is fetched and shown in a
        tab of its own. Close hides the manager, Ctrl+F4 closes the tab."""
        self.x.wait_active(self.main)
        title = self.main_caption().rsplit(" - ", 1)[0]
        dialog = self.project_menu_window(SAVE_RESOURCE_ROW, RESOURCE_DIALOG, "project-menu-save-resource")
        self.drawn_window(dialog, "the resource dialog", "resource-dialog")
        self.mark()
        self.x.key("Return")
        self.answer_box("Choose an existing category")
        self.x.wait_active(dialog)
        self.x.key("ctrl+a")
        self.x.type(RESOURCE_CATEGORY)
        self.drawn_window(dialog, "the category typed", "resource-dialog-filled")
        self.x.key("Return")
        self.x.wait_no_window(RESOURCE_DIALOG, 60)
        # The page goes up in the background: once the server holds it, the
        # manager's list has its row from the start (a row arriving later
        # would move the rows under the user's double click).
        project = int(re.findall(r"SetProject\(aProjectId=(\d+)\)", self.log())[-1])
        script = self.logged_on_script(project, [f"ResourceEnum 7 {project} 0 0 0 0", f"wait {CHANNEL_RESOURCES}",
                                                 f"wait {CHANNEL_RESOURCES}"])
        self.server_lines(f"the page {title!r} at the server", script, rf"RECORD resource [^\n]*{re.escape(title)}")

        self.x.wait_active(self.main)
        self.x.key("ctrl+o")
        window = self.x.wait_window(MANAGER, 60)
        shown = self.drawn_window(window, "the Project Manager", "manager-open-project")
        wx, wy, ww, wh = self.x.geometry(window)
        # The list sits right of the lower tree, under "Open Project:" and
        # its column headers; its first row is a category's.
        box = (ww * 36 // 100, wh * 56 // 100, ww - 12, wh - 45)
        bands = pictures.ink_rows(shown.crop(box))
        if len(bands) < 3:
            raise WalkFailure(f"the open project's list shows no rows under its header: text bands {bands}")
        top, first_bottom = bands[1]
        self.x.click(wx + box[0] + 60, wy + box[1] + (top + first_bottom) // 2)
        self.wait_drawn(self.window_area(window), "the first row selected")
        self.x.type(title[:6])

        def marked_row():
            image = self.x.grab(window)
            rows = pictures.colour_rows(image.crop(box), pictures.HIGHLIGHT, 80)
            return image, rows[0] if rows and rows[0][1] > first_bottom else None
        # The same row marked in two looks running: the list has settled.
        image, (_, top, _, bottom) = settled(f"the row of {title!r} marked", marked_row,
                                             accept=lambda look: look[1] is not None,
                                             same=lambda a, b: a[1] == b[1], interval=0.3)
        self.shot("manager-resource-marked", image=image)
        since = len(self.log())
        self.x.double_click(wx + box[0] + 60, wy + box[1] + (top + bottom) // 2)
        viewed = wait_for("the fetched copy opened in a tab", lambda: self.viewed_copy(since), 60)
        if viewed.startswith(VIEWED_DOCUMENT) and "readonly=True" not in viewed:
            raise WalkFailure(f"the resource did not open for viewing: {viewed!r}")
        if self.x.windows(MANAGER):
            self.x.wait_active(window)
            self.close_project_manager(window, self.x.grab(window))
        self.x.wait_active(self.main)
        main_area = self.window_area(self.main)
        self.wait_drawn(main_area, "the resource's tab")
        shown = self.shot("manager-resource-tab", self.main)
        pictures.assert_not_blank(shown, "the resource's tab")
        since = len(self.log())
        self.x.key("ctrl+F4")
        self.wait_log(TAB_CLOSED, 30, since)
        self.wait_drawn(main_area, "the window after the tab closed")
        copy = viewed.split("(", 1)[1].split("=", 1)[1].split(",")[0]
        return f"{title!r} saved under {RESOURCE_CATEGORY!r}; the manager's double click viewed {copy!r}"

    def viewed_copy(self, since):
        """The trace line of a fetched copy opening since `since`: in a
        document tab, or, for a local web archive, in a browser tab."""
        log = self.log()
        for line in log[since:].split("\r\n"):
            for text in (VIEWED_DOCUMENT, VIEWED_PAGE):
                at = line.find(text)
                if at >= 0 and (text == VIEWED_DOCUMENT or ".mht," in line):
                    return line[at:]
        return None
