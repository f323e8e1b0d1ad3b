"""The walk's step through the Project Organizer: the first page's look-out
bar, a pane's right-click menu acting at the server and the Explorer bar's
project tree. A part of the Walk class (user_walk.py): it uses the walk's
display, trace log, shots and cvclient."""
import re

import pictures
from menus import view_menu_ups
from xsession import WalkFailure, settled, wait_for

# The category the bookmark of step c moves into.
NEW_CATEGORY = "Walk Patents"
# The look-out bar is at most 160 pixels wide: the pane lies right of this.
LOOKOUT_WIDTH = 170
# The Explorer bar opens 220 pixels wide at the window's left.
EXPLORER_WIDTH = 220
# The face of the bar's close button at rest.
CLOSE_FACE_GREY = 0xBE


class OrganizerSteps:
    def project_organizer(self):
        """(d5) The project of step c opened again through the Project Wizard;
        View -> "Project Organizer" -> "Project Bookmarks" shows the first
        page, its look-out bar and the bookmark under its category; a right
        click on the bookmark's row opens the pane's menu, whose "Transfer
        to Category" -> "New category" moves it into a category typed in
        the dialog (the server holds both); View -> "Explorer Bar" shows the
        project's tree, where the bookmark sits under the new category."""
        self.open_project_again(self.bookmark_project_name)
        pane = self.show_bookmarks_section()
        row = self.bookmark_row(pane)
        self.transfer_to_new_category(row)
        category = self.server_category(self.bookmark_project, NEW_CATEGORY)
        record = self.server_bookmark(self.bookmark_project, self.url(self.page2))
        if f"CategoryId={category}" not in record:
            raise WalkFailure(f"the bookmark is not in {NEW_CATEGORY!r} (id {category}) at the server: {record}")
        rows = self.explorer_bar_bookmarks()
        return f"bookmark moved to category {category}; the Explorer bar's bookmarks branch shows {rows} rows"

    # ---- the project of step c ----------------------------------------------------------------

    def open_project_again(self, name):
        """Project -> "Project Wizard...": its start page lists the recent
        projects, the newest first; the user clicks the oldest, the project
        of step c (made first), and Finish opens it."""
        self.x.wait_active(self.main)
        menu = self.pop_menu(["alt+p"], "the Project menu")
        self.menu_keys(menu, "Down", "Down")
        self.x.key("Return")
        wizard = self.x.wait_window("^Project Wizard$", 60)
        start = self.drawn_window(wizard, "the wizard's start page", "wizard-recent")
        wx, wy, _, _ = self.x.geometry(wizard)
        # The newest is marked: the user clicks it and End marks the oldest.
        newest = pictures.colour_rows(start, pictures.HIGHLIGHT, 200)
        if not newest:
            raise WalkFailure("the wizard's start page marks no recent project")
        left, top, right, bottom = newest[0]
        self.x.click(wx + (left + right) // 2, wy + (top + bottom) // 2)
        self.x.key("End")

        def oldest_marked():
            marked = pictures.colour_rows(self.x.grab(wizard), pictures.HIGHLIGHT, 200)
            return marked and marked[0][1] > newest[0][3]
        wait_for("the oldest project marked", oldest_marked, 30, 0.2)
        self.wait_drawn(self.window_area(wizard), "the oldest project marked")
        self.shot("wizard-recent-marked", wizard)
        since = len(self.log())
        self.last_project = name
        self.x.key("alt+f")
        self.x.wait_no_window("^Project Wizard$", 60)
        self.wait_project_open(since)
        # The project's tabs are opened again before the user goes on.
        self.wait_log("All URLs loaded", 60, since)
        self.x.wait_active(self.main)

    # ---- the first page -----------------------------------------------------------------------

    def show_bookmarks_section(self):
        """View -> "Project Organizer" (a submenu, reached going up from the
        menu's top past Explorer Bar, Roamrecorder, Domainsift and ClipPad)
        -> "Project &Bookmarks": the first page with its look-out
        bar, the Bookmarks section shown. The pane's area in the window."""
        self.x.wait_active(self.main)
        menu = self.pop_menu(["alt+v"], "the View menu")
        self.menu_keys(menu, *view_menu_ups("Project Organizer"))
        self.shot("view-menu-organizer")
        left, top, right, bottom = self.pop_menu(["Right"], "the Project Organizer submenu")
        image = self.shot("organizer-submenu")
        pictures.assert_not_blank(image.crop((left, top, right + 1, bottom + 1)), "the Project Organizer submenu", 3)
        # "Project &Bookmarks".
        self.x.key("b")
        # The look-out bar: the sections' pictures, as drawn, one above the
        # other; the chosen section's picture is drawn lit, so it may not be
        # found.
        _, _, ww, wh = self.x.geometry(self.main)

        def lookout():
            image = self.x.grab(self.main)
            return image, [pictures.find_icon(image, pictures.lookout_icon(s))
                           for s in range(1, pictures.LOOKOUT_SECTIONS + 1)]
        image, found = settled("the look-out bar's pictures", lookout,
                               accept=lambda look: len([f for f in look[1] if f]) >= pictures.LOOKOUT_SECTIONS - 1,
                               same=lambda a, b: a[1] == b[1], timeout=60, interval=0.3)
        drawn = [f for f in found if f]
        if [f[1] for f in drawn] != sorted(f[1] for f in drawn) or max(f[2] for f in drawn) > LOOKOUT_WIDTH:
            raise WalkFailure(f"the look-out pictures are not one column in section order at the left: {found}")
        # The chosen section's caption is marked: the band between the
        # pictures of the first and the third section.
        marked = [band for band in pictures.colour_rows(image.crop((0, 0, LOOKOUT_WIDTH, wh)), pictures.HIGHLIGHT, 40)
                  if found[0] and found[2] and found[0][3] < band[1] < found[2][1]]
        if not marked:
            raise WalkFailure("the look-out bar does not mark the Bookmarks section")
        # The pane: right of the look-out bar, from its top down to above
        # the pane's scroll bar and the tab strip.
        top = min(f[1] for f in drawn) - 12
        pane = (LOOKOUT_WIDTH, top, ww - 20, wh - 80)
        mx, my, _, _ = self.x.geometry(self.main)
        self.wait_drawn((mx + pane[0], my + pane[1], mx + pane[2], my + pane[3]), "the bookmarks pane")
        image = self.shot("organizer-bookmarks", self.main)
        pictures.assert_not_blank(image.crop(pane), "the bookmarks pane")
        return pane

    def bookmark_row(self, pane):
        """The bookmark's row in the pane (window coordinates): under the
        pane's column headers the category of step c and, right under it,
        the bookmark."""
        image = self.grab_settled(self.main, "the main window")
        # The section's buttons stand right-aligned above the columns: the
        # text bands are read from the pane's left part alone.
        bands = pictures.ink_rows(image.crop((pane[0], pane[1], pane[0] + (pane[2] - pane[0]) // 3, pane[3])))
        if len(bands) < 3 or bands[2][0] - bands[1][1] > 10:
            raise WalkFailure(f"the bookmarks pane shows no category with the bookmark under it: text bands {bands}")
        top, bottom = bands[2]
        left, _, right, _ = pictures.ink_box(image.crop((pane[0], pane[1] + top, pane[2], pane[1] + bottom + 1)))
        return pane[0] + left, pane[1] + top, pane[0] + right, pane[1] + bottom

    def transfer_to_new_category(self, row):
        """A right click on the row opens the pane's menu; its tenth item,
        "Transfer to Category", clicked opens the project's categories,
        then "New category" (the last) asks for the category; the name
        typed, OK."""
        mx, my, _, _ = self.x.geometry(self.main)
        x, y = mx + (row[0] + min(row[2], row[0] + 120)) // 2, my + (row[1] + row[3]) // 2
        windows = self.x.visible()
        self.x.click(x, y, button=3)
        menu = self.drawn_popup(windows, "the bookmarks pane's menu")
        left, top, right, bottom = menu
        image = self.shot("organizer-bookmarks-menu")
        pictures.assert_not_blank(image.crop((left, top, right + 1, bottom + 1)), "the bookmarks pane's menu", 3)
        if abs(left - x) > 40 or min(abs(top - y), abs(bottom - y)) > 40:
            raise WalkFailure(f"the menu at {menu} is not at the click {(x, y)}")
        # Open, Open in New Window, Send to New Window, Copy, Print..., Select
        # All, Delete..., Delete old bookmarks..., Transfer to Project...,
        # Transfer to Category, Add To-Do Task, Add to Tour, Display Modes,
        # Expand All, Collapse All, Properties...
        windows = self.x.visible()
        self.click_menu_row(menu, 9, 16, "the bookmarks pane's menu")
        submenu = self.drawn_popup(windows, "the category submenu")
        self.shot("organizer-category-submenu")
        # The step c's category, then "New category".
        self.click_menu_row(submenu, 1, 2, "the category submenu")
        dialog = self.x.wait_window("^Transfer to Category$", 60)
        self.drawn_window(dialog, "the Transfer to Category dialog", "organizer-transfer-dialog")
        self.x.type(NEW_CATEGORY)
        self.shot("organizer-new-category", dialog)
        since = len(self.log())
        self.x.key("Return")
        self.x.wait_no_window("^Transfer to Category$", 30)
        self.wait_log("BookmarkChangeCategory(", 30, since)

    # ---- the server's view ----------------------------------------------------------------------

    def server_lines(self, what, script, pattern):
        """The first line of cvclient's output matching, asked again until
        it comes."""
        self.client_output = ""

        def found():
            self.client_output = self.client(script)
            return re.search(pattern, self.client_output)
        try:
            return wait_for(what, found, 120, 1.0)
        except WalkFailure as e:
            raise WalkFailure(f"{e}; cvclient said: {self.client_output[-1500:]}") from None

    def logged_on_script(self, project, lines):
        """cvclient's script: logged on as the walk's user, the project open,
        then the lines."""
        return (f'Logon {self.admin["login"]} {self.admin["password"]} ""\nwait 0x8008\n'
                f'OpenProject {project} 2\nwait 14\n' + "".join(line + "\n" for line in lines) + "quit\n")

    def server_category(self, project, name):
        """The id of the project's category of that name at the server."""
        script = self.logged_on_script(project, [f"CategoryEnum 9 {project}", "wait 41"])
        found = self.server_lines(f"the category {name!r} at the server", script,
                                  rf'RECORD category Id=(\d+) Name="{re.escape(name)}"')
        return int(found.group(1))

    def server_bookmark(self, project, url):
        script = self.logged_on_script(project, [f"BookmarkGetByUrl 7 {project} {url}", "wait 23"])
        return self.server_lines("the bookmark at the server", script, r"RECORD bookmark [^\n]*").group(0)

    # ---- the Explorer bar -----------------------------------------------------------------------

    def explorer_bar_bookmarks(self):
        """View -> "Show Explorer Bar" (going up from the menu's top): the
        first page showing, a new browser tab opens with the bar
        at its left, its Project tree showing four branches (Bookmarks,
        Nav. History, Snippets, Tours: no resources yet) with their folder
        pictures. The user clicks "Bookmarks" and unfolds it all ("*"): two
        lines, the new category and the bookmark, show under it before the
        next branch. The lines under the branch."""
        self.x.wait_active(self.main)
        mx, my, ww, wh = self.x.geometry(self.main)
        menu = self.pop_menu(["alt+v"], "the View menu")
        self.menu_keys(menu, *view_menu_ups("Explorer Bar"))
        self.shot("view-menu-explorer-bar")
        self.x.key("Return")
        folder = pictures.project_icon(pictures.FOLDER_IMAGE)
        column = (0, 0, EXPLORER_WIDTH, wh - 60)

        def branches():
            found = folders(self.x.grab(self.main).crop(column), folder)
            return found if len(found) >= 4 else None
        found = wait_for("the Explorer bar's four branches", branches, 60, 0.3)
        self.wait_drawn(self.window_area(self.main), "the Explorer bar")
        shown = self.shot("explorer-bar-project", self.main)
        if len(found) != 4:
            raise WalkFailure(f"the Project tree shows {len(found)} branches, not four: {found}")
        # The bar's "Project" tab is the chosen one: marked above the tree.
        if not pictures.colour_rows(shown.crop((0, found[0][1] - 40, EXPLORER_WIDTH, found[0][1] - 2)),
                                    pictures.HIGHLIGHT, 30):
            raise WalkFailure("the Explorer bar shows no chosen tab above its tree")
        pictures.assert_not_blank(shown.crop((0, found[0][1] - 40, EXPLORER_WIDTH, found[-1][3] + 10)),
                                  "the Explorer bar")
        # The first branch's name, right of its picture: clicked, then "*".
        bookmarks = found[0]
        self.x.click(mx + bookmarks[2] + 24, my + (bookmarks[1] + bookmarks[3]) // 2)
        self.wait_drawn(self.window_area(self.main), "the branch selected")
        self.x.key("KP_Multiply")

        # The next branch, "Nav. History", moves down.
        def unfolded():
            now = folders(self.x.grab(self.main).crop(column), folder)
            return now if [f for f in now if f[0] == bookmarks[0] and f[1] > found[1][1]] else None
        wait_for("the Bookmarks branch to unfold", unfolded, 30, 0.2)
        self.wait_drawn(self.window_area(self.main), "the unfolded branch")
        image = self.shot("explorer-bar-bookmarks", self.main)
        after = folders(image.crop(column), folder)
        history = next(f for f in after if f[0] == bookmarks[0] and f[1] > bookmarks[3])
        # Between the two branches: the category, a folder one level in, and
        # the bookmark under it; two lines of text.
        categories = [f for f in after if bookmarks[3] < f[1] < history[1]]
        if len(categories) != 1 or categories[0][0] <= bookmarks[0]:
            raise WalkFailure(f"under Bookmarks the tree shows no category folder one level in: {after}")
        under = image.crop((bookmarks[0], bookmarks[3] + 3, EXPLORER_WIDTH, history[1] - 1))
        lines = [band for band in pictures.ink_rows(under) if band[1] - band[0] >= 5]
        if len(lines) != 2:
            raise WalkFailure(f"under Bookmarks the tree shows {len(lines)} lines, not the category and the "
                              f"bookmark: {lines}")
        self.close_explorer_bar(mx, my, found[0][1])
        return len(lines)

    def close_explorer_bar(self, mx, my, tree_top):
        """The bar's close button, a grey square with a white cross at the
        right of its caption row above the tabs: a click puts the bar away,
        and its tree's branches leave the window's left column."""
        strip = (EXPLORER_WIDTH - 40, max(0, tree_top - 50), EXPLORER_WIDTH, tree_top - 20)
        face = self.x.grab(self.main).crop(strip).convert("RGB").point(
            lambda v: 255 if abs(v - CLOSE_FACE_GREY) <= 8 else 0).convert("L")
        box = face.point(lambda v: 255 if v == 255 else 0).getbbox()
        if not box or box[2] - box[0] < 6:
            raise WalkFailure(f"the Explorer bar shows no close button right of its caption: {box}")
        self.x.click(mx + strip[0] + (box[0] + box[2]) // 2, my + strip[1] + (box[1] + box[3]) // 2)
        folder = pictures.project_icon(pictures.FOLDER_IMAGE)
        _, _, _, wh = self.x.geometry(self.main)
        column = (0, 0, EXPLORER_WIDTH, wh - 60)
        wait_for("the Explorer bar to go", lambda: not folders(self.x.grab(self.main).crop(column), folder), 30, 0.3)
        self.wait_drawn(self.window_area(self.main), "the page without the bar")
        self.shot("explorer-bar-closed", self.main)


def folders(image, folder):
    """The closed-folder pictures of an image, top to bottom."""
    found = []
    top = 0
    while top < image.height:
        at = pictures.find_icon(image.crop((0, top, image.width, image.height)), folder)
        if not at:
            break
        found.append((at[0], at[1] + top, at[2], at[3] + top))
        top += at[3] + 1
    return found
