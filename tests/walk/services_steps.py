"""The walk's step through the statistics summary: View -> "Project
Organizer" -> "R&esearch Summary" shows the first page's research pages; a
click on the "Statistics Summary" tab shows the open project's report, its
labels in navy; a right click on the report opens its menu, whose first
item, "&Refresh", draws the report again from the server. A part of the
Walk class (user_walk.py): it uses the walk's display, trace log and shots."""
import pictures
from menus import view_menu_ups
from xsession import WalkFailure, settled, wait_for

# The report's labels are bold navy.
NAVY = (0, 0, 128)
# The research pages' tabs, left to right: "Research LogBook", "Statistics
# Summary", "Link Summary", "New Since...".
RESEARCH_TABS = 4
SUMMARY_TAB = 1
# The look-out bar's width at the window's left.
LOOKOUT_WIDTH = 170
# The summary's menu without Shift held: "&Refresh", "&Copy", "Select &All"
# ("Re&calculate..." shows only with Shift).
SUMMARY_MENU_ROWS = 3
# The report fills the page with its lines (the research logbook shown
# before has a handful).
REPORT_ROWS = 20


class ServicesSteps:
    def statistics_summary(self):
        """(d11) View -> "Project Organizer" -> "R&esearch Summary"; the
        "Statistics Summary" tab clicked: the report of the open project
        in navy labels and lines of text; its menu's "&Refresh" clicked:
        the report is drawn again."""
        self.x.wait_active(self.main)
        menu = self.pop_menu(["alt+v"], "the View menu")
        self.menu_keys(menu, *view_menu_ups("Project Organizer"))
        self.pop_menu(["Right"], "the Project Organizer submenu")
        self.shot("organizer-submenu-research")
        self.x.key("e")
        mx, my, ww, wh = self.x.geometry(self.main)
        tabs = settled("the research pages' tabs", self.research_tabs, accept=bool, timeout=60, interval=0.3)
        top, bottom, labels = tabs
        left, right = labels[SUMMARY_TAB]
        self.x.click(mx + LOOKOUT_WIDTH + (left + right) // 2, my + (top + bottom) // 2)
        report = (LOOKOUT_WIDTH, bottom + 4, ww - 20, wh - 40)

        def report_drawn():
            image = self.x.grab(self.main).crop(report)
            rows = pictures.ink_rows(image)
            return image if len(rows) >= REPORT_ROWS and pictures.colour_share(image, NAVY, 8) > 0.0005 else None
        wait_for("the statistics report", report_drawn, 90, 0.3)
        self.wait_drawn((mx + report[0], my + report[1], mx + report[2], my + report[3]), "the statistics report")
        image = self.shot("statistics-summary", self.main)
        rows = len(pictures.ink_rows(image.crop(report)))

        # The report's menu at a right click on it; "&Refresh" is its first item.
        windows = self.x.visible()
        self.x.click(mx + (report[0] + report[2]) // 2, my + report[1] + 40, button=3)
        menu = self.drawn_popup(windows, "the statistics summary's menu")
        self.shot("statistics-summary-menu")
        self.click_menu_row(menu, 0, SUMMARY_MENU_ROWS, "the statistics summary's menu")
        wait_for("the statistics report again", report_drawn, 90, 0.3)
        self.wait_drawn((mx + report[0], my + report[1], mx + report[2], my + report[3]), "the refreshed report")
        again = self.shot("statistics-summary-refreshed", self.main)
        rows_again = len(pictures.ink_rows(again.crop(report)))
        if rows_again < REPORT_ROWS:
            raise WalkFailure(f"after Refresh the report shows {rows_again} lines")
        return f"the report shows {rows} lines, {rows_again} after Refresh"

    def research_tabs(self):
        """The research pages' tab row in the main window, right of the
        look-out bar: (top, bottom, the labels' column spans), or None while
        it is not drawn. The tab row is the first band of text whose labels
        stand apart as four."""
        image = self.x.grab(self.main)
        # The tabs stand level with the look-out bar's first picture (drawn
        # lit while its section shows, so it is placed from the others).
        found = [(i, f[1]) for i, f in enumerate(pictures.find_icon(image, pictures.lookout_icon(s))
                                                 for s in range(1, pictures.LOOKOUT_SECTIONS + 1)) if f]
        if len(found) < 2:
            return None
        (first, first_top), (last, last_top) = found[0], found[-1]
        spacing = (last_top - first_top) / (last - first)
        start = max(0, int(first_top - first * spacing) - 12)
        pane = image.crop((LOOKOUT_WIDTH, start, image.width - 20, image.height - 40))
        for top, bottom in pictures.ink_rows(pane):
            if not 6 <= bottom - top <= 20:
                continue
            labels = pictures.ink_columns(pane.crop((0, top, pane.width, bottom + 1)))
            if len(labels) == RESEARCH_TABS:
                return start + top, start + bottom, labels
        return None
