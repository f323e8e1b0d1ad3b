"""The walk's steps through downloads and page saves: a link of a page
right-clicked, "Save Target As..." taken from the page menu with the keys,
the save dialog filled with the keys, and the file's bytes checked; then
Project -> "Save Page as Project Resource..." stores the page as a web
archive resource (the trace names the archive file), which cvclient finds
at the server with the page's description. A part of the Walk class (user_walk.py): it uses the walk's
display, trace log, HTTP peer, cvclient and shots."""
import os
import re
import urllib.parse

import pictures
from menus import PROJECT_MENU_ROWS
from xsession import WalkFailure, wait_for

TITLE = "Walk Downloads"
DESCRIPTION = "Lens figures to keep"
# The link to the file: a block of this colour.
LINK = (192, 0, 192)
FILE_SIZE = 65536
SAVE_DIALOG = "^Save As$"
PROPERTIES = "^Resource Properties$"
CATEGORY = "Walk Saves"
# In the page menu over a link, from its top going up: "Properties...",
# "Save Target as Project Resource...", then "Save Target As...".
SAVE_TARGET_UPS = ["Up", "Up", "Up"]
# "Save Page as Project Resource..." is the Project menu's eleventh row
# (Login..., New..., Project Wizard..., Project Manager..., Project
# Properties..., the four Add items, Block this URL...).
SAVE_AS_RESOURCE_ROW = 10
CHANNEL_RESOURCES = 3


def download_page_path():
    html = (f'<title>{TITLE}</title><meta name=description content="{DESCRIPTION}">'
            f'<body bgcolor=ffffff><a href="/data?size={FILE_SIZE}" style="display:block;width:500px;height:220px;'
            f'background:#c000c0;color:#ffffff">Figures</a></body>')
    return "/html?b=" + urllib.parse.quote(html, safe="")


def peer_pattern(size):
    """What the peer's /data sends: byte i is i*7+3."""
    return bytes((i * 7 + 3) & 0xFF for i in range(size))


class DownloadSteps:
    def save_target(self):
        """(d17) On a page of the peer the user right-clicks a link, goes up
        the page menu to "Save Target As..." and presses Return; the save
        dialog proposes the server's name; the user types a path and
        presses Return; the file holds the peer's bytes and nothing else is
        left beside it."""
        path = download_page_path()
        self.open_address(path)
        self.wait_caption(rf"^{TITLE} - ")
        self.wait_peer(path)
        wait_for("the link to be drawn",
                 lambda: pictures.colour_share(self.x.grab(self.main), LINK) >= 0.05, 60, 0.5)
        image = self.shot("download-page", self.main)
        left, top, right, bottom = pictures.colour_rows(image, LINK, 200)[0]
        mx, my, _, _ = self.x.geometry(self.main)
        x, y = mx + left + 100, my + (top + bottom) // 2
        self.x.move(x, y)
        windows = self.x.visible()
        self.x.click(x, y, button=3)
        menu = self.drawn_popup(windows, "the page menu over the link")
        self.shot("download-page-menu")
        self.menu_keys(menu, *SAVE_TARGET_UPS)
        self.shot("download-page-menu-save-target")
        known = set(self.x.windows(SAVE_DIALOG))
        self.x.key("Return")
        dialog = self.new_window(SAVE_DIALOG, known, 60)
        self.drawn_window(dialog, "the save dialog", "download-save-dialog")
        folder = os.path.join(self.work, "downloads")
        os.makedirs(folder, exist_ok=True)
        target = os.path.join(folder, "walk figures.bin")
        # The file name box has the focus, the proposed name in it.
        self.x.key("ctrl+a")
        self.x.type(target)
        self.wait_drawn(self.window_area(dialog), "the filled save dialog")
        self.shot("download-save-dialog-filled", dialog)
        self.x.key("Return")
        self.x.wait_no_window(SAVE_DIALOG, 30)
        expected = peer_pattern(FILE_SIZE)

        def saved():
            try:
                with open(target, "rb") as f:
                    return f.read() == expected
            except FileNotFoundError:
                return False
        wait_for(f"the download in {target}", saved, 60, 0.3)
        left_over = sorted(os.listdir(folder))
        if left_over != ["walk figures.bin"]:
            raise WalkFailure(f"the download folder holds {left_over}")
        self.wait_log("Download complete: " + target)
        return f"{FILE_SIZE} bytes saved as {os.path.basename(target)!r}"

    def save_page_as_resource(self):
        """(d18) Project -> "Save Page as Project Resource...": the resource
        dialog offers the web archive (ticked); the user types a category
        after Alt+C and presses Return; the engine saves the page as an
        ".mht" archive, and cvclient finds the resource at the server,
        described by the page's META description."""
        project = int(re.findall(r"SetProject\(aProjectId=(\d+)\)", self.log())[-1])
        dialog = self.project_menu_window(SAVE_AS_RESOURCE_ROW, PROPERTIES, "project-menu-save-page")
        self.drawn_window(dialog, "the resource dialog", "save-page-dialog")
        self.x.key("alt+c")
        self.x.key("ctrl+a")
        self.x.type(CATEGORY)
        self.wait_drawn(self.window_area(dialog), "the filled resource dialog")
        self.shot("save-page-dialog-filled", dialog)
        self.x.key("Return")
        self.x.wait_no_window(PROPERTIES, 60)
        script = self.logged_on_script(project, [f"ResourceEnum 7 {project} 0 0 0 0", f"wait {CHANNEL_RESOURCES}",
                                                 f"wait {CHANNEL_RESOURCES}"])
        found = self.server_lines("the saved page at the server", script,
                                  rf'RECORD resource [^\n]*Description="{re.escape(DESCRIPTION)}[^\n]*')
        record = found.group(0)
        # The page went as a web archive: the engine saved it to an ".mht" file.
        at = self.wait_log("TWebHost: saving the page to ")
        saved = self.log()[at:].split("\r\n", 1)[0]
        if not saved.endswith(".mht"):
            raise WalkFailure(f"the page was not saved as a web archive: {saved!r}")
        return f"{record[:160]}; {saved.rsplit('/', 1)[-1]!r}"
