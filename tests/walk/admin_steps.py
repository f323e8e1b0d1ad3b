"""The walk's step through the administration window: Tools ->
"A&dministration..." shows "Administration Module" on its Users/Workgroups
page; a click into the workgroups list, the menu key and "&Add..." give the
"New Workgroup" dialog, whose name is typed and OK pressed with Return; the
server is asked (the trace's GroupsUpdate) and the list shows the new row;
Escape closes the window. A part of the Walk class (user_walk.py): it uses
the walk's display, menus, trace log and shots."""
import pictures
from menus import TOOLS_MENU_ROWS
from xsession import WalkFailure, wait_for

ADMINISTRATION = r"^Administration Module$"
NEW_WORKGROUP = r"^New Workgroup$"
# "A&dministration..." is the Tools menu's first row.
ADMINISTRATION_ROW = 0
WORKGROUP = "Walk Optics"


class AdminSteps:
    def administration(self):
        """(d16) Tools -> "A&dministration...", a workgroup added on its
        Users/Workgroups page, then Escape."""
        self.x.wait_active(self.main)
        known = set(self.x.windows(ADMINISTRATION))
        menu = self.pop_menu(["alt+t"], "the Tools menu")
        self.shot("tools-menu-administration")
        self.click_menu_row(menu, ADMINISTRATION_ROW, TOOLS_MENU_ROWS, "the Tools menu")
        window = self.new_window(ADMINISTRATION, known, 60)
        users_page = self.drawn_window(window, "the administration window", "administration-users")
        if not pictures.ink_rows(users_page):
            raise WalkFailure("the administration window shows no text")

        # The workgroups list fills the lower half of the page above its tip
        # box: a click there, then the menu key opens its menu.
        x, y, width, height = self.x.geometry(window)
        groups = (x + 20, y + int(height * 0.45), x + width - 20, y + int(height * 0.70))
        self.x.click(groups[0] + 60, groups[1] + 30)
        known_dialogs = set(self.x.windows(NEW_WORKGROUP))
        windows = self.x.visible()
        self.x.key("Menu")
        self.drawn_popup(windows, "the workgroups menu")
        self.shot("administration-workgroups-menu")
        self.x.key("a")
        dialog = self.new_window(NEW_WORKGROUP, known_dialogs, 60)
        self.drawn_window(dialog, "the New Workgroup dialog", "administration-new-workgroup")
        since = len(self.log())
        before = self.x.grab().crop(groups)
        self.x.type(WORKGROUP)
        self.x.key("Return")
        self.x.wait_no_window(NEW_WORKGROUP, 30)
        self.wait_log("GroupsUpdate(", 30, since)
        # The server's news brings the row: the list is drawn anew.
        wait_for("the new workgroup's row drawn", lambda: pictures.changed_box(before, self.x.grab().crop(groups)), 30,
                 0.3)
        added = self.shot("administration-workgroup-added", window)
        pictures.assert_not_blank(added, "the administration window with the new workgroup")

        self.x.key("Escape")
        self.x.wait_no_window(ADMINISTRATION, 30)
        return f"workgroup {WORKGROUP!r} sent and listed"
