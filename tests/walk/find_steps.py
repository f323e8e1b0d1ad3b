"""The walk's step through the keyword finder and the web-search bar: the
toolbar's keyword button opens "Find Words/Keywords", a word typed on its
Multi-Word Find page and Return marks every hit on the page; Escape closes
the window and the marks go. The WebSearch item of the menu bar's corner
shows the search bar. A part of the Walk class (user_walk.py): it uses the
walk's display, HTTP peer's site and shots."""
import os

from PIL import Image

import pictures
from xsession import WalkFailure, settled, wait_for

FIND_WINDOW = "^Find Words/Keywords$"
FIND_TITLE = "Walk Find"
FIND_FILE = "find.htm"
FIND_WORD = "lens"
# Every hit is marked in white on navy.
NAVY = (0, 0, 128)
# The web-search bar's maroon face.
MAROON = (128, 0, 0)
BAR_MAROON_PIXELS = 1500  # of the bar's face in sight (about a sixth of it)
# Large type, so the marks cover a share of the page a picture shows plainly.
FIND_PAGE = (f"<html><head><title>{FIND_TITLE}</title></head>"
             "<body style=\"background:#ffffff;font-size:40px\">"
             "<p>The lens and the prism; a lens, a mirror and a second lens.</p>"
             "<p>Grind the lens, polish the lens, mount the lens in its tube.</p>"
             "</body></html>")
# The Go and keyword buttons share the toolbar's middle panel: the strip's
# row of Go (its idle face), and where the keyword button sits beside it.
TOOLBAR_STRIP = os.path.join(pictures.STRIPS, "toolbarimagelist.bmp")
GO_ROW_TOP, GO_WIDTH, BUTTON_HEIGHT = 28 + 5 * 26, 24, 26
KEYWORD_OFFSET, KEYWORD_WIDTH = 24, 24


def go_icon(face_index):
    """A face of the Go button as the strip draws it (magenta left out)."""
    left = GO_WIDTH * face_index
    strip = Image.open(TOOLBAR_STRIP).convert("RGB")
    face = strip.crop((left, GO_ROW_TOP, left + GO_WIDTH, GO_ROW_TOP + BUTTON_HEIGHT))
    pixels = face.load()
    return pictures.Icon([(x, y, pixels[x, y]) for y in range(BUTTON_HEIGHT) for x in range(GO_WIDTH)
                          if pixels[x, y] != pictures.TRANSPARENT], GO_WIDTH, BUTTON_HEIGHT)


def keyword_button(image):
    """The rectangle of the toolbar's keyword button: right of Go."""
    # Go shows its idle face, or its greyed one (3) while it has nothing to do.
    go = pictures.find_icon(image, go_icon(0)) or pictures.find_icon(image, go_icon(3))
    if not go:
        raise WalkFailure("the toolbar shows no Go button (its picture), so no keyword button beside it")
    left = go[0] + KEYWORD_OFFSET
    return left, go[1], left + KEYWORD_WIDTH - 1, go[3]


def page_area(image):
    """The part of the main window under the toolbar: where the page is."""
    _, top = pictures.toolbar(image)
    return image.crop((0, top + pictures.TOOLBAR_HEIGHT, image.width, image.height))


