"""What a screenshot must show: checks on pixels, each failing with what
was missing."""
import os

from PIL import Image, ImageChops

from xsession import WalkFailure


def colours(image):
    # No more colours than pixels (a larger bound makes the count slow).
    return image.convert("RGB").getcolors(maxcolors=max(1, image.width * image.height)) or []


def ground(image):
    """The colour most of the image shows (the face behind a caption)."""
    return max(colours(image))[1]


def assert_not_blank(image, what, min_colours=8):
    """A drawn window has text, frames and controls: many colours, and no
    single colour covers all of it."""
    found = colours(image)
    total = image.width * image.height
    if len(found) < min_colours:
        raise WalkFailure(f"{what} is blank: {len(found)} colours")
    top = max(found)[0]
    if top > 0.98 * total:
        raise WalkFailure(f"{what} is one colour over {top * 100 // total}% of it")


def colour_share(image, rgb, tolerance=24):
    """The share of the image near the colour."""
    # Per channel: 255 where near, 0 elsewhere; their product marks the pixels
    # near in all three.
    bands = [band.point(lambda v, c=c: 255 if abs(v - c) <= tolerance else 0)
             for band, c in zip(image.convert("RGB").split(), rgb)]
    near = ImageChops.multiply(ImageChops.multiply(bands[0], bands[1]), bands[2])
    return near.histogram()[255] / max(1, image.width * image.height)


def assert_colour_area(image, rgb, what, min_share=0.05):
    """At least `min_share` of the image is near the colour (a page's body)."""
    share = colour_share(image, rgb)
    if share < min_share:
        raise WalkFailure(f"{what} is missing: {share * 100:.1f}% of the window near {rgb}")


# The colour of a marked row (Qt's Fusion style).
HIGHLIGHT = (48, 140, 198)


def colour_rows(image, rgb, min_width, tolerance=24):
    """The bands of rows (left, top, right, bottom) whose pixels hold a run
    near the colour at least `min_width` long (marked rows of a list, drawn
    flat or with a slight gradient), top to bottom."""
    pixels = image.convert("RGB").load()
    near = lambda c: all(abs(a - b) <= tolerance for a, b in zip(c, rgb))
    bands = []
    for y in range(image.height):
        run, span = 0, None
        for x in range(image.width + 1):
            if x < image.width and near(pixels[x, y]):
                run += 1
                continue
            if run >= min_width and (span is None or run > span[1] - span[0] + 1):
                span = (x - run, x - 1)
            run = 0
        if span is None:
            continue
        if bands and bands[-1][3] == y - 1:
            left, top, right, _ = bands[-1]
            bands[-1] = (min(left, span[0]), top, max(right, span[1]), y)
        else:
            bands.append((span[0], y, span[1], y))
    return bands


