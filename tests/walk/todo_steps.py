"""The walk's step through a to-do task: Project -> "Add To-Do Task" ->
"Current Project..." gives the user a task on the page shown, Tools ->
"To-Do Tasks..." lists it. A part of the Walk class (user_walk.py): it uses
the walk's display, trace log, cvclient and shots."""
import re

import pictures
from menus import PROJECT_MENU_ROWS, TOOLS_MENU_ROWS
from xsession import WalkFailure

EDITOR = r"^Add To-Do Task - "
TODO_LIST = r"^My To-Do Tasks \(project: "
# "Add To-Do Task" is the Project menu's eighth row (Login..., New...,
# Project Wizard..., Project Manager..., Project Properties..., the two Add
# bookmark items); "To-Do Tasks..." the Tools menu's seventh.
ADD_TASK_ROW = 7
TODO_LIST_ROW = 6
DESCRIPTION = "Walk task: read the lens patent"
# The to-do stream's channel, as cvclient waits for it.
CHANNEL_TASKS = 44


class ToDoSteps:
    def todo_task(self):
        """(d8) Project -> "Add To-Do Task" -> "&Current Project...": the
        task editor for the open project, linked to the page shown; the user
        types a description, goes to "&Priority" and presses Return (OK);
        the server holds the task, linked to the page. Then Tools ->
        "To-&Do Tasks..." shows "My To-Do Tasks (project: ...)" with one
        pending task; Escape closes it."""
        self.x.wait_active(self.main)
        known = set(self.x.windows(EDITOR))
        menu = self.pop_menu(["alt+p"], "the Project menu")
        windows = self.x.visible()
        self.click_menu_row(menu, ADD_TASK_ROW, PROJECT_MENU_ROWS, "the Project menu")
        self.drawn_popup(windows, "the Add To-Do Task submenu")
        self.shot("project-menu-add-task")
        self.x.key("c")
        editor = self.new_window(EDITOR, known, 60)
        self.drawn_window(editor, "the task editor", "task-editor")
        # The description has the focus; a task for oneself asks nothing more.
        self.x.type(DESCRIPTION)
        self.wait_drawn(self.window_area(editor), "the filled task editor")
        self.shot("task-editor-filled", editor)
        since = len(self.log())
        self.x.key("alt+p")
        self.x.key("Return")
        self.x.wait_no_window(EDITOR, 30)
        self.wait_log("TodoUpdate(", 30, since)
        record = self.server_task(DESCRIPTION)
        # The page shown is step d6's encrypted page, at its qdlhttp address.
        if not re.search(r'LinkedUrl="[a-z]+://127\.0\.0\.1:\d+/', record):
            raise WalkFailure(f"the task at the server is not linked to the page shown: {record}")

        self.x.wait_active(self.main)
        known = set(self.x.windows(TODO_LIST))
        menu = self.pop_menu(["alt+t"], "the Tools menu")
        self.shot("tools-menu-todo")
        self.click_menu_row(menu, TODO_LIST_ROW, TOOLS_MENU_ROWS, "the Tools menu")
        window = self.new_window(TODO_LIST, known, 60)
        image = self.drawn_window(window, "the to-do list", "todo-list")
        # The task's row is drawn in the list: ink across the window's width
        # under the tabs and the column headers.
        if not pictures.ink_rows(image):
            raise WalkFailure("the to-do list window shows no text")
        caption = self.x.name(window)
        self.x.key("Escape")
        self.x.wait_no_window(TODO_LIST, 30)
        return f"task {record!r}; the list {caption!r} shown"

    def server_task(self, description):
        """The user's task of that description at the server (cvclient's
        line), asked again until it comes."""
        script = (f'Logon {self.admin["login"]} {self.admin["password"]} ""\nwait 0x8008\n'
                  f"TodoEnum 9 -1\nwait {CHANNEL_TASKS}\nquit\n")
        found = self.server_lines(f"the task {description!r} at the server", script,
                                  rf'RECORD task [^\n]*Description="{re.escape(description)}"[^\n]*')
        return found.group(0)
