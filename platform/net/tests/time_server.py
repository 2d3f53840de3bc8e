"""HTTPS test server for the network-time probe: answers HEAD on 127.0.0.1.

/ok       200 with a fixed Date header
/nodate   200 without a Date header
/baddate  200 with a malformed Date header
/missing  404 with a Date header
/hang     never answers
Prints the port on the first line of its output.
"""
import http.server
import socketserver
import ssl
import sys
import time

FIXED_DATE = "Tue, 15 Nov 1994 08:12:31 GMT"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_HEAD(self):
        if self.path == "/hang":
            time.sleep(60)
            return
        self.send_response_only(404 if self.path == "/missing" else 200)
        if self.path in ("/ok", "/missing"):
            self.send_header("Date", FIXED_DATE)
        elif self.path == "/baddate":
            self.send_header("Date", "yesterday around noon")
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    cert, key = sys.argv[1], sys.argv[2]
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
