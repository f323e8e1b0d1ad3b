#!/usr/bin/env python3
"""Logons refused right after a lost connection, on a real display with a
window manager: the real corvallumen process logged on to a cvserver of its
own, the server killed (SIGKILL) and started again while another session
holds the account's only place (SessionsPerAccount 1), and the user's OK in
the logon dialog that follows refused each time (7106). Every refusal box
must be mapped by the window manager (WM_STATE Normal), viewable and the
active window, so that the user can read it and answer it with Return; the
logon dialog comes back under it each time.

  refused_logons.py --program build/corvallumen --server build/cvserver \
                    --client build/cvclient [--rounds N]

The first round loses a logged-on session; each later one loses the
connection while the logon dialog asks again after a refusal. Driven only
by X input (xdotool), judged from outside (window states, the trace log).
Exits 77 (skipped) without Xvfb, openbox, the X tools or PIL.
"""
import os
import subprocess
import sys
import tempfile


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from display_needs import skip_unless_ready  # noqa: E402
skip_unless_ready("the refused logons")
from xsession import WalkFailure, wait_for  # noqa: E402
# registry_file and write_registry are taken from here by other walks too.
from program_harness import (PASSWORD, USER, ProgramHarness, registry_file,  # noqa: E402,F401
                             run_walk, walk_options, write_registry)


class RefusedLogons(ProgramHarness):
    def __init__(self, options):
        super().__init__(options, tempfile.mkdtemp(prefix="cv-refused-"))
        self.holder_home = os.path.join(self.work, "holder")
        os.makedirs(self.holder_home)
        self.holder = None

    def processes(self):
        return [self.program, self.holder, self.server]

    # ---- the session that holds the account's place -----------------------------------------

    def kill_server(self):
        super().kill_server()
        if self.holder:
            self.holder.kill()
            self.holder.wait()
            self.holder = None

    def hold_the_account(self):
        """Another session of the user's, logged on and kept: the account's
        one place is taken."""
        env = dict(os.environ, CORVALLUMEN_HOME=self.holder_home)
        self.holder = subprocess.Popen([self.o.client, f"127.0.0.1:{self.port}"], env=env, stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.holder.stdin.write(f'Logon {USER} {PASSWORD} ""\nwait 0x8008 60000\n')
        self.holder.stdin.flush()
        for line in self.holder.stdout:
            if line.startswith("WAITED"):
                return
            if line.startswith(("TIMEOUT", "CLOSED")):
                break
        raise WalkFailure("the second session did not log on")

    # ---- the program ------------------------------------------------------------------------

    def refusal_box(self, known, since, round_number):
        """The refusal's box: made after the trace says so, mapped by the
        window manager and active. Fails when it is made but not shown."""
        try:
            self.wait_log("ERROR 7106", since)
        except WalkFailure:
            # What the program said of the logon instead, for the next one
            # to read.
            said = [line for line in self.log()[since:].splitlines() if "ERROR" in line or "Logon" in line]
            raise WalkFailure(f"round {round_number}: the logon was not refused with 7106; the trace said since: "
                              + ("\n  ".join([""] + said[-15:]) if said else "nothing of the logon")) from None
        last = {}

        def shown():
            for window in self.product_windows() - known:
                state = self.window_state(window)
                if state is None:
                    continue
                last[window] = state
                if state == (True, True) and self.x.active() == window:
                    return window
            return None
        try:
            return wait_for("the refusal box mapped and active", shown, 30)
        except WalkFailure:
            states = {w: {"viewable": s[0], "WM_STATE Normal": s[1], "geometry": self.x.placement(w)[:4]}
                      for w, s in last.items()}
            active = self.x.active()
            raise WalkFailure(f"round {round_number}: the refusal box is not shown: {states or 'no box made'}; "
                              f"the active window is {active} ({self.x.name(active) if active else None!r})") from None

    def answer_refusal(self, box, round_number):
        """Return closes the refusal box. Under the sanitizers the program's
        thread can stall for a few hundred milliseconds just as the box
        comes up: the window manager shows the box active, but the toolkit
        takes the key for the window the box blocks until it has caught up
        with the focus, and drops it. A user presses again; so does the
        walk, once, and says so. What the walk holds the program to is the
        box on the screen, in front, and answered by the keys."""
        def closed():
            return self.window_state(box) in (None, (False, False))
        self.x.key("Return")
        try:
            wait_for("the refusal box answered", closed, 5)
            return
        except WalkFailure:
            pass
        if self.x.active() != box:
            raise WalkFailure(f"round {round_number}: the refusal box lost the focus before it was answered")
        print(f"round {round_number}: the first Return did not reach the refusal box; pressed again", flush=True)
        self.x.key("Return")
        wait_for("the refusal box answered", closed, 30)

    def run(self):
        self.set_up_server({"SessionsPerAccount": 1})
        self.start_server()
        self.start_program()
        # Logged on, with the account's place free.
        self.answer_logon()
        self.wait_log("Logon state 6", 0)
        wizard = self.x.wait_window("^Project Wizard$", 120)
        self.x.wait_active(wizard)
        self.x.key("Escape")
        self.x.wait_no_window("^Project Wizard$", 30)
        for round_number in range(1, self.o.rounds + 1):
            # The connection goes; the server comes back with the account's
            # place taken by another session.
            self.kill_server()
            self.start_server()
            self.hold_the_account()
            self.answer_boxes_until_logon()
            before, since = self.answer_logon()
            box = self.refusal_box(before, since, round_number)
            self.answer_refusal(box, round_number)
            # The logon dialog asks again, in front, taking the keys (the
            # server soon closes a connection that did not log on: its box
            # is answered too).
            self.answer_boxes_until_logon()
            print(f"round {round_number}: the refusal box was shown and answered", flush=True)
        # The last logon dialog cancelled: the program ends.
        self.x.key("Escape")
        code = self.program.wait(120)
        if code != 0:
            raise WalkFailure(f"the program ended with {code}")


def main():
    options = walk_options(("--rounds", {"type": int, "default": 8}))
    test = RefusedLogons(options)
    # What the user saw at a failure is kept with the logs.
    return run_walk(test, test.work, "refused logons", f"{options.rounds} rounds passed")


if __name__ == "__main__":
    sys.exit(main())
