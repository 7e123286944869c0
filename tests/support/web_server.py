#!/usr/bin/env python3
"""A local web server for the download tests.

    web_server.py ROOT PORT_FILE LOG_FILE

Serves the files of ROOT on 127.0.0.1 at a free port, which it writes to PORT_FILE once it
listens. Every request's path is appended to LOG_FILE. A path below "/cut/" is answered with the
whole file's Content-Length but only half of its bytes before the connection is closed. "/quit"
ends the server; so do the end of the program that started it and half a minute without a
request.
"""
import http.server
import os
import socket
import sys
import threading
import time

root, port_file, log_file = sys.argv[1:4]

# Never hold on to the standard streams of whoever started the server.
null = os.open(os.devnull, os.O_RDWR)
for fd in (0, 1, 2):
    os.dup2(null, fd)

last_request = time.monotonic()


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=root, **kwargs)

    def log_message(self, *args):
        pass

    def do_GET(self):
        global last_request
        last_request = time.monotonic()
        with open(log_file, "a") as log:
            log.write(self.path + "\n")
        if self.path == "/quit":
            self.send_response(200)
            self.send_header("Content-Length", "0")
            self.end_headers()
            threading.Thread(target=server.shutdown).start()
            return
        if self.path.startswith("/cut/"):
            path = os.path.join(root, self.path[len("/cut/"):])
            if not os.path.isfile(path):
                self.send_error(404)
                return
            with open(path, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        super().do_GET()


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)


parent = os.getppid()


def watch_idle():
    while True:
        time.sleep(1)
        if os.getppid() != parent or time.monotonic() - last_request > 30:
            server.shutdown()
            return


threading.Thread(target=watch_idle, daemon=True).start()
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.replace(port_file + ".tmp", port_file)
server.serve_forever()
