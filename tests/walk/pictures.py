"""What a screenshot must show: checks on pixels, each failing with what
was missing."""
from xsession import WalkFailure


def colours(image):
    return image.convert("RGB").getcolors(maxcolors=1 << 24) or []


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
    near = 0
    for count, colour in colours(image):
        if all(abs(c - r) <= tolerance for c, r in zip(colour, rgb)):
            near += count
    return near / (image.width * image.height)


def assert_colour_area(image, rgb, what, min_share=0.05):
    """At least `min_share` of the image is near the colour (a page's body)."""
    share = colour_share(image, rgb)
    if share < min_share:
        raise WalkFailure(f"{what} is missing: {share * 100:.1f}% of the window near {rgb}")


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
