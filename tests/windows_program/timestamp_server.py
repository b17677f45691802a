#!/usr/bin/env python3
"""An RFC 3161 time-stamp server for the signing test: answers each time-stamp query posted to it with
a reply signed by `openssl ts`, using the time-stamping certificate and key of the folder it is given.

    timestamp_server.py FOLDER    FOLDER holds tsa.pem, tsa.key and tsa.cnf; prints the port, then serves
"""
import http.server
import os
import subprocess
import sys
import tempfile

folder = sys.argv[1]


class TimeStamping(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with tempfile.TemporaryDirectory() as work:
            query_file = os.path.join(work, "query.tsq")
            reply_file = os.path.join(work, "reply.tsr")
            with open(query_file, "wb") as out:
                out.write(query)
            made = subprocess.run(
                ["openssl", "ts", "-reply", "-config", "tsa.cnf", "-queryfile", query_file, "-out", reply_file],
                cwd=folder, capture_output=True)
            if made.returncode != 0:
                self.send_error(400, made.stderr.decode(errors="replace")[:200])
                return
            with open(reply_file, "rb") as reply:
                body = reply.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), TimeStamping)
print(server.server_address[1], flush=True)
server.serve_forever()
