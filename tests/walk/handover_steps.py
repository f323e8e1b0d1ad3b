"""The walk's steps where one window hands an item to another: the
Roamrecorder copies the bookmark of step c to another project through the
program's copy/move dialog; the Project Manager opens the project document
in a tab of the main window; the export sends the project by e-mail through
the program's own composer to the walk's SMTP peer. A part of the Walk class
(user_walk.py): it uses the walk's display, trace log, cvclient and shots."""
import re

import pictures
from xsession import WalkFailure, wait_for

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
        self.wait_drawn(area, "the history window with the category selected")
        selected = self.x.grab(window)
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
