#!/usr/bin/env python3
"""Three wrong passwords in a row, on a real display with a window manager:
the real corvallumen process logged on to a cvserver of the walk's own, a
work project made in the wizard (the outside edit walk's steps), and its
project page made and a line typed into it, unsaved.

Lost connection: the server is killed (SIGKILL) and started again; the
logon dialog asks, and the user types a wrong password three times. The
server refuses the third (2107, "Login failed 3 times in a row"): the
program tells it in a box that is mapped, active and answered by Return,
and only then closes as it always closes, asking about the page's unsaved
text; Cancel (Escape) there keeps the program, at the logon dialog. The
right password then logs on again: the page still holds the typed line.

Without a lost connection: Project > "Login...", the unsaved page let go
(No), three wrong passwords: the refusal's box is mapped, active and
answered by Return, and the program ends after that answer, with 0.

  logon_refusal_walk.py --program build/corvallumen --server build/cvserver \\
                        --client build/cvclient --artefacts build/test-artefacts/logon-refusal

Driven only by X input (xdotool), judged from outside (window states, the
trace log, screenshots saved under the artefacts folder). Exits 77
(skipped) without Xvfb, openbox, the X tools or PIL.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from display_needs import skip_unless_ready  # noqa: E402
skip_unless_ready("the logon refusal walk")
from xsession import WalkFailure, wait_for  # noqa: E402
import pictures  # noqa: E402
from document_steps import dark_pixels, white_page  # noqa: E402
from menus import view_menu_ups  # noqa: E402
from outside_edit_walk import PROJECT, OutsideEditWalk  # noqa: E402
from program_harness import PASSWORD, run_walk, walk_options  # noqa: E402

TYPED = "Unsaved notes on the coatings"
REFUSAL = "Error 2107: Login failed 3 times in a row"
# The colours of an editor's tab and of the Project Organizer's in the tab strip.
EDIT_TAB, ORGANIZER_TAB = (128, 0, 0), (0, 128, 0)
WRONG = ["Wrong-Secret1", "Wrong-Secret2", "Wrong-Secret3"]


class LogonRefusalWalk(OutsideEditWalk):
    """The outside edit walk's server, program and project steps; no editor
    of the desktop is used."""

    def caption(self):
        return self.x.name(self.main) or ""

    def type_into_project_page(self):
        """View -> "Project Page": the project has none, Yes makes it and it
        opens in the editor; a click into the page, a line typed at its end.
        The page's rectangle in the main window and its ink."""
        self.x.wait_active(self.main)
        since = len(self.log())
        menu = self.x.pop_menu(["alt+v"], "the View menu")
        self.x.menu_keys(menu, *view_menu_ups("Project Page"))
        self.x.key("Return")
        box, _ = self.box(f"Project '{PROJECT}' has no project document - create one?", since, "box-make-page", 1)
        self.answer(box, "Return")
        wait_for("the project page in the editor", lambda: "[edit]" in self.caption(), 60)
        area = self.area(self.main)
        editor = self.x.wait_drawn(area, "the document editor")
        page = white_page(editor)
        if not page:
            raise WalkFailure("the editor shows no white page")
        self.x.click(area[0] + (page[0] + page[2]) // 2, area[1] + (page[1] + page[3]) // 2)
        self.x.key("ctrl+End", "Return")
        self.x.type(TYPED)
        wait_for("the typed line on the page",
                 lambda: pictures.changed_box(editor.crop(page), self.x.grab(self.main).crop(page)), 30, 0.3)
        typed = self.shot("page-typed", self.x.wait_drawn(area, "the page with the typed line"))
        return page, dark_pixels(typed.crop(page))

    @staticmethod
    def tab_of_colour(image, colour):
        """The middle (x, y) of the tab of that colour in the tab strip at
        the window's foot; None when none."""
        rgb = image.convert("RGB")
        pixels = rgb.load()
        for y in range(rgb.height - 1, rgb.height * 2 // 3, -1):
            xs = [x for x in range(rgb.width) if pixels[x, y] == colour]
            if len(xs) >= 60:
                return (xs[0] + xs[-1]) // 2, y
        return None

    def click_tab(self, colour, what):
        tab = wait_for(what, lambda: self.tab_of_colour(self.x.grab(self.main), colour), 60, 0.5)
        mx, my, _, _ = self.x.geometry(self.main)
        self.x.click(mx + tab[0], my + tab[1])

    def wrong_passwords(self, first_dialog_answered=None):
        """The logon dialog answered with a wrong password three times (the
        first one's answer given when `first_dialog_answered` says so): the
        first two refusals are answered, and the logon dialog asks again.
        The trace's length before the third answer."""
        since = None
        for number, password in enumerate(WRONG, 1):
            if number > 1 or not first_dialog_answered:
                self.answer_boxes_until_logon()
                _, since = self.answer_logon(password)
            else:
                since = first_dialog_answered(password)
            if number < 3:
                self.wait_log("Login failed (", since)
                self.answer_failure_box()
        return since

    def answer_failure_box(self):
        """The failed logon's box ("... - try again"), shown over the logon
        dialog that asks again: mapped, active, answered by Return."""
        def shown():
            active = self.x.active()
            return active if active in self.shown_boxes() else None
        self.answer(wait_for("the failed logon's box mapped and active", shown, 60, 0.2), "Return")

    def refusal_told(self, since, name):
        """The refusal in a box mapped, active and answered by Return while
        the program runs."""
        box, told = self.box(REFUSAL, since, name, 1)
        if self.program.poll() is not None:
            raise WalkFailure(f"the program ended ({self.program.returncode}) under the refusal's box")
        self.answer(box, "Return")
        return told

    def refused_after_lost_connection(self):
        """The server dies and comes back; three wrong passwords. The
        refusal is told in a box answered by Return; the close that follows
        asks about the page's unsaved text, and Cancel keeps the program at
        the logon dialog; the right password logs on again and the page
        still holds the typed line."""
        page, ink = self.type_into_project_page()
        self.lose_the_server()
        since = self.wrong_passwords()
        told = self.refusal_told(since, "box-refused-after-loss")
        question, _ = self.box("Save changes to project document", since, "box-unsaved-page", 1)
        self.answer(question, "Escape")
        if self.program.poll() is not None:
            raise WalkFailure(f"the program ended ({self.program.returncode}) after Cancel")
        self.answer_boxes_until_logon()
        self.shot("logon-after-cancel", self.x.grab())
        if "CloseDocControl(endsession=True)" in self.log()[since:]:
            raise WalkFailure("the page's editor was closed with the session's end")
        self.log_on_again()
        # The reopened project shows its first page: a click on the kept
        # page's tab (an editor's tab is dark red) brings it to the front.
        self.x.wait_active(self.main)
        self.click_tab(EDIT_TAB, "the kept page's tab")
        wait_for("the kept page in front", lambda: "[edit]" in self.caption(), 60, 0.5)
        after = self.shot("page-kept", self.x.wait_drawn(self.area(self.main), "the kept page"))
        # The same ink on the page (the caret may blink).
        if abs(dark_pixels(after.crop(page)) - ink) > 60:
            raise WalkFailure("after the logon the page shows something else than the typed line")
        return f"told {told!r}, asked about the page, Cancel kept it; logged on again, the line is there"

    def refused_at_login_command(self):
        """Project -> "Login...", the page's text let go (No), three wrong
        passwords: the refusal's box is answered by Return, then the program
        ends with 0."""
        # The window's own menus come back with the Project Organizer's tab.
        self.click_tab(ORGANIZER_TAB, "the Project Organizer's tab")
        wait_for("the window's own menus", lambda: "[edit]" not in self.caption(), 60, 0.5)

        def login_command(password):
            self.x.xdo("windowactivate", "--sync", self.main, check=False)
            self.x.wait_active(self.main)
            self.x.pop_menu(["alt+p"], "the Project menu")
            self.x.key("Return")  # "Login..." is the menu's first item
            _, since = self.answer_logon(password)
            question, _ = self.box("Save ", since, "box-login-command-unsaved", 1)
            self.answer(question, "alt+n")
            return since
        since = self.wrong_passwords(login_command)
        told = self.refusal_told(since, "box-refused-at-login")
        code = self.program.wait(120)
        if code != 0:
            raise WalkFailure(f"the program ended with {code}")
        return f"told {told!r}; the program ended after the answer"

    def run(self):
        self.set_up_server()
        self.start_server()
        self.start_program()
        steps = [("log on, a new work project", self.log_on_and_make_project),
                 ("three wrong passwords after a lost connection", self.refused_after_lost_connection),
                 ("three wrong passwords at Login...", self.refused_at_login_command)]
        for name, step in steps:
            print(f"{name}: {step()}", flush=True)


def main():
    options = walk_options(("--artefacts", {"required": True}))
    options.artefacts = os.path.abspath(options.artefacts)
    walk = LogonRefusalWalk(options)
    return run_walk(walk, walk.artefacts, "logon refusal walk", "passed")


if __name__ == "__main__":
    sys.exit(main())
