"""The walk's step through the options dialog: Tools -> "Config&uration..."
shows "Configuration" on its User page; Ctrl+Tab twice shows the Setup page
(asserted on a capture); OK checks the pages, and for an administrator
without an outgoing mail server it refuses with "Enter an Outgoing (SMTP)
Mail Server" and puts the cursor into that field. A part of the Walk class
(user_walk.py): it uses the walk's display, menus, trace log and shots.

The step leaves the mail server empty (Escape closes the box, then the
dialog): the close step later expects the question an administrator without
a mail server is asked."""
import pictures
from menus import TOOLS_MENU_ROWS
from xsession import WalkFailure, wait_for

CONFIGURATION = r"^Configuration$"
# "Config&uration..." is the Tools menu's last row.
CONFIGURATION_ROW = TOOLS_MENU_ROWS - 1
REFUSAL = "Message box: Enter an Outgoing (SMTP) Mail Server"
# The Setup page holds two columns of settings (billing at the left, the
# project limits at the right): at least this many more rows of text reach
# into the right half than on the User page, whose fields sit at the left.
MORE_RIGHT_ROWS = 3


def right_half_rows(image):
    """The rows of text (ink bands) of which some lies in the right half."""
    half = image.width * 3 // 5
    return sum(1 for top, bottom in pictures.ink_rows(image)
               if pictures.ink_rows(image.crop((half, top, image.width, bottom + 1))))


class OptionsSteps:
    def options_dialog(self):
        """(d14) Tools -> "Config&uration...": the dialog on its User page;
        Ctrl+Tab twice: the Setup page, its billing and limits side by side;
        Return (OK): the mail server is asked for; Escape twice: nothing
        saved, the dialog gone."""
        self.x.wait_active(self.main)
        known = set(self.x.windows(CONFIGURATION))
        menu = self.pop_menu(["alt+t"], "the Tools menu")
        self.shot("tools-menu-configuration")
        self.click_menu_row(menu, CONFIGURATION_ROW, TOOLS_MENU_ROWS, "the Tools menu")
        dialog = self.new_window(CONFIGURATION, known, 60)
        user_page = self.drawn_window(dialog, "the options dialog", "options-user")

        self.x.key("ctrl+Tab")
        self.x.key("ctrl+Tab")
        wait_for("the Setup page drawn", lambda: pictures.changed_box(user_page, self.x.grab(dialog), 40), 30, 0.3)
        setup = self.drawn_window(dialog, "the Setup page", "options-setup")
        user_rows, setup_rows = right_half_rows(user_page), right_half_rows(setup)
        if setup_rows < user_rows + MORE_RIGHT_ROWS:
            raise WalkFailure(f"the Setup page shows {setup_rows} rows of text reaching the right half, the User "
                              f"page {user_rows}: not the Setup page's two columns")

        since = len(self.log())
        self.x.key("Return")
        self.wait_log(REFUSAL, 30, since)
        box = wait_for("the refusal box in front", lambda: self.x.active() if self.x.active() != dialog else None, 30)
        self.shot("options-refusal", box)
        self.x.key("Escape")
        self.x.wait_active(dialog)
        self.x.key("Escape")
        self.x.wait_no_window(CONFIGURATION, 30)
        if "UserUpdate(" in self.log()[since:]:
            raise WalkFailure("the cancelled dialog saved the user record")
        return (f"the Setup page with {setup_rows} rows in two columns ({user_rows} on the User page); OK refused: "
                f"{REFUSAL[len('Message box: '):]!r}")
