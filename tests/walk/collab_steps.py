"""The walk's steps through the collaboration window: Tools ->
"Col&laboration..." shows it in front with its Chat page; a click on its
QuickShare tab shows the slots; Escape puts it away again. Then a second
session at the server (cvclient, logged on as the walk's user) says a line
to everyone: the window comes up with it, the user answers with real keys
and Sen&d, and the second session receives the answer. A part of the Walk
class (user_walk.py): it uses the walk's display, menus, shots, trace log and
cvclient."""
import os
import re
import struct
import subprocess
import threading

import pictures
from menus import TOOLS_MENU_ROWS
from xsession import WalkFailure, wait_for

COLLABORATION = r" - Project Collaboration - "
# "Col&laboration..." in the Tools menu: after Administration and Alarm Settings.
COLLABORATION_ROW = 2
# The server's channel of user commands (chat lines among them).
CHANNEL_USER_COMMANDS = 35
# What the programs write their records as: the version, and the record
# types of a user command and of its chat line.
RECORD_VERSION = 120
COMMAND_RECORD, CHAT_RECORD = 30, 61
CHAT_COMMAND, TO_EVERYONE, ALL_USERS_ROOM = 1, 0x01, 2


def record(kind, body):
    """A versioned record: version, length, an empty check field and the
    type, then the fields."""
    return struct.pack("<HHHH", RECORD_VERSION, len(body) + 4, 0, kind) + body


def text_field(data):
    return struct.pack("<H", len(data)) + data


def chat_command(line):
    """A user command carrying a chat line of the All Users room, to every
    session (the server fills in the sender and the time)."""
    chat = record(CHAT_RECORD, text_field(line.encode()) + bytes([ALL_USERS_ROOM]))
    return record(COMMAND_RECORD, struct.pack("<II", CHAT_COMMAND, 0) + text_field(b"") + struct.pack("<dI", 0, TO_EVERYONE)
                  + text_field(chat) + struct.pack("<I", 0))


def wait_for_value(condition, timeout):
    """Whether the condition came true within the time (no failure)."""
    try:
        wait_for("", condition, timeout, 0.2)
        return True
    except WalkFailure:
        return False