class FindSteps:
    def keyword_find(self):
        """(d10) A page of the walk's site with a word many times over; the
        keyword button opens the find window; on "Multi-Word Find" the word
        typed and Return: the hits are navy on the page. Escape closes the
        window and the navy goes. Then the WebSearch corner item shows the
        maroon search bar with its controls, and hides it again."""
        os.makedirs(self.site, exist_ok=True)
        with open(os.path.join(self.site, FIND_FILE), "w") as f:
            f.write(FIND_PAGE)
        self.open_address("/" + FIND_FILE)
        self.wait_caption(f"^{FIND_TITLE} - ")
        self.wait_peer("/" + FIND_FILE)
        self.wait_drawn(self.window_area(self.main), "the find page")
        before = self.shot("find-page", self.main)
        unmarked = pictures.colour_share(page_area(before), NAVY)
        if unmarked > 0.002:
            raise WalkFailure(f"the page shows navy before any find ({unmarked * 100:.1f}%)")

        window = self.open_find_window(before)
        self.multi_word_page(window)
        self.x.type(FIND_WORD)
        self.shot("find-window-typed", window)
        self.x.key("Return")
        wait_for(f"the hits of {FIND_WORD!r} marked navy on the page",
                          lambda: pictures.colour_share(page_area(self.x.grab(self.main)), NAVY) >= 0.01 or None,
                          60, 0.5)
        image = self.shot("find-hits", self.main)
        share = pictures.colour_share(page_area(image), NAVY)
        self.shot("find-window-word", window)
        # Escape closes the window wherever the focus is in it.
        self.x.wait_active(window)
        self.x.key("Escape")
        self.x.wait_no_window(FIND_WINDOW, 30)
        wait_for("the navy marks to go with the find window",
                 lambda: pictures.colour_share(page_area(self.x.grab(self.main)), NAVY) <= unmarked + 0.001, 60, 0.5)
        self.shot("find-closed", self.main)
        bar = self.web_search_bar()
        return f"{share * 100:.1f}% of the page navy after the find; the search bar {bar}"

    def open_find_window(self, image):
        """Clicks the keyword button: the find window, drawn."""
        self.x.wait_active(self.main)
        known = set(self.x.windows(FIND_WINDOW))
        mx, my, _, _ = self.x.geometry(self.main)
        x, y = pictures.centre(keyword_button(image))
        self.x.click(mx + x, my + y)
        window = self.new_window(FIND_WINDOW, known, 60)
        self.wait_drawn(self.window_area(window), "the find window")
        return window

    def multi_word_page(self, window):
        """Clicks the first tab, "Multi-Word Find", then into its word box:
        a short field of pure white in the window's upper half (the other
        pages show a tall list there, the progress bar at the bottom is white
        too, and the page's face is a shade off white)."""
        image = self.shot("find-window", image=self.grab_settled(window, "the find window"))
        rows = pictures.ink_rows(image)
        if not rows:
            raise WalkFailure("the find window shows no tab captions")
        top, bottom = rows[0]
        tabs = pictures.ink_columns(image.crop((0, top, image.width, bottom + 1)))
        if len(tabs) < 3:
            raise WalkFailure(f"the find window's tab row shows {len(tabs)} captions, expected its three pages")
        wx, wy, _, _ = self.x.geometry(window)
        self.x.click(wx + (tabs[0][0] + tabs[0][1]) // 2, wy + (top + bottom) // 2)

        def word_box():
            image = self.x.grab(window)
            fields = [f for f in pictures.white_fields(image, 100) if 12 <= f[3] - f[1] < 40 and
                      f[3] < image.height // 2 and image.getpixel(pictures.centre(f))[:3] == (255, 255, 255)]
            return fields[0] if fields else None
        box = settled("the Multi-Word Find page's word box", word_box, accept=bool, interval=0.3)
        self.x.click(wx + (box[0] + box[2]) // 2, wy + (box[1] + box[3]) // 2)
        self.x.wait_active(window)

    def web_search_bar(self):
        """Clicks the WebSearch corner item: the maroon bar with its controls
        in the control bar; a second click hides it. The banner area it takes
        may show a maroon face of its own (the research-status graph), so the
        bar is judged by what changed there, not by more maroon on the window."""
        self.x.wait_active(self.main)
        mx, my, _, _ = self.x.geometry(self.main)
        before, button = self.corner_shot("before-web-search", "WebSearch")
        x, y = pictures.centre(button)
        self.x.click(mx + x, my + y)

        def bar_shown():
            image = self.x.grab(self.main)
            box = pictures.changed_box(before, image)
            if not box:
                return None
            # The box may take in other changes (the pressed corner item, the
            # clock), and a sticky note starts over the banner area, covering
            # part of the bar: the bar shows as enough maroon in the box.
            area = image.crop((box[0], box[1], box[2] + 1, box[3] + 1))
            if pictures.colour_share(area, MAROON, 8) * area.width * area.height < BAR_MAROON_PIXELS:
                return None
            return box
        wait_for("the web-search bar's maroon face where the window changed", bar_shown, 60, 0.3)
        self.wait_drawn(self.window_area(self.main), "the window with the web-search bar")
        image = self.shot("web-search-bar", self.main)
        changed = pictures.changed_box(before, image)
        if not changed:
            raise WalkFailure("the window looks the same after the WebSearch click")
        left, top, right, bottom = changed
        bar = image.crop((left, top, right + 1, bottom + 1))
        # Its engine lists, search box and buttons on the face: many colours, text.
        pictures.assert_not_blank(bar, "the web-search bar", 16)
        if not pictures.ink_rows(bar):
            raise WalkFailure("the web-search bar shows no text")
        self.x.click(mx + x, my + y)
        wait_for("the web-search bar to hide again",
                 lambda: pictures.changed_box(bar, self.x.grab(self.main).crop((left, top, right + 1, bottom + 1)))
                 or None, 60, 0.3)
        return f"drawn in {changed}"
