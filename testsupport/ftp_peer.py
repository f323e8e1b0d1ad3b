#!/usr/bin/env python3
"""A small read-only FTP server for the tests, on 127.0.0.1 at a free port.

Prints the port on the first line of stdout; ends when stdin closes.
  --site DIR   the folder served as "/" (read-only; paths that lead out of
               it, also through symbolic links, are refused with 550)
  --log FILE   appends one JSON line per command received: {"cmd", "arg"}
               (PASS's argument is not logged)
  --stall WORD never answers the command WORD (or, for "greeting", never
               greets): the connection stays open and silent

Log-on: USER anonymous (or ftp), any PASS; other users are refused (530),
and every command but USER, PASS, SYST, FEAT, NOOP and QUIT needs the log-on.
Commands: USER PASS SYST FEAT TYPE PWD CWD CDUP PASV EPSV SIZE MDTM REST
LIST NLST RETR NOOP QUIT. Others, the writing ones among them, get 502.
Sizes are those of the files in bytes (TYPE makes no difference); MDTM
answers the modification time in UTC as YYYYMMDDHHMMSS.
"""
import argparse
import asyncio
import json
import os
import posixpath
import stat
import sys
import time

LOGGED_OFF_COMMANDS = {"USER", "PASS", "SYST", "FEAT", "NOOP", "QUIT"}
ANONYMOUS = {"anonymous", "ftp"}
DATA_WAIT_SECONDS = 10