class SecondSession:
    """cvclient kept running: lines are written to it as the walk goes; what
    it prints is collected."""

    def __init__(self, client, port, env):
        self.lines = []
        self.process = subprocess.Popen([client, f"127.0.0.1:{port}", "-hex"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line.rstrip("\n"))

    def send(self, *lines):
        self.process.stdin.write("".join(line + "\n" for line in lines))
        self.process.stdin.flush()

    def said(self):
        return "\n".join(self.lines)

    def close(self):
        if self.process.poll() is None:
            try:
                self.send("quit")
                self.process.stdin.close()
                self.process.wait(30)
            except (OSError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()
        self.reader.join(10)


class CollabSteps:
    def collaboration(self):
        """(d12) The collaboration window from the Tools menu, its QuickShare
        tab, then Escape."""
        self.x.wait_active(self.main)
        menu = self.pop_menu(["alt+t"], "the Tools menu")
        self.shot("tools-menu-collaboration")
        self.click_menu_row(menu, COLLABORATION_ROW, TOOLS_MENU_ROWS, "the Tools menu")
        # The window may exist already, minimised since a visitor came.
        window = wait_for("the collaboration window in front",
                          lambda: next((w for w in self.x.windows(COLLABORATION) if self.x.active() == w), None), 60)
        chat = self.drawn_window(window, "the collaboration window", "collaboration-chat")
        if not pictures.ink_rows(chat):
            raise WalkFailure("the collaboration window shows no text")
        caption = self.x.name(window)

        # The QuickShare tab: the third of the tab row, after Chat and
        # Noticeboard; the page under the tabs changes.
        x, y, _, _ = self.x.geometry(window)
        before = self.x.grab(window)
        self.x.click(x + 265, y + 25)
        wait_for("the QuickShare page drawn", lambda: pictures.changed_box(before, self.x.grab(window), 60), 30, 0.3)
        self.shot("collaboration-quickshare", window)

        self.x.key("Escape")
        wait_for("the collaboration window put away", lambda: self.x.active() != window, 30)
        return f"window {caption!r} shown, its QuickShare tab drawn"

    def chat_with_second_session(self):
        """(d13) A second session of the walk's user opens the program's
        project and says a line to everyone: the collaboration window, put
        away before, comes up in front with the line in its All Users view.
        The user clicks into the message box, types an answer and presses
        Alt+D (Sen&d): the answer shows under the line, and the second
        session receives it from the server."""
        self.x.wait_active(self.main)
        opened = re.findall(r"SetProject\(aProjectId=(\d+)\)", self.log())
        if not opened:
            raise WalkFailure("the trace shows no project opened")
        second = SecondSession(self.o.client, self.port,
                               dict(self.x.env, CORVALLUMEN_HOME=os.path.join(self.work, "client")))
        try:
            return self.chat_both_ways(second, int(opened[-1]))
        except WalkFailure as e:
            raise WalkFailure(f"{e}; cvclient said: {second.said()[-1500:]}") from None
        finally:
            second.close()
            with open(os.path.join(self.work, "second-session.txt"), "w", encoding="utf-8") as f:
                f.write(second.said())

    def chat_both_ways(self, second, project):
        second.send(f'Logon {self.admin["login"]} {self.admin["password"]} ""', "wait 0x8008",
                    f"OpenProject {project} 2", "wait 14")
        # A visitor: the window's caption counts it, even while it is put away.
        wait_for("the collaboration window to count the second session",
                 lambda: self.x.xdo("search", "--name", r"^1 visitors" + COLLABORATION, check=False).split(), 60, 0.3)
        hello = "Hello from the second session"
        second.send("UserCommandSend hex:" + chat_command(hello).hex())
        # The window shows with the line in its All Users view (its message
        # box's caret blinks: the window is never still, so the wait is for
        # the line).
        window, image, message, view, lines = wait_for(
            "the collaboration window shown with the line in its All Users view",
            lambda: next(filter(None, map(self.line_shown, self.x.windows(COLLABORATION))), None), 60, 0.3)
        # It comes in front by itself (a window manager may still keep the focus where it was).
        in_front = wait_for_value(lambda: self.x.active() == window, 10)
        self.shot("collaboration-line-arrived", window, image)

        # The answer: a click into the message box, the keys, Alt+D.
        x, y, _, _ = self.x.geometry(window)
        self.x.click(x + (message[0] + message[2]) // 2, y + (message[1] + message[3]) // 2)
        answer = "Answer typed in the walk"
        self.x.wait_active(window)
        self.x.type(answer)
        self.x.key("alt+d")
        before = image.crop(view)
        wait_for("the answer shown in the All Users view",
                 lambda: len(pictures.ink_rows(self.x.grab(window).crop(view))) > len(lines), 60, 0.3)
        after = self.shot("collaboration-answer-sent", window)
        grown = pictures.changed_box(before, after.crop(view))
        if not grown or grown[1] <= lines[0][0]:
            raise WalkFailure(f"the answer is not drawn below the line: changed {grown}, line {lines[0]}")
        # The message box is empty again: no ink right of where its caret blinks.
        if pictures.ink_rows(after.crop((message[0] + 10, message[1] + 2, message[2] - 4, message[3] - 2))):
            raise WalkFailure("the message box still holds text after Sen&d")

        # From outside: the second session got the answer on the user-command channel.
        wanted = answer.encode().hex()
        wait_for("the second session to receive the answer",
                 lambda: any(line.startswith("MSG ") and wanted in line for line in list(second.lines)), 60, 0.3)
        caption = self.x.name(window)
        self.x.key("Escape")
        wait_for("the collaboration window put away", lambda: self.x.active() != window, 30)
        return (f"{hello!r} shown in {caption!r}{' (came in front)' if in_front else ''}, "
                f"{answer!r} received by the second session")

    def line_shown(self, window):
        """The window, its capture, its message box, its All Users view and
        the view's lines of text, once a line shows there; else None."""
        try:
            # A minimised window is mapped off the screen (its capture is empty).
            image = self.x.grab(window)
            message, view = self.chat_fields(image)
        except (WalkFailure, ValueError):
            return None
        lines = pictures.ink_rows(image.crop(view))
        return (window, image, message, view, lines) if lines else None

    @staticmethod
    def chat_fields(image):
        """In a capture of the Chat page: the message box (the lowest white
        field right of the users list) and the All Users view above it (the
        white fields starting at the same left edge, the text between them
        included)."""
        fields = [f for f in pictures.white_fields(image) if f[0] > image.width // 4]
        if not fields:
            raise WalkFailure("the Chat page shows no message box")
        message = max(fields, key=lambda f: f[3])
        above = [f for f in fields if abs(f[0] - message[0]) <= 3 and f[3] < message[1] - 10]
        if not above:
            raise WalkFailure(f"the Chat page shows no All Users view above the message box {message}")
        # The lines start at the view's top, cutting its white: the view's
        # top is where its white left margin ends.
        pixels = image.convert("RGB").load()
        left, top = message[0], min(f[1] for f in above)
        while top > 0 and all(c > 250 for c in pixels[left + 1, top - 1]):
            top -= 1
        view = (left, top, max(f[2] for f in above) + 1, max(f[3] for f in above) + 1)
        return message, view
