"""Where the walk's items sit in the program's menus.

The walk reaches some View items by going up from the menu's top, which
wraps to the last item not greyed; greyed items are skipped. The list names
the View menu's enabled items from the bottom up, so a step counts its key
presses here and a newly working item is added in one place."""

# From the bottom of the View menu up.
VIEW_MENU_FROM_BOTTOM = ["Select Skin", "Sticky Notes", "Project Page", "Explorer Bar", "Roamrecorder", "Domainsift",
                         "ClipPad", "Project Organizer", "Snippets"]


def view_menu_ups(item):
    """The Up presses from the View menu's first item to `item`."""
    return ["Up"] * (VIEW_MENU_FROM_BOTTOM.index(item) + 1)

# The Project menu's rows, greyed ones included.
PROJECT_MENU_ROWS = 23
# The Tools menu's rows, greyed ones included.
TOOLS_MENU_ROWS = 11
