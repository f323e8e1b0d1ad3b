"""The walk's step through snippets: a paragraph of a page selected with a
triple click, saved through the page menu's "Save Snippets" -> "New
Category..." into a category typed in the dialog; the server holds the
category with one snippet; View -> "Sni&ppets" shows the snippet tab with its
frameset. A part of the Walk class (user_walk.py): it uses the walk's
display, trace log, HTTP peer, cvclient and shots."""
import re
import urllib.parse

import pictures
from menus import view_menu_ups
from xsession import WalkFailure, settled, wait_for

CATEGORY = "Walk Clippings"
SELECT_DIALOG = "^Select Snippet Category$"
NOTE_DIALOG = "^Snippet Description$"
TITLE = "Lens focus"
# The paragraph the user saves stands out on the page in this colour; the
# long one after it keeps the saved share small, so no question is asked.
PARAGRAPH = (255, 208, 0)
PARAGRAPH_TEXT = "Lenses bend light to a focus."
FILLER = ("A longer passage follows the clipped lens note so that the clipping is only a small part of the page. "
          * 8)
# "Save Snippets" in the page menu over a text selection: after Open in New
# Window, Send to New Window, Close this Window, the two Add bookmark items,
# Block this URL..., Add To-Do Task and Add to Tour; Copy follows.
SAVE_SNIPPETS_ROW = 8
PAGE_MENU_ROWS = 10
# The snippet pages' title (the frameset's), in the caption.
SNIPPETS_TITLE = "Rudi'd'Idod Edazarev"
# The welcome page's tips box and the list frame's red rules.
TIPS_BOX = (255, 255, 194)
RULE = (255, 0, 0)


def snippet_page_path():
    html = (f"<title>Walk Snippets</title><body bgcolor=ffffff>"
            f"<p style='background:#ffd000;font-size:28px;padding:12px'>{PARAGRAPH_TEXT}</p>"
            f"<p>{FILLER}</p></body>")
    return "/html?b=" + urllib.parse.quote(html, safe="")


class SnippetSteps:
    def snippets(self):
        """(d9) On a page of the peer the user triple-clicks a paragraph,
        right-clicks it and chooses "Save Snippets" -> "New Category...";
        "Select Snippet Category" takes the typed name and Return, "Snippet
        Description" a typed title and Return; the server holds the
        category with one snippet. Then View ->
        "Sni&ppets" shows the snippet tab: the frameset's title in the
        caption, the category list at the left, the welcome page."""
        path = snippet_page_path()
        self.open_address(path)
        self.wait_caption(r"^Walk Snippets - ")
        self.wait_peer(path)
        self.wait_painted_share(PARAGRAPH, 0.01, "the paragraph to save")
        image = self.shot("snippet-page", self.main)
        bands = pictures.colour_rows(image, PARAGRAPH, 200)
        if not bands:
            raise WalkFailure("the page shows no paragraph to save")
        left, top, right, bottom = bands[0]
        mx, my, _, _ = self.x.geometry(self.main)
        # Over the paragraph's text (it starts at the band's left).
        x, y = mx + left + 60, my + (top + bottom) // 2
        self.x.move(x, y)
        self.x.xdo("click", "--repeat", "3", "--delay", "80", "1")
        # The selection is drawn over the paragraph: less of its colour.
        wait_for("the paragraph to be selected",
                 lambda: pictures.colour_share(self.x.grab(self.main), PARAGRAPH) <
                 pictures.colour_share(image, PARAGRAPH) * 0.9, 30, 0.2)
        self.shot("snippet-selected", self.main)

        windows = self.x.visible()
        self.x.click(x, y, button=3)
        menu = self.drawn_popup(windows, "the page menu")
        self.shot("snippet-page-menu")
        windows = self.x.visible()
        self.click_menu_row(menu, SAVE_SNIPPETS_ROW, PAGE_MENU_ROWS, "the page menu")
        submenu = self.drawn_popup(windows, "the Save Snippets submenu")
        self.shot("snippet-save-submenu")
        # The project's categories, then "New Category..." and "Other Projects...".
        rows = self.menu_rows(submenu, "the Save Snippets submenu to show its items", lambda rows: len(rows) >= 2)
        known = set(self.x.windows(SELECT_DIALOG))
        row_top, row_bottom = rows[-2]
        self.x.click((submenu[0] + submenu[2]) // 2, submenu[1] + (row_top + row_bottom) // 2)
        dialog = self.new_window(SELECT_DIALOG, known, 60)
        self.drawn_window(dialog, "the snippet category dialog", "snippet-category-dialog")
        # The category box has the focus, its prompt gone.
        self.x.type(CATEGORY)
        self.wait_drawn(self.window_area(dialog), "the filled snippet category dialog")
        self.shot("snippet-category-typed", dialog)
        known = set(self.x.windows(NOTE_DIALOG))
        self.x.key("Return")
        self.x.wait_no_window(SELECT_DIALOG, 30)
        # A new user is asked for each snippet's title and note: the title
        # typed over the page's, Return is OK.
        note = self.new_window(NOTE_DIALOG, known, 60)
        self.drawn_window(note, "the snippet description dialog", "snippet-description")
        self.x.key("ctrl+a")
        self.x.type(TITLE)
        self.wait_drawn(self.window_area(note), "the filled snippet description dialog")
        self.shot("snippet-description-typed", note)
        self.x.key("Return")
        self.x.wait_no_window(NOTE_DIALOG, 30)
        record = self.server_snippet_category(self.bookmark_project, CATEGORY)

        # View -> "Sni&ppets".
        self.x.wait_active(self.main)
        menu = self.pop_menu(["alt+v"], "the View menu")
        self.menu_keys(menu, *view_menu_ups("Snippets"))
        self.shot("view-menu-snippets")
        self.x.key("Return")
        self.wait_caption(f"^{re.escape(SNIPPETS_TITLE)} - ")
        image = self.frameset_drawn()
        return f"{record!r}; the snippet tab {self.main_caption()!r} shown ({image})"

    def wait_painted_share(self, rgb, share, what):
        wait_for(what, lambda: pictures.colour_share(self.x.grab(self.main), rgb) >= share, 60, 0.5)

    def frameset_drawn(self):
        """The snippet tab's two frames drawn: the welcome page's tips box,
        and the list frame's red rules left of it (the Explorer bar may
        stand left of the tab). A notice's hint window, of the same pale
        yellow, may still stand over the menu bar: the tips box is the
        tallest band of that colour."""
        def drawn():
            image = self.x.grab(self.main)
            bands = pictures.colour_rows(image, TIPS_BOX, 200)
            if not bands:
                return None
            tips = max(bands, key=lambda b: b[3] - b[1])
            rules = [b for b in pictures.colour_rows(image, RULE, 40) if b[2] < tips[0]]
            return (rules, tips) if len(rules) >= 2 else None
        try:
            rules, tips = settled("the snippet frameset to be drawn", drawn, accept=bool, timeout=60, interval=0.5)
        finally:
            self.shot("snippet-tab", self.main)
        return f"{len(rules)} rules in the list frame, the tips box at {tips}"

    def server_snippet_category(self, project, name):
        """The project's category of that name at the server once it counts
        one snippet."""
        script = self.logged_on_script(project, [f"CategoryEnum 9 {project}", "wait 41"])
        found = self.server_lines(f"the category {name!r} with one snippet at the server", script,
                                  rf'RECORD category Id=\d+ Name="{re.escape(name)}"[^\n]*Snippets=1\b[^\n]*')
        return found.group(0)
