"""The walk's step through an encrypted page: Tools -> "Encrypt Files..."
writes it into the HTTP peer's site folder, the "qdlhttp:" address opens it
after the password question. A part of the Walk class (user_walk.py): it
uses the walk's display, trace log, shots and HTTP peer."""
import os

import pictures
from xsession import WalkFailure, wait_for

SECRET_TITLE = "Walk Secret"
SECRET_COLOUR = (192, 96, 0)
SECRET_FILE = "secret.htm"
PASSWORD = "Walk-Page-Key"
WRONG_PASSWORD = "not-the-key"
DIALOG = "^Select Files to Encrypt$"


class EncryptedPageSteps:
    def encrypted_page(self):
        """(d6) Tools -> "Encrypt Files...": the page the walk wrote is added
        through the file dialog, the HTTP peer's site folder typed as the
        destination, "Secret Password" chosen and the password typed;
        Encrypt writes the encrypted page there (the completion box says so,
        the file holds none of the page's text). The address typed with
        "qdlhttp:" asks for the password: a wrong one asks again, the right
        one shows the page (its colour painted, its title in the caption,
        the peer asked for the file)."""
        source = os.path.join(self.work, "pages", SECRET_FILE)
        os.makedirs(os.path.dirname(source), exist_ok=True)
        with open(source, "w") as f:
            f.write(f"<html><head><title>{SECRET_TITLE}</title></head>"
                    f"<body bgcolor=\"#{bytes(SECRET_COLOUR).hex()}\"><p>{SECRET_TITLE} marker</p></body></html>")
        written = self.encrypt_files(source, self.site)
        address = f"qdlhttp://127.0.0.1:{self.peer_port}/{SECRET_FILE}"
        asked = self.get_count("/" + SECRET_FILE)
        self.enter_address(address)
        first = self.answer_password(WRONG_PASSWORD)
        self.answer_password(PASSWORD, first)
        self.wait_caption(f"^{SECRET_TITLE} - ")
        self.wait_get("/" + SECRET_FILE, asked)
        self.wait_painted(SECRET_COLOUR, "the decrypted page's body")
        image = self.shot("encrypted-page", self.main)
        pictures.assert_colour_area(image, SECRET_COLOUR, "the decrypted page's body", 0.3)
        return f"{written} bytes encrypted; caption {self.main_caption()!r}"

    def encrypt_files(self, source, folder):
        """The dialog's run over one file into the folder: the encrypted
        file's size."""
        self.x.wait_active(self.main)
        menu = self.pop_menu(["alt+t"], "the Tools menu")
        self.shot("tools-menu")
        # Administration..., Alarm Settings..., Collaboration..., then
        # "Encrypt Files..." of eleven items.
        known = set(self.x.windows(DIALOG))
        self.click_menu_row(menu, 3, 11, "the Tools menu")
        dialog = self.new_window(DIALOG, known, 60)
        image = self.drawn_window(dialog, "the Encrypt Files dialog", "encrypt-files-dialog")
        dx, dy, dw, _ = self.x.geometry(dialog)
        # Its white fields, top to bottom: the source list, the destination
        # and the password.
        fields = pictures.white_fields(image)
        if len(fields) < 3:
            raise WalkFailure(f"the Encrypt Files dialog shows {len(fields)} white fields, not the list, the folder "
                              "and the password")
        listed, destination, password = fields[0], fields[-2], fields[-1]
        # "Add files..." is the button right of the list, at its top: the
        # file dialog takes the file's path.
        words = pictures.ink_columns(image.crop((listed[2] + 4, listed[1], dw, listed[1] + 30)))
        if not words:
            raise WalkFailure("no Add files... button right of the source list")
        self.x.click(dx + listed[2] + 4 + (words[0][0] + words[-1][1]) // 2, dy + listed[1] + 14)
        chooser = self.new_window(DIALOG, known | {dialog}, 60)
        self.x.wait_active(chooser)
        self.wait_drawn(self.window_area(chooser), "the file dialog")
        self.x.type(source)
        self.shot("encrypt-files-chooser", chooser)
        self.x.key("Return")
        wait_for("the file dialog to close", lambda: chooser not in self.x.windows(DIALOG), 30)
        self.x.wait_active(dialog)
        wait_for("the file in the source list",
                 lambda: pictures.ink_rows(self.x.grab(dialog).crop(listed)), 30, 0.2)
        self.click_field(dialog, destination)
        self.x.type(folder)
        # "Secret Password": the radio button left of the password field.
        image = self.grab_settled(dialog, "the encryption dialog")
        label = pictures.ink_columns(image.crop((0, password[1], password[0] - 4, password[3] + 1)))
        if not label:
            raise WalkFailure("no Secret Password choice left of the password field")
        self.x.click(dx + (label[-1][0] + label[-1][1]) // 2, dy + (password[1] + password[3]) // 2)
        self.click_field(dialog, password)
        self.x.type(PASSWORD)
        self.wait_drawn(self.window_area(dialog), "the filled dialog")
        self.shot("encrypt-files-filled", dialog)
        self.mark()
        self.x.key("Return")
        self.answer_box("File encryption completed...", known={dialog})
        target = os.path.join(folder, os.path.basename(source))
        if not os.path.isfile(target):
            raise WalkFailure(f"no encrypted page at {target}")
        with open(target, "rb") as f:
            data = f.read()
        if not data.startswith(b"<!--") or SECRET_TITLE.encode() in data:
            raise WalkFailure(f"{target} is not an encrypted page: {data[:60]!r}")
        self.x.wait_active(dialog)
        self.x.key("Escape")
        self.x.wait_no_window(DIALOG, 30)
        return len(data)

    def click_field(self, window, field):
        wx, wy, _, _ = self.x.geometry(window)
        self.x.click(wx + (field[0] + field[2]) // 2, wy + (field[1] + field[3]) // 2)

    def answer_password(self, password, answered=None):
        """The "Password Required" question (another than the one
        `answered`): the password typed, OK. Its window."""
        box = self.new_window("^Password Required$", {answered}, 60)
        image = self.drawn_window(box, "the password question", "password-required")
        # Its one white field, the password's, has the focus.
        if len(pictures.white_fields(image, 150)) != 1:
            raise WalkFailure("the password question shows no password field")
        self.x.type(password)
        self.x.key("Return")
        wait_for("the password question to close", lambda: box not in self.x.windows("^Password Required$"), 30)
        return box
