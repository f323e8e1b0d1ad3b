#!/usr/bin/env python3
"""cvclient processes that quit with a session held, against a real cvserver
on 127.0.0.1, several at a time and their script ending in each of the ways
a caller ends it: each ends by itself with exit code 0 and writes nothing to
standard error. One such process once aborted in the allocator as it ended,
its reader of the script still running beside the exit handlers; under the
sanitizers (scripts/sanitize.sh runs this test with the programs of its
tree) a write to freed memory is reported and ends the process.

usage: cvclient_quit_test.py --client CVCLIENT --server CVSERVER"""
import argparse
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = None
# Within the sessions one account may hold, the administrator's own among them.
AT_ONCE = 8
WAVES = 2
# Generous bounds for a busy two-core machine (under the sanitizers too).
START_S = 120
CLIENT_S = 180
LOGON = 'Logon admin secret ""\nwait 0x8008 120000\n'


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class QuittingClients(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.mkdtemp(prefix="cvclient-quit-")
        cls.server = None
        for _ in range(5):  # another process may take the port first
            cls.port = free_port()
            env = dict(os.environ, CORVALLUMEN_HOME=os.path.join(cls.home, "server"))
            server = subprocess.Popen([ARGS.server, "-ports=127.0.0.1:%d" % cls.port], env=env,
                                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      text=True)
            line = server.stdout.readline()  # "READY ..." or the end of its output
            if line.startswith("READY"):
                cls.server = server
                break
            server.kill()
            server.wait()
        if cls.server is None:
            raise RuntimeError("cvserver did not start")
        made = cls.client("admin", "LogonNewUser user=admin,full=Admin secret 0\nwait 0x8008 120000\nquit\n")
        out, err = made.communicate(timeout=START_S)
        if "WAITED 0x8008" not in out:
            raise RuntimeError("the first administrator was not made:\n" + out + err)

    @classmethod
    def tearDownClass(cls):
        if cls.server:
            cls.server.terminate()
            try:
                cls.server.communicate(timeout=60)
            except subprocess.TimeoutExpired:
                cls.server.kill()
                cls.server.communicate()
        shutil.rmtree(cls.home, ignore_errors=True)

    @classmethod
    def client(cls, name, script=None):
        env = dict(os.environ, CORVALLUMEN_HOME=os.path.join(cls.home, name))
        for variable in ("QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(variable, None)
        process = subprocess.Popen([ARGS.client, "127.0.0.1:%d" % cls.port], env=env, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, bufsize=1)
        if script is not None:
            process.stdin.write(script)
            process.stdin.flush()
        return process

    @staticmethod
    def close_input(process):
        process.stdin.close()
        process.stdin = None  # communicate() no longer flushes it

    def check_ended(self, process, out, err):
        self.assertEqual(process.returncode, 0, out + err)
        self.assertEqual(err, "", out)
        self.assertIn("WAITED 0x8008\n", out, err)

    def test_input_ends_with_the_script(self):
        for wave in range(WAVES):
            clients = [self.client("script%d" % i, LOGON + "quit\n") for i in range(AT_ONCE)]
            for process in clients:
                self.close_input(process)  # the reader meets the end while the tool runs
            for process in clients:
                out, err = process.communicate(timeout=CLIENT_S)
                self.check_ended(process, out, err)

    def test_input_ends_right_after_quit(self):
        for wave in range(WAVES):
            clients = [self.client("quit%d" % i, LOGON) for i in range(AT_ONCE)]
            outs = []
            for process in clients:
                out = ""
                deadline = time.monotonic() + CLIENT_S
                while "WAITED 0x8008" not in out and time.monotonic() < deadline:
                    line = process.stdout.readline()
                    if not line:
                        break
                    out += line
                # The end of the input comes while the tool quits and its
                # exit handlers run.
                process.stdin.write("quit\n")
                self.close_input(process)
                outs.append(out)
            for process, before in zip(clients, outs):
                out, err = process.communicate(timeout=CLIENT_S)
                self.check_ended(process, before + out, err)

    def test_input_open_until_the_exit(self):
        for wave in range(WAVES):
            clients = [self.client("open%d" % i, LOGON + "quit\n") for i in range(AT_ONCE)]
            for process in clients:
                deadline = time.monotonic() + CLIENT_S
                while process.poll() is None and time.monotonic() < deadline:
                    time.sleep(0.05)  # polls the process's end; the input stays open
                self.assertIsNotNone(process.poll(), "cvclient did not end after quit")
                self.close_input(process)
                out, err = process.communicate(timeout=CLIENT_S)
                self.check_ended(process, out, err)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", required=True)
    parser.add_argument("--server", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