class Session:
    def __init__(self, site, log, stall, reader, writer):
        self.root = os.path.realpath(site)
        self.log = log
        self.stall = (stall or "").upper()
        self.reader = reader
        self.writer = writer
        self.cwd = "/"
        self.user = None
        self.logged_on = False
        self.rest = 0
        self.passive = None  # the listening server of the next transfer
        self.data = None     # future: the (reader, writer) of its connection

    async def reply(self, text):
        self.writer.write((text + "\r\n").encode("utf-8"))
        await self.writer.drain()

    def record(self, cmd, arg):
        if not self.log:
            return
        with open(self.log, "a", encoding="utf-8") as out:
            out.write(json.dumps({"cmd": cmd, "arg": "" if cmd == "PASS" else arg}) + "\n")

    # Paths -----------------------------------------------------------------

    def virtual(self, arg):
        """The served path an argument names (absolute, normalised)."""
        path = posixpath.normpath(posixpath.join(self.cwd, arg or "."))
        return "/" if path in ("", ".", "//") else "/" + path.lstrip("/")

    def local(self, arg):
        """The real path an argument names inside the site, or None."""
        real = os.path.realpath(os.path.join(self.root, self.virtual(arg).lstrip("/")))
        if real != self.root and not real.startswith(self.root + os.sep):
            return None
        return real

    def file_of(self, arg):
        path = self.local(arg)
        return path if path and os.path.isfile(path) else None

    # Commands ----------------------------------------------------------------

    async def silent(self):
        """Reads on without answering until the client goes."""
        while await self.reader.read(4096):
            pass

    async def run(self):
        if self.stall == "GREETING":
            await self.silent()
            self.writer.close()
            return
        await self.reply("220 Test FTP peer ready")
        try:
            while True:
                line = await self.reader.readline()
                if not line:
                    break
                text = line.decode("utf-8", "replace").rstrip("\r\n")
                cmd, _, arg = text.partition(" ")
                cmd = cmd.upper()
                self.record(cmd, arg)
                if cmd == self.stall:
                    await self.silent()
                    break
                if not self.logged_on and cmd not in LOGGED_OFF_COMMANDS:
                    await self.reply("530 Please log in with USER and PASS")
                    continue
                handler = getattr(self, "do_" + cmd, None) if cmd.isalpha() else None
                if handler is None:
                    await self.reply("502 Command not implemented")
                    continue
                if await handler(arg) is False:
                    break
        except (ConnectionError, asyncio.IncompleteReadError):
            pass
        finally:
            self.close_passive()
            self.writer.close()

    async def do_USER(self, arg):
        self.logged_on = False
        if arg.lower() in ANONYMOUS:
            self.user = arg
            await self.reply("331 Anonymous log-on: send any password")
        else:
            self.user = None
            await self.reply("530 Only anonymous log-on is served")

    async def do_PASS(self, arg):
        if self.user is None:
            await self.reply("503 Send USER first")
            return
        self.logged_on = True
        await self.reply("230 Logged on")

    async def do_SYST(self, arg):
        await self.reply("215 UNIX Type: L8")

    async def do_FEAT(self, arg):
        await self.reply("211-Features:\r\n EPSV\r\n MDTM\r\n PASV\r\n REST STREAM\r\n SIZE\r\n211 End")

    async def do_NOOP(self, arg):
        await self.reply("200 NOOP ok")

    async def do_QUIT(self, arg):
        await self.reply("221 Goodbye")
        return False

    async def do_TYPE(self, arg):
        kind = arg.strip().upper()
        if kind in ("A", "A N", "I", "L 8"):
            await self.reply("200 Type set to " + kind)
        else:
            await self.reply("504 Type not served")

    async def do_PWD(self, arg):
        await self.reply('257 "%s" is the current folder' % self.cwd.replace('"', '""'))

    async def do_CWD(self, arg):
        path = self.local(arg)
        if path is None or not os.path.isdir(path):
            await self.reply("550 No such folder")
            return
        self.cwd = self.virtual(arg)
        await self.reply("250 Folder changed")

    async def do_CDUP(self, arg):
        await self.do_CWD("..")

    async def do_SIZE(self, arg):
        path = self.file_of(arg)
        if path is None:
            await self.reply("550 No such file")
            return
        await self.reply("213 %d" % os.path.getsize(path))

    async def do_MDTM(self, arg):
        path = self.file_of(arg)
        if path is None:
            await self.reply("550 No such file")
            return
        stamp = time.strftime("%Y%m%d%H%M%S", time.gmtime(os.stat(path).st_mtime))
        await self.reply("213 " + stamp)

    async def do_REST(self, arg):
        if not arg.strip().isdigit():
            await self.reply("501 REST needs a byte offset")
            return
        self.rest = int(arg.strip())
        await self.reply("350 Restarting at %d" % self.rest)

    # Data connections --------------------------------------------------------

    def close_passive(self):
        if self.passive is not None:
            self.passive.close()
            self.passive = None
        if self.data is not None and self.data.done() and not self.data.cancelled():
            self.data.result()[1].close()
        self.data = None

    async def open_passive(self):
        self.close_passive()
        loop = asyncio.get_running_loop()
        self.data = loop.create_future()
        data = self.data

        def accepted(reader, writer):
            if data.done():
                writer.close()
            else:
                data.set_result((reader, writer))

        self.passive = await asyncio.start_server(accepted, "127.0.0.1", 0)
        return self.passive.sockets[0].getsockname()[1]

    async def do_PASV(self, arg):
        port = await self.open_passive()
        await self.reply("227 Entering Passive Mode (127,0,0,1,%d,%d)" % (port >> 8, port & 0xFF))

    async def do_EPSV(self, arg):
        if arg.strip().upper() == "ALL":
            await self.reply("200 EPSV ALL accepted")
            return
        port = await self.open_passive()
        await self.reply("229 Entering Extended Passive Mode (|||%d|)" % port)

    async def transfer(self, chunks):
        """Sends the bytes of `chunks` over the passive connection."""
        if self.data is None:
            await self.reply("425 Use PASV or EPSV first")
            return
        await self.reply("150 Opening data connection")
        try:
            _, writer = await asyncio.wait_for(self.data, DATA_WAIT_SECONDS)
        except asyncio.TimeoutError:
            self.close_passive()
            await self.reply("425 No data connection")
            return
        try:
            for chunk in chunks:
                writer.write(chunk)
                await writer.drain()
            writer.close()
        except ConnectionError:
            self.close_passive()
            await self.reply("426 Transfer aborted")
            return
        self.close_passive()
        await self.reply("226 Transfer complete")

    def listed(self, arg):
        """The entries an argument names: (name, local path) pairs, or None."""
        target = arg
        if target.startswith("-"):  # "LIST -a" and the like: options are ignored
            target = ""
        path = self.local(target)
        if path is None or not os.path.exists(path):
            return None
        if os.path.isdir(path):
            return [(name, os.path.join(path, name)) for name in sorted(os.listdir(path))]
        return [(os.path.basename(path), path)]

    @staticmethod
    def list_line(name, path):
        info = os.lstat(path)
        kind = "d" if stat.S_ISDIR(info.st_mode) else "-"
        when = time.strftime("%b %d %H:%M", time.gmtime(info.st_mtime))
        return "%sr--r--r-- 1 ftp ftp %12d %s %s\r\n" % (kind, info.st_size, when, name)

    async def send_listing(self, arg, line_of):
        entries = self.listed(arg)
        if entries is None:
            self.close_passive()
            await self.reply("550 No such file or folder")
            return
        await self.transfer([line_of(name, path).encode("utf-8") for name, path in entries])

    async def do_LIST(self, arg):
        await self.send_listing(arg, self.list_line)

    async def do_NLST(self, arg):
        await self.send_listing(arg, lambda name, _: name + "\r\n")

    async def do_RETR(self, arg):
        path = self.file_of(arg)
        offset, self.rest = self.rest, 0
        if path is None:
            self.close_passive()
            await self.reply("550 No such file")
            return

        def chunks():
            with open(path, "rb") as source:
                source.seek(offset)
                while True:
                    block = source.read(65536)
                    if not block:
                        return
                    yield block

        await self.transfer(chunks())


async def serve(site, log, stall):
    async def session(reader, writer):
        await Session(site, log, stall, reader, writer).run()

    server = await asyncio.start_server(session, "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    loop = asyncio.get_running_loop()
    stdin_closed = loop.create_future()

    def watch_stdin():
        while sys.stdin.buffer.read1(4096):
            pass
        loop.call_soon_threadsafe(stdin_closed.set_result, None)

    loop.run_in_executor(None, watch_stdin)
    await stdin_closed
    server.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True, help="the folder served as /")
    parser.add_argument("--log", help="append a JSON line per command to this file")
    parser.add_argument("--stall", help="never answer this command (or greeting)")
    args = parser.parse_args()
    if not os.path.isdir(args.site):
        sys.exit("no such folder: " + args.site)
    asyncio.run(serve(args.site, args.log, args.stall))


if __name__ == "__main__":
    main()
