"""The walk's step through the collaboration window: Tools ->
"Col&laboration..." shows it in front with its Chat page; a click on its
QuickShare tab shows the slots; Escape puts it away again. A part
of the Walk class (user_walk.py): it uses the walk's display, menus and
shots."""
import pictures
from menus import TOOLS_MENU_ROWS
from xsession import WalkFailure, wait_for

COLLABORATION = r" - Project Collaboration - "
# "Col&laboration..." in the Tools menu: after Administration and Alarm Settings.
COLLABORATION_ROW = 2


class CollabSteps:
    def collaboration(self):
        """(d12) The collaboration window from the Tools menu, its QuickShare
        tab, then Escape."""
        self.x.wait_active(self.main)
        menu = self.pop_menu(["alt+t"], "the Tools menu")
        self.shot("tools-menu-collaboration")
        self.click_menu_row(menu, COLLABORATION_ROW, TOOLS_MENU_ROWS, "the Tools menu")
        # The window may exist already, minimised since a visitor came.
        window = wait_for("the collaboration window in front",
                          lambda: next((w for w in self.x.windows(COLLABORATION) if self.x.active() == w), None), 60)
        chat = self.drawn_window(window, "the collaboration window", "collaboration-chat")
        if not pictures.ink_rows(chat):
            raise WalkFailure("the collaboration window shows no text")
        caption = self.x.name(window)

        # The QuickShare tab: the third of the tab row, after Chat and
        # Noticeboard; the page under the tabs changes.
        x, y, _, _ = self.x.geometry(window)
        before = self.x.grab(window)
        self.x.click(x + 265, y + 25)
        wait_for("the QuickShare page drawn", lambda: pictures.changed_box(before, self.x.grab(window), 60), 30, 0.3)
        self.shot("collaboration-quickshare", window)

        self.x.key("Escape")
        wait_for("the collaboration window put away", lambda: self.x.active() != window, 30)
        return f"window {caption!r} shown, its QuickShare tab drawn"
