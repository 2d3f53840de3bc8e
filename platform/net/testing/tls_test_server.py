"""The HTTPS listener the test servers share: 127.0.0.1 on a free port, TLS 1.2 or later, one thread
per connection. A server script passes its request handler and the certificate and key files, and
gets the running server; its port is printed on the first line of standard output. run() adds the
command loop every server script has."""
import http.server
import json
import os
import socketserver
import ssl
import sys
import threading


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def __init__(self, handler, context):
        super().__init__(("127.0.0.1", 0), handler)
        self.context = context

    # The handshake runs in the connection's own thread, so a client that never completes it does
    # not hold up the others.
    def finish_request(self, request, client_address):
        request.settimeout(30)
        try:
            tls = self.context.wrap_socket(request, server_side=True)
        except OSError:
            return
        try:
            self.RequestHandlerClass(tls, client_address, self)
        except OSError:
            pass
        finally:
            tls.close()

    def handle_error(self, request, client_address):
        pass


def start(handler, certificate, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(certificate, key)
    server = Server(handler, context)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    return server


def run(handler, methods, lock, on_command, stopping=None):
    """Serves `handler`, whose serve() answers each of `methods`, with the certificate and key named
    on the command line; then answers one JSON command a line from standard input with the dict
    on_command returns for it (called under `lock`), one JSON line each. When standard input closes
    it sets `stopping` (which waiting handlers watch) and ends the process."""
    for method in methods:
        setattr(handler, "do_" + method, handler.serve)
    start(handler, sys.argv[1], sys.argv[2])
    for line in sys.stdin:
        command = json.loads(line)
        with lock:
            reply = on_command(command) or {}
        print(json.dumps(reply), flush=True)
    if stopping is not None:
        stopping.set()
    os._exit(0)
