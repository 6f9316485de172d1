#!/usr/bin/python3
"""HTTPS release-manifest servers on loopback for the update-check tests.

    manifest_server.py DIR

Makes a test CA and a certificate for 127.0.0.1 signed by it (DIR/ca.pem), and a second,
unrelated CA with its own certificate for 127.0.0.1. Serves over HTTPS on two ports: the
trusted one with the first certificate, the rogue one with the second. Prints
"READY <trusted port> <rogue port>" once both listen, and runs until its standard input
closes. Paths:

    /files/NAME          DIR/www/NAME with status 200
    /status/CODE         that status and an empty body
    /redirect/REST       302 to /REST
    /slow/SECONDS/REST   waits, then answers as /REST
    /large/CODE          a body of 2 MiB with that status
"""
import http.server
import os
import ssl
import subprocess
import sys
import threading
import time

root = sys.argv[1]
www = os.path.join(root, "www")
os.makedirs(www, exist_ok=True)


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, cwd=root,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_ca_and_server(name):
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *ec, "-keyout", f"{name}-ca.key", "-out", f"{name}-ca.pem",
            "-days", "2", "-subj", f"/CN=Torvel test CA {name}",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *ec, "-keyout", f"{name}.key", "-out", f"{name}.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(root, f"{name}.ext"), "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                  "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", f"{name}.csr", "-CA", f"{name}-ca.pem",
            "-CAkey", f"{name}-ca.key", "-set_serial", "2", "-days", "2",
            "-extfile", f"{name}.ext", "-out", f"{name}.pem")
    return os.path.join(root, f"{name}.pem"), os.path.join(root, f"{name}.key")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, code, body=b"", headers=()):
        self.send_response(code)
        for key, value in headers:
            self.send_header(key, value)
        if code not in (204, 304):
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if code not in (204, 304):
            self.wfile.write(body)

    def route(self, path):
        parts = path.split("/", 3)[1:]
        if parts[0] == "files" and len(parts) == 2:
            try:
                with open(os.path.join(www, os.path.basename(parts[1])), "rb") as f:
                    body = f.read()
            except OSError:
                return self.answer(404)
            return self.answer(200, body, [("Content-Type", "application/json")])
        if parts[0] == "status" and len(parts) == 2:
            return self.answer(int(parts[1]))
        if parts[0] == "redirect":
            return self.answer(302, headers=[("Location", "/" + path.split("/", 2)[2])])
        if parts[0] == "slow" and len(parts) == 3:
            time.sleep(float(parts[1]))
            return self.route("/" + parts[2])
        if parts[0] == "large" and len(parts) == 2:
            return self.answer(int(parts[1]), b" " * (2 * 1024 * 1024))
        return self.answer(404)

    def do_GET(self):
        try:
            self.route(self.path)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


def serve(cert, key):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    # The handshake happens in the request's thread, not in the accept loop.
    server.socket = context.wrap_socket(server.socket, server_side=True,
                                        do_handshake_on_connect=False)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


trusted = serve(*make_ca_and_server("trusted"))
rogue = serve(*make_ca_and_server("rogue"))
os.replace(os.path.join(root, "trusted-ca.pem"), os.path.join(root, "ca.pem"))
print(f"READY {trusted} {rogue}", flush=True)
sys.stdin.read()
