#!/usr/bin/env python3
"""A small HTTP server for the download tests, on 127.0.0.1 at a free port.

Prints the port on the first line of stdout; ends when stdin closes. With
--log FILE it appends one JSON line per request it answers (method, path,
User-Agent, Cache-Control, Pragma, a POST's body), so a test that drives another process can
see what it asked for.
  GET  /data?size=N  N bytes of a fixed pattern (byte i is i*7+3 mod 256)
  GET  /slow         announces 10 MB, sends 1 KB every 50 ms until the client goes;
                     attach=NAME sends it as a file NAME to download
  GET  /missing      404
  GET  /docs/PATH    a small page titled "Page PATH" (a site of pages)
  GET  /html?b=HTML  the page HTML as text/html (UTF-8); lm=TEXT adds a
                     Last-Modified header; hold=1 announces more than it
                     sends and keeps sending blanks, so the page never ends
  GET  /redirect?to=URL  302 to URL (code=N another 3xx)
  GET  /answer?...   a scripted answer: status=N (200), header=Name:Value
                     (repeatable; no Content-Type unless given), body=TEXT,
                     delay=MS before answering,
                     length=N announced instead of the body's length,
                     close=1 closes the connection after the body (a
                     connection cut when more was announced);
                     the same as path parameters: /answer;status=N&...
  GET  /PATH         with --site DIR: the file DIR/PATH, its Content-Type by
                     its extension (404 when missing or outside DIR); the
                     "Name: Value" lines of DIR/PATH.headers are sent as headers. In
                     .htm/.html/.txt files of UTF-8 text "{{PORT}}" reads as the server's
                     port; such a page may link only to 127.0.0.1, 127.0.0.2
                     and localhost (any other host: 500, so a fixture never
                     sends a client elsewhere)
  HEAD               any of the above without its body
  POST /answer;...   the scripted answer, as for GET
  POST /echo         JSON: the method, the Content-Type, Content-Length and
                     User-Agent headers as received (null when absent) and
                     the body
"""
import argparse
import json
import mimetypes
import os
import re
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse


LOOPBACK_HOSTS = ("127.0.0.1", "127.0.0.2", "localhost")
# The host of every web address in a page: "http://host", "https://host",
# "ftp://host", and "//host" as the value of an attribute.
LINKED_HOST = re.compile(rb"""(?i)(?:(?:https?|ftp)://|=\s*["']?//)([^/:?#"'\s>]*)""")
# Site files are read and bodies written in pieces of this size. One read
# of a large file, or one send of it over loopback (which runs until the
# reader's buffer, up to tens of megabytes, has taken it all), keeps a core
# in the kernel for a hundred milliseconds and more; a kernel without
# preemption gives that core to nobody meanwhile, not even to the GUI thread
# of a client pinned to the same cores. Between pieces it may switch.
IO_PIECE = 256 * 1024


def foreign_hosts(body):
    hosts = {m.group(1).decode("latin-1").lower() for m in LINKED_HOST.finditer(body)}
    return sorted(h for h in hosts if h and h not in LOOPBACK_HOSTS)


def is_text(body):
    """Whether a file is a page of text (an encrypted page is not)."""
    if b"\0" in body:
        return False
    try:
        body.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return True


# The pattern repeats every 256 bytes.
PERIOD = bytes((i * 7 + 3) & 0xFF for i in range(256))


