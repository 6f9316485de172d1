#!/usr/bin/python3
"""An HTTPS stand-in for Strava's OAuth and upload API on loopback, for the tests, written
from Strava's documentation.

    strava_server.py DIR

Makes a test CA and a certificate for 127.0.0.1 signed by it (DIR/ca.pem) and serves over
HTTPS. Prints "READY <port>" once it listens and runs until its standard input closes.

Answers come from DIR/answers.json, read at each request: {"token": [...], "upload": [...],
"status": [...]} for POST /oauth/token, POST /api/v3/uploads and GET /api/v3/uploads/{id}.
Each list is used in order, its last answer repeating: {"status": 200, "body": "...",
"headers": [["X-RateLimit-Usage", "100,1000"]], "delay": 0.5, "drop": true}.
GET /oauth/authorize plays the rider who allows the application: a 302 to its redirect_uri
with code=<DIR/code, else "test-code"> and the state it was given (or error=access_denied when
DIR/deny exists). Each request is recorded as DIR/requests/NNNN.json (method, path, query,
headers, the url-encoded form, the multipart parts with each part's bytes in NNNN-<i>.bin).
"""
import email.parser
import email.policy
import http.server
import json
import os
import re
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

root = sys.argv[1]
requests_dir = os.path.join(root, "requests")
os.makedirs(requests_dir, exist_ok=True)
lock = threading.Lock()
counter = [0]


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, cwd=root,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_ca_and_server():
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Torvel test CA strava",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(root, "server.ext"), "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                  "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-set_serial", "2", "-days", "2", "-extfile", "server.ext", "-out", "server.pem")
    return os.path.join(root, "server.pem"), os.path.join(root, "server.key")


def next_answer(route):
    with lock:
        path = os.path.join(root, "answers.json")
        try:
            with open(path) as f:
                answers = json.load(f)
        except (OSError, ValueError):
            answers = {}
        queue = answers.get(route) or [{"status": 404}]
        answer = queue[0]
        if len(queue) > 1:
            answers[route] = queue[1:]
            with open(path + ".tmp", "w") as f:
                json.dump(answers, f)
            os.replace(path + ".tmp", path)
        return answer


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, body):
        with lock:
            counter[0] += 1
            n = counter[0]
        url = urllib.parse.urlsplit(self.path)
        entry = {"method": self.command, "path": url.path, "query": url.query,
                 "headers": {k.lower(): v for k, v in self.headers.items()}, "parts": [],
                 "form": {}}
        content_type = self.headers.get("Content-Type", "")
        if content_type.startswith("application/x-www-form-urlencoded"):
            entry["form"] = dict(urllib.parse.parse_qsl(body.decode(), keep_blank_values=True))
        if content_type.startswith("multipart/form-data"):
            message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
                b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body)
            for i, part in enumerate(message.iter_parts()):
                data = part.get_payload(decode=True) or b""
                file = os.path.join(requests_dir, f"{n:04d}-{i}.bin")
                with open(file, "wb") as f:
                    f.write(data)
                entry["parts"].append({
                    "name": part.get_param("name", header="content-disposition"),
                    "filename": part.get_filename(), "content_type": part.get_content_type(),
                    "size": len(data), "file": file})
        path = os.path.join(requests_dir, f"{n:04d}.json")
        with open(path + ".tmp", "w") as f:
            json.dump(entry, f)
        os.replace(path + ".tmp", path)

    def handle_any(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length else b""
        self.record(body)
        url = urllib.parse.urlsplit(self.path)
        path = url.path
        if self.command == "GET" and path == "/oauth/authorize":
            self.authorize(dict(urllib.parse.parse_qsl(url.query)))
            return
        route = {("POST", "/oauth/token"): "token",
                 ("POST", "/api/v3/uploads"): "upload"}.get((self.command, path))
        if self.command == "GET" and re.fullmatch(r"/api/v3/uploads/[0-9]+", path):
            route = "status"
        answer = next_answer(route) if route else {"status": 404}
        time.sleep(answer.get("delay", 0))
        if answer.get("drop"):
            self.close_connection = True
            self.connection.close()
            return
        data = answer.get("body", "").encode()
        self.send_response(answer.get("status", 200))
        for key, value in answer.get("headers", []):
            self.send_header(key, value)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def authorize(self, query):
        if os.path.exists(os.path.join(root, "deny")):
            answer = {"error": "access_denied"}
        else:
            try:
                with open(os.path.join(root, "code")) as f:
                    code = f.read().strip()
            except OSError:
                code = "test-code"
            answer = {"code": code, "scope": "read,activity:write"}
        answer["state"] = query.get("state", "")
        location = query.get("redirect_uri", "") + "?" + urllib.parse.urlencode(answer)
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        try:
            self.handle_any()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass

    do_POST = do_GET


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        pass  # refused handshakes and dropped connections are what some tests are about


server = Server(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(*make_ca_and_server())
server.socket = context.wrap_socket(server.socket, server_side=True,
                                    do_handshake_on_connect=False)
threading.Thread(target=server.serve_forever, daemon=True).start()
print(f"READY {server.server_address[1]}", flush=True)
sys.stdin.read()
