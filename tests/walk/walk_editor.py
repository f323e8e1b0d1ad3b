#!/usr/bin/env python3
"""A desktop's text editor as far as the walk needs one: the application a
walk's XDG lists register for text/plain, run by the program as
`walk_editor.py CONTROL FILE`. It says it has the file open, then does what
the walk asks through files in the folder CONTROL, named by its process id:

  opened-PID   written by the editor: the path of the file it edits
  PID.save     written by the walk: the text to save into the file (the
               editor writes it as a user's save does, then removes this
               file and writes PID.saved)
  PID.quit     written by the walk: the editor ends

It ends on its own after a bound (a walk that failed leaves no editor
running for long).
"""
import os
import sys
import time

BOUND_SECONDS = 900


def put(path, text):
    """Writes the whole file under another name first, so that a reader
    never sees half of it."""
    with open(path + ".part", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(path + ".part", path)


def main():
    control, edited = sys.argv[1], os.path.abspath(sys.argv[2])
    me = str(os.getpid())
    put(os.path.join(control, f"opened-{me}"), edited)
    save, quit_ = os.path.join(control, f"{me}.save"), os.path.join(control, f"{me}.quit")
    deadline = time.monotonic() + BOUND_SECONDS
    while time.monotonic() < deadline:
        if os.path.exists(save):
            with open(save, encoding="utf-8") as f:
                text = f.read()
            # Saved in place, as an editor saves a file it has open.
            with open(edited, "w", encoding="utf-8") as f:
                f.write(text)
            os.remove(save)
            put(os.path.join(control, f"{me}.saved"), text)
        if os.path.exists(quit_):
            return 0
        time.sleep(0.1)
    return 1


if __name__ == "__main__":
    sys.exit(main())
