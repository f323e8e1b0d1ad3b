"""The walk's step through the help: F1 in the Project Manager opens its
help page in a tab of the main window (the page's title in the caption);
Help -> "&Help Topics" opens the contents, and a link there (the first,
reached with Tab and taken with Return) opens another page; Help -> "&Latest
Updates and FAQ", its question answered No, opens the questions page
shipped beside the program. The help tabs in front are closed again
(Ctrl+F4). A part of the Walk class (user_walk.py): it uses the walk's
display, menus, trace log and shots."""
import re

PRODUCT = "Corvallumen Browser"
MANAGER = "^Project Manager$"
# The titles of the pages the step opens.
MANAGER_PAGE = "The Project Manager"
CONTENTS_PAGE = "Corvallumen Browser Help"
FIRST_LINK_PAGE = "Getting started"
FAQ_PAGE = "Corvallumen Browser: questions and answers"


class HelpSteps:
    def help_pages(self):
        """(d19) F1 in the Project Manager, the contents and a link, the FAQ."""
        self.x.xdo("windowactivate", "--sync", self.main, check=False)
        self.x.wait_active(self.main)
        known = set(self.x.windows(MANAGER))
        self.x.key("ctrl+o")
        manager = self.new_window(MANAGER, known, 60)
        self.drawn_window(manager, "the Project Manager", "help-manager")
        self.x.key("F1")
        self.wait_caption(f"^{MANAGER_PAGE} - {PRODUCT}$", 60)
        self.x.key("Escape")
        self.x.wait_no_window(MANAGER, 30)
        self.x.xdo("windowactivate", "--sync", self.main, check=False)
        self.x.wait_active(self.main)
        self.wait_drawn(self.window_area(self.main), "the Project Manager's help page")
        self.shot("help-manager-page", self.main)

        # Help -> "&Help Topics" (H): the contents in a tab of their own.
        self.pop_menu(["alt+h"], "the Help menu")
        self.shot("help-menu")
        self.x.key("h")
        self.wait_caption(f"^{CONTENTS_PAGE} - {PRODUCT}$", 60)
        self.wait_drawn(self.window_area(self.main), "the help contents")
        self.shot("help-contents", self.main)
        # The page has the focus: Tab reaches its first link, Return follows it.
        self.x.key("Tab")
        self.x.key("Return")
        self.wait_caption(f"^{FIRST_LINK_PAGE} - {PRODUCT}$", 60)
        self.wait_drawn(self.window_area(self.main), "the page the link opened")
        self.shot("help-linked-page", self.main)

        # Help -> "&Latest Updates and FAQ" (L): No to the website check, and
        # the questions page beside the program opens.
        self.mark()
        self.pop_menu(["alt+h"], "the Help menu")
        self.x.key("l")
        self.answer_box("Check website for latest updates?", key="Escape")
        self.wait_caption(f"^{re.escape(FAQ_PAGE)} - {PRODUCT}$", 60)
        self.wait_drawn(self.window_area(self.main), "the questions page")
        self.shot("help-faq", self.main)

        # The help tabs in front go again, as a user closes them (Ctrl+F4).
        help_titles = (MANAGER_PAGE, CONTENTS_PAGE, FIRST_LINK_PAGE, FAQ_PAGE)
        self.x.wait_active(self.main)
        for _ in range(3):
            caption = self.main_caption()
            if not any(caption.startswith(f"{title} - ") for title in help_titles):
                break
            self.x.key("ctrl+F4")
            self.wait_caption(f"^(?!{re.escape(caption)}$)", 30)
        self.shot("help-tabs-closed", self.main)
        return "the Project Manager's page, the contents and a link, the questions page"