def address_box(image, band=260):
    """Where to click into the address box: the topmost white run of the
    toolbar band near the top of the window that is at least 250 pixels long
    and has a frame at both ends (the box's edit field; the page below it
    comes later). Fails when there is none: the box is not where a user
    looks for it, or it is greyed."""
    rgb = image.convert("RGB")
    pixels = rgb.load()
    for y in range(min(band, rgb.height)):
        run = 0
        for x in range(rgb.width):
            r, g, b = pixels[x, y]
            if r > 250 and g > 250 and b > 250:
                run += 1
                continue
            if run >= 250 and x - run > 0:
                return x - run + min(run // 2, 150), y
            run = 0
    raise WalkFailure("no white address box in the toolbar band")


def white_fields(image, min_width=60, min_height=10):
    """The white edit fields of a dialog, top to bottom: rectangles
    (left, top, right, bottom) of white at least that wide and high (a
    greyed field is not white, so it is not among them)."""
    rgb = image.convert("RGB")
    pixels = rgb.load()
    open_fields = {}  # (left, right) -> top, for runs seen on the row above
    fields = []
    for y in range(rgb.height + 1):
        runs = set()
        if y < rgb.height:
            run = 0
            for x in range(rgb.width + 1):
                white = x < rgb.width and all(c > 250 for c in pixels[x, y])
                if white:
                    run += 1
                    continue
                if run >= min_width:
                    runs.add((x - run, x - 1))
                run = 0
        for span, top in list(open_fields.items()):
            if span not in runs:
                del open_fields[span]
                if y - top >= min_height:
                    fields.append((span[0], top, span[1], y - 1))
        for span in runs:
            open_fields.setdefault(span, y)
    return sorted(fields, key=lambda f: (f[1], f[0]))


# ---- the view frame's toolbar ---------------------------------------------------------------
# The toolbar is painted from the program's own strip (resources/imagelists/
# draw_strips.py): 28 rows whose last row is one line of TOOLBAR_LINE; the
# picture buttons sit on its left panel, 32 wide and 26 high, at x 3 + 34 i.
TOOLBAR_LINE = (120, 130, 150)
TOOLBAR_HEIGHT = 28
TOOLBAR_BUTTONS = ("explorer bar", "Back", "Forward", "Stop", "Refresh")
GLYPH_GREEN = (0, 170, 0)   # the Back, Forward and Refresh glyphs when enabled
GLYPH_GREYED = (150, 150, 150)  # the same glyphs greyed


def toolbar(image, band=260):
    """The toolbar's top-left corner in the image: the left end of the
    topmost long run of its bottom line."""
    rgb = image.convert("RGB")
    pixels = rgb.load()
    for y in range(TOOLBAR_HEIGHT - 1, min(band, rgb.height)):
        run = 0
        for x in range(rgb.width + 1):
            if x < rgb.width and pixels[x, y] == TOOLBAR_LINE:
                run += 1
                continue
            if run >= 150:
                return x - run, y - (TOOLBAR_HEIGHT - 1)
            run = 0
    raise WalkFailure("no toolbar (its bottom line) in the top band of the window")


def toolbar_button(image, name):
    """The rectangle (left, top, right, bottom) of a picture button."""
    x, y = toolbar(image)
    left = x + 3 + 34 * TOOLBAR_BUTTONS.index(name)
    return left, y + 1, left + 31, y + 26


def button_face(image, name):
    """"enabled", "greyed" or "blank": what the button's glyph shows."""
    face = image.convert("RGB").crop(toolbar_button(image, name))
    if colour_share(face, GLYPH_GREEN, 8) > 0.03:
        return "enabled"
    if colour_share(face, GLYPH_GREYED, 4) > 0.03:
        return "greyed"
    return "blank"


def assert_faces(image, expected):
    """Each named button shows the face expected ("enabled"/"greyed")."""
    seen = {name: button_face(image, name) for name in expected}
    if seen != expected:
        raise WalkFailure(f"the toolbar's faces are {seen}, expected {expected}")


def centre(rect):
    left, top, right, bottom = rect
    return (left + right) // 2, (top + bottom) // 2


# ---- the menu bar's corner ------------------------------------------------------------------
def menu_bar_marks(image, rows=(2, 19), gap=5):
    """The column spans (left, right) of everything drawn on the menu bar's
    row: menu titles, corner buttons, the corner's one-pixel dividers."""
    rgb = image.convert("RGB")
    pixels = rgb.load()
    background = pixels[rgb.width // 2, rows[0]]
    spans = []
    for x in range(rgb.width):
        if not any(sum(abs(a - b) for a, b in zip(pixels[x, y], background)) > 60 for y in range(*rows)):
            continue
        if spans and x - spans[-1][1] <= gap:
            spans[-1][1] = x
        else:
            spans.append([x, x])
    return [tuple(s) for s in spans]


CORNER = ("WebSearch", "Favorites", "Links", "Office", "snapshot")


def corner_button(image, name):
    """The rectangle of a corner-bar button, found between the corner's two
    dividers (the thin marks): WebSearch, Favorites, Links, Office and the
    snapshot picture, in that order. Fails unless exactly that many marks lie
    between them."""
    marks = menu_bar_marks(image)
    dividers = [i for i, (left, right) in enumerate(marks) if right - left <= 1 and left > image.width // 3]
    if len(dividers) < 2:
        raise WalkFailure(f"the corner bar's two dividers are not on the menu bar: marks {marks}")
    between = marks[dividers[-2] + 1:dividers[-1]]
    if len(between) != len(CORNER):
        raise WalkFailure(f"the corner bar shows {len(between)} buttons between its dividers, expected "
                          f"{len(CORNER)}: {between}")
    left, right = between[CORNER.index(name)]
    return left, 2, right, 18


def corner_enabled(image, name):
    """Whether a corner button's caption is drawn in the text colour (near
    black) rather than greyed."""
    darkest, _ = image.convert("L").crop(corner_button(image, name)).getextrema()
    return darkest < 100


# ---- popups ---------------------------------------------------------------------------------
def changed_box(before, after, below=0):
    """The bounding box (left, top, right, bottom) of what differs between
    two captures of the same area, from row `below` down; None if nothing."""
    a = before.convert("RGB").crop((0, below, before.width, before.height))
    b = after.convert("RGB").crop((0, below, after.width, after.height))
    box = ImageChops.difference(a, b).getbbox()
    if not box:
        return None
    left, top, right, bottom = box
    return left, top + below, right - 1, bottom + below - 1


# ---- the program's own pictures -------------------------------------------------------------
# The image strips (resources/imagelists/): images side by side on magenta,
# the colour that is left transparent. The project strip holds 16 x 16
# images; the large strip the first page's look-out pictures, 30 x 29.
STRIPS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "imagelists")
PROJECT_STRIP = os.path.join(STRIPS, "projectpics.bmp")
LARGE_STRIP = os.path.join(STRIPS, "largepics.bmp")
TRANSPARENT = (255, 0, 255)
ROAMRECORDER_IMAGE = 37  # the control bar's Roamrecorder button
PROJECT_NODE_IMAGE = 43  # a project's node in the project trees
FOLDER_IMAGE = 0  # a closed topic folder in the project trees
LOOKOUT_SECTIONS = 6  # the look-out bar's pictures, one per section of the first page


class Icon(list):
    """The drawn pixels of an image, (dx, dy, (r, g, b)) for each pixel that
    is not transparent, and the image's size."""

    def __init__(self, pixels, width, height):
        super().__init__(pixels)
        self.width, self.height = width, height


def strip_icon(strip, index, width=16, height=16):
    """A strip's image as an Icon."""
    image = Image.open(strip).convert("RGB").crop((width * index, 0, width * index + width, height))
    pixels = image.load()
    return Icon([(x, y, pixels[x, y]) for y in range(height) for x in range(width) if pixels[x, y] != TRANSPARENT],
                width, height)


def project_icon(index):
    """A project image (a tree node's or a button's picture)."""
    return strip_icon(PROJECT_STRIP, index)


def lookout_icon(section):
    """The look-out bar's picture of a section (1-6)."""
    return strip_icon(LARGE_STRIP, section - 1, 30, 29)


def find_icon(image, icon):
    """The rectangle (left, top, right, bottom) where the image shows the
    icon's pixels exactly (a picture drawn as it is); None when nowhere."""
    rgb = image.convert("RGB")
    width, height = rgb.size
    pixels = rgb.load()
    # The icon's rarest colour leads the search.
    counts = {}
    for _, _, c in icon:
        counts[c] = counts.get(c, 0) + 1
    lead = min(counts, key=counts.get)
    ax, ay, _ = next(p for p in icon if p[2] == lead)
    data = rgb.tobytes()
    needle = bytes(lead)
    for y in range(ay, height - icon.height + ay + 1):
        row = data[3 * width * y:3 * width * (y + 1)]
        at = row.find(needle)
        while at >= 0:
            if at % 3 == 0:
                left, top = at // 3 - ax, y - ay
                if 0 <= left <= width - icon.width and all(pixels[left + dx, top + dy] == c for dx, dy, c in icon):
                    return left, top, left + icon.width - 1, top + icon.height - 1
            at = row.find(needle, at + 1)
    return None


def ink_rows(image, darkest=110):
    """The row bands (top, bottom) of an image that hold dark pixels (text)."""
    grey = image.convert("L")
    width, height = grey.size
    data = grey.tobytes()
    bands = []
    for y in range(height):
        if min(data[width * y:width * (y + 1)]) < darkest:
            if bands and bands[-1][1] == y - 1:
                bands[-1][1] = y
            else:
                bands.append([y, y])
    return [tuple(b) for b in bands]


def menu_rows(menu):
    """The item rows (top, bottom) of a popup menu's image, greyed items
    and the lit one included: bands of text darker than the menu's face,
    those closer than 5 pixels joined (a mnemonic's underline), without
    the frame's lines at the edges."""
    inner = menu.crop((2, 2, menu.width - 2, menu.height - 2))
    rows = []
    for top, bottom in ink_rows(inner, 200):
        if rows and top - rows[-1][1] < 5:
            rows[-1][1] = bottom
        else:
            rows.append([top, bottom])
    return [(top + 2, bottom + 2) for top, bottom in rows if bottom - top >= 5]


def ink_columns(image, darkest=110, gap=12):
    """The column spans (left, right) of dark pixels, those closer than
    `gap` joined: the words of one row of buttons."""
    grey = image.convert("L")
    width, height = grey.size
    pixels = grey.load()
    spans = []
    for x in range(width):
        if any(pixels[x, y] < darkest for y in range(height)):
            if spans and x - spans[-1][1] <= gap:
                spans[-1][1] = x
            else:
                spans.append([x, x])
    return [tuple(s) for s in spans]


def ink_box(image, darkest=110):
    """The bounding box (left, top, right, bottom) of the dark pixels (text)."""
    box = image.convert("L").point(lambda v: 255 if v < darkest else 0).getbbox()
    if not box:
        raise WalkFailure("no text where a row was expected")
    return box[0], box[1], box[2] - 1, box[3] - 1