def pattern(n):
    return (PERIOD * (n // 256 + 1))[:n]


class NoBody:
    """The connection's writer while a HEAD answer's body would be sent: the
    body goes nowhere, everything else reaches the connection."""

    def __init__(self, real):
        self.real = real

    def write(self, data):
        return len(data)

    def __getattr__(self, name):
        return getattr(self.real, name)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    request_log = None  # the file named by --log
    site = None  # the folder named by --site

    def log_message(self, *args):
        pass

    def end_headers(self):
        super().end_headers()
        if self.command == "HEAD":
            self.wfile.flush()
            self.wfile = NoBody(self.wfile)

    def do_HEAD(self):
        try:
            self.do_GET()
        finally:
            if isinstance(self.wfile, NoBody):
                self.wfile = self.wfile.real

    def log_request(self, code="-", size="-"):
        if not self.request_log:
            return
        line = json.dumps({"method": self.command, "path": self.path, "code": int(code) if str(code).isdigit() else code,
                           "agent": self.headers.get("User-Agent"), "cache": self.headers.get("Cache-Control"),
                           "pragma": self.headers.get("Pragma"),
                           "authorization": self.headers.get("Authorization") is not None,
                           "body": getattr(self, "posted_body", None)})
        with open(self.request_log, "a", encoding="utf-8") as out:
            out.write(line + "\n")

    def send_bytes(self, code, body, content_type="application/octet-stream", extra_headers=()):
        self.send_response(code)
        for name, value in extra_headers:
            self.send_header(name, value)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("X-Peer", "yes")
        self.end_headers()
        self.write_body(body)

    def send_pattern(self, size):
        """The pattern of `size` bytes, written a megabyte at a time."""
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.send_header("X-Peer", "yes")
        self.end_headers()
        if self.command == "HEAD":
            return
        chunk = PERIOD * 4096
        try:
            while size > 0:
                piece = chunk[:size]
                self.wfile.write(piece)
                size -= len(piece)
        except OSError:
            pass

    def write_body(self, body):
        if self.command == "HEAD":
            return
        view = memoryview(body)
        for at in range(0, len(view), IO_PIECE):
            self.wfile.write(view[at:at + IO_PIECE])

    def send_site_file(self, path):
        with open(path, "rb") as f:
            body = b"".join(iter(lambda: f.read(IO_PIECE), b""))
        kind = mimetypes.guess_type(path)[0] or "application/octet-stream"
        if path.lower().endswith((".htm", ".html", ".txt")) and is_text(body):
            body = body.replace(b"{{PORT}}", str(self.server.server_address[1]).encode())
            foreign = foreign_hosts(body)
            if foreign:
                self.send_bytes(500, ("fixture links to " + ", ".join(foreign)).encode(), "text/plain")
                return
        extra = []
        if os.path.isfile(path + ".headers"):
            with open(path + ".headers", encoding="utf-8") as f:
                extra = [tuple(part.strip() for part in line.split(":", 1)) for line in f if ":" in line]
        self.send_bytes(200, body, kind, extra)

    def do_GET(self):
        url = urlparse(self.path)
        if url.path == "/data":
            self.send_pattern(int(parse_qs(url.query).get("size", ["0"])[0]))
        elif url.path == "/slow":
            self.send_response(200)
            attach = parse_qs(url.query).get("attach", [""])[0]
            if attach:
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Disposition", 'attachment; filename="%s"' % attach)
            self.send_header("Content-Length", str(10 * 1024 * 1024))
            self.end_headers()
            if self.command == "HEAD":
                return
            try:
                for _ in range(600):
                    self.wfile.write(b"s" * 1024)
                    self.wfile.flush()
                    time.sleep(0.05)
            except OSError:
                pass
        elif url.path == "/html":
            self.send_page(parse_qs(url.query, keep_blank_values=True))
        elif url.path.startswith("/docs/"):
            name = url.path[len("/docs/"):]
            page = "<html><head><title>Page %s</title></head><body><p>%s</p></body></html>" % (name, name)
            self.send_page({"b": [page]})
        elif url.path == "/answer":
            self.send_scripted(parse_qs(url.params or url.query, keep_blank_values=True))
        elif url.path == "/redirect":
            self.send_response(int(parse_qs(url.query).get("code", ["302"])[0]))
            self.send_header("Location", parse_qs(url.query).get("to", [""])[0])
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif self.site_file(url.path):
            self.send_site_file(self.site_file(url.path))
        else:
            self.send_bytes(404, b"not here", "text/plain")

    def send_scripted(self, query):
        delay = int(query.get("delay", ["0"])[0] or 0)
        if delay > 0:
            time.sleep(delay / 1000.0)
        body = query.get("body", [""])[0].encode("utf-8")
        self.send_response(int(query.get("status", ["200"])[0]))
        for header in query.get("header", []):
            name, _, value = header.partition(":")
            self.send_header(name.strip(), value.strip())
        self.send_header("Content-Length", query.get("length", [str(len(body))])[0])
        if query.get("close", [""])[0] == "1":
            self.close_connection = True
        self.end_headers()
        try:
            self.wfile.write(body)
            self.wfile.flush()
        except OSError:
            pass

    def site_file(self, path):
        """The file of the site folder that the path names, or None."""
        if not self.site:
            return None
        root = os.path.realpath(self.site)
        found = os.path.realpath(os.path.join(root, path.lstrip("/")))
        if not found.startswith(root + os.sep) or not os.path.isfile(found):
            return None
        return found

    def send_page(self, query):
        body = query.get("b", [""])[0].encode("utf-8")
        hold = query.get("hold", [""])[0] == "1"
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Cache-Control", "no-store")
        modified = query.get("lm", [""])[0]
        if modified:
            self.send_header("Last-Modified", modified)
        self.send_header("Content-Length", str(len(body) + (1000000 if hold else 0)))
        self.end_headers()
        self.write_body(body)
        if not hold or self.command == "HEAD":
            return
        try:
            for _ in range(600):
                self.wfile.write(b" ")
                self.wfile.flush()
                time.sleep(0.05)
        except OSError:
            pass

    def do_POST(self):
        length = self.headers.get("Content-Length")
        body = self.rfile.read(int(length)) if length else b""
        self.posted_body = body.decode("latin-1")
        url = urlparse(self.path)
        if url.path == "/answer":
            self.send_scripted(parse_qs(url.params or url.query, keep_blank_values=True))
            return
        answer = {"method": "POST", "content_type": self.headers.get("Content-Type"),
                  "content_length": length, "body": body.decode("latin-1"),
                  "agent": self.headers.get("User-Agent")}
        self.send_bytes(200, json.dumps(answer).encode(), "application/json")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", help="append a JSON line per request to this file")
    parser.add_argument("--site", help="serve the files of this folder")
    args = parser.parse_args()
    Handler.request_log = args.log
    Handler.site = args.site
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    while sys.stdin.buffer.read1(4096):
        pass
    server.shutdown()


if __name__ == "__main__":
    main()
