#!/usr/bin/python3
"""Plays cameras in the tests: a local HTTP server on a free port.

  /bild.jpg     a small JPEG
  /geschuetzt   the JPEG behind basic authentication (cam / geheim)
  /haengt       sends its headers and then nothing
  /gross        50 MB that claim to be a JPEG, without a length
  /kein_jpeg    an HTML page
  /foto.jpg     the file named as the first argument, if any

Prints "bereit PORT" once it listens.
"""
import base64
import http.server
import sys
import time

JPEG = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + b"\x00" * 32 + b"\xff\xd9"


class Kamera(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def antwort(self, code, typ, daten):
        self.send_response(code)
        self.send_header("Content-Type", typ)
        self.send_header("Content-Length", str(len(daten)))
        self.end_headers()
        self.wfile.write(daten)

    def do_GET(self):
        if self.path == "/bild.jpg":
            self.antwort(200, "image/jpeg", JPEG)
        elif self.path == "/geschuetzt":
            erwartet = "Basic " + base64.b64encode(b"cam:geheim").decode()
            if self.headers.get("Authorization") != erwartet:
                self.send_response(401)
                self.send_header("WWW-Authenticate", 'Basic realm="kamera"')
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.antwort(200, "image/jpeg", JPEG)
        elif self.path == "/haengt":
            self.send_response(200)
            self.send_header("Content-Type", "image/jpeg")
            self.end_headers()
            self.wfile.write(b"\xff\xd8")
            self.wfile.flush()
            time.sleep(60)
        elif self.path == "/gross":
            self.send_response(200)
            self.send_header("Content-Type", "image/jpeg")
            self.end_headers()
            block = b"\xff\xd8" + b"\x00" * (1024 * 1024 - 2)
            try:
                for _ in range(50):
                    self.wfile.write(block)
            except (BrokenPipeError, ConnectionResetError):
                pass
        elif self.path == "/foto.jpg" and len(sys.argv) > 1:
            with open(sys.argv[1], "rb") as f:
                self.antwort(200, "image/jpeg", f.read())
        elif self.path == "/kein_jpeg":
            self.antwort(200, "text/html", b"<html><body>Kamera</body></html>")
        else:
            self.antwort(404, "text/plain", b"nicht da")


if __name__ == "__main__":
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Kamera)
    server.daemon_threads = True
    print("bereit", server.server_address[1], flush=True)
    server.serve_forever()
