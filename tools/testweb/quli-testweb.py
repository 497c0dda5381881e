#!/usr/bin/env python3
"""quli-testweb: the web site of a local table, on loopback.

It serves the pages the client asks its site and its lobby's hosts for: the rules page
(rules/<game>.html), the advert pages (advert/window/<game id>/...) and the notice file
(notify/game/<game id>.txt), from a folder of files.

    python3 tools/testweb/quli-testweb.py [--listen HOST:PORT] [--site DIR]

The first line on standard output is "listening HOST:PORT" (the port actually bound; port 0
picks a free one); then one line per request, "get PATH STATUS BYTES". Pages go out as they are
stored (UTF-8, which their Content-Type says); a notice (.txt) is stored as UTF-8 and goes out in
GBK, the encoding of the chat it is shown in. Only regular files inside the site folder are
served; anything else answers 404. It runs until it is ended (SIGTERM or SIGINT, exit 0).
"""

import argparse
import http.server
import os
import signal
import sys
import threading
import urllib.parse

CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8",
    ".htm": "text/html; charset=utf-8",
    ".txt": "text/plain; charset=gbk",
    ".png": "image/png",
    ".gif": "image/gif",
    ".jpg": "image/jpeg",
}
MAX_FILE_BYTES = 1 << 20

_say_lock = threading.Lock()


def say(line):
    with _say_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def read_page(site, path):
    """The body and Content-Type of a request path, or (None, None) when there is no such page."""
    parts = [p for p in path.split("/") if p]
    if not parts or any(p in (".", "..") or "\\" in p or "\0" in p for p in parts):
        return None, None
    extension = os.path.splitext(parts[-1])[1].lower()
    content_type = CONTENT_TYPES.get(extension)
    if content_type is None:
        return None, None
    real = os.path.realpath(os.path.join(site, *parts))
    if os.path.commonpath([real, site]) != site or not os.path.isfile(real):
        return None, None
    if os.path.getsize(real) > MAX_FILE_BYTES:
        return None, None
    with open(real, "rb") as f:
        body = f.read()
    if extension == ".txt":
        body = body.decode("utf-8").encode("gbk")
    return body, content_type


def make_handler(site):
    class Handler(http.server.BaseHTTPRequestHandler):
        server_version = "quli-testweb"
        protocol_version = "HTTP/1.0"

        def do_GET(self):
            self.answer(with_body=True)

        def do_HEAD(self):
            self.answer(with_body=False)

        def answer(self, with_body):
            path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
            try:
                body, content_type = read_page(site, path)
            except (OSError, UnicodeError):
                body, content_type = None, None
            status = 200
            if body is None:
                status, body, content_type = 404, b"not found\n", "text/plain; charset=utf-8"
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            if with_body:
                self.wfile.write(body)
            say("get %s %d %d" % (path, status, len(body)))

        def log_message(self, format, *args):
            pass  # every request has its own line on standard output

    return Handler


def parse_listen(text):
    host, sep, port = text.rpartition(":")
    if not sep or not host or not port.isdigit() or int(port) > 65535:
        raise argparse.ArgumentTypeError("--listen wants HOST:PORT")
    return host, int(port)


def main():
    parser = argparse.ArgumentParser(description="the web site of a local table")
    parser.add_argument("--listen", type=parse_listen, default=("127.0.0.1", 0))
    parser.add_argument("--site", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "site"))
    args = parser.parse_args()
    site = os.path.realpath(args.site)
    if not os.path.isdir(site):
        sys.stderr.write("quli-testweb: no site folder %s\n" % site)
        return 2
    try:
        server = http.server.ThreadingHTTPServer(args.listen, make_handler(site))
    except OSError as error:
        sys.stderr.write("quli-testweb: cannot listen on %s:%d: %s\n" % (args.listen + (error,)))
        return 1
    server.daemon_threads = True
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    host, port = server.socket.getsockname()[:2]
    say("listening %s:%d" % (host, port))
    try:
        server.serve_forever()
    except (KeyboardInterrupt, SystemExit):
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
