"""The walk's step through a project export: Project -> "Export Project..."
writes the open project to a file, Project -> "View Briefcase..." shows the
briefcase window. A part of the Walk class (user_walk.py): it uses the
walk's display, trace log and shots."""
import os
import re

import pictures
from menus import PROJECT_MENU_ROWS
from xsession import WalkFailure, wait_for

EXPORT_DIALOG = "^Export Project as file$"
BRIEFCASE = "^My Briefcase$"
# "Export Project..." is the Project menu's fourteenth row (Login..., New...,
# Project Wizard..., Project Manager..., Project Properties..., the four Add
# items, Block this URL..., Save Page as Project Resource..., Save As...,
# Import Project...), "View Briefcase..." the next.
EXPORT_ROW = 13
BRIEFCASE_ROW = 14


class ExchangeSteps:
    def export_project(self):
        """(d7) Project -> "Export Project...": the export dialog for the
        open project; the user types a file name into its file field and
        presses Return (OK); the success box names the project; the file is
        on disk and not empty. Then Project ->
        "View Briefcase..." shows "My Briefcase"; Escape closes it."""
        target = os.path.join(self.work, "Walk Export.KWX")
        dialog = self.project_menu_window(EXPORT_ROW, EXPORT_DIALOG, "project-menu-export")
        image = self.drawn_window(dialog, "the export dialog", "export-dialog")
        # The first white field is the file's (the password field is greyed
        # until encryption is ticked); the proposed name fills it, so only
        # the white strip above the text is whole across it.
        fields = pictures.white_fields(image, 150, 3)
        if not fields:
            raise WalkFailure("the export dialog shows no file field")
        self.click_field(dialog, fields[0])
        self.x.key("ctrl+a")
        self.x.type(target)
        self.wait_drawn(self.window_area(dialog), "the filled export dialog")
        self.shot("export-dialog-filled", dialog)
        self.mark()
        self.x.key("Return")
        told = self.answer_box("Project '", known={dialog})
        if not re.fullmatch(r"Project '.+' exported successfully", told):
            raise WalkFailure(f"the box after the export says {told!r}")
        self.x.wait_no_window(EXPORT_DIALOG, 30)
        wait_for(f"the export file {target}", lambda: os.path.isfile(target), 30)
        size = os.path.getsize(target)
        if size < 64:
            raise WalkFailure(f"the export file {target} holds {size} bytes")

        window = self.project_menu_window(BRIEFCASE_ROW, BRIEFCASE, "project-menu-briefcase")
        self.drawn_window(window, "the briefcase window", "briefcase-window")
        self.x.key("Escape")
        self.x.wait_no_window(BRIEFCASE, 30)
        return f"{told!r}; {size} bytes in {os.path.basename(target)}; the briefcase window shown"

    def project_menu_window(self, row, pattern, shot):
        """Clicks the Project menu's row in the main window: the new window
        of that caption it opens."""
        self.x.wait_active(self.main)
        known = set(self.x.windows(pattern))
        menu = self.pop_menu(["alt+p"], "the Project menu")
        self.shot(shot)
        self.click_menu_row(menu, row, PROJECT_MENU_ROWS, "the Project menu")
        return self.new_window(pattern, known, 60)
