"""Scripted HTTPS server on 127.0.0.1 for tests (driven by TTestHttpsServer).

Usage: https_test_server.py CERT KEY
Prints the port on the first line of its output, then reads one JSON command a line from its input
and answers each with one JSON line:

  {"op": "answer", "method": "GET" or "*", "path": "/p", "answers": [ANSWER, ...]}
      Queues answers for a method and path (the query is part of the path when the scripted path has
      one). Each request takes the next answer; the last one stays.
  {"op": "requests"}   the requests received so far, oldest first
  {"op": "clear"}      forgets the requests received

ANSWER: {"status": 200, "headers": [[name, value], ...], "body": HEX, "fill": N,
         "chunked": false, "hang": false, "stall_after": N or null, "stall_seconds": S}
  fill         a body of N filler bytes in place of "body"
  chunked      the body in chunked transfer coding, its length not told beforehand
  hang         hold the connection for stall_seconds without answering
  stall_after  send the headers (with the full length) and that many body bytes, then hold the
               connection for stall_seconds
A request nothing was scripted for gets 404. The server exits when its input ends.
"""
import http.server
import threading

import tls_test_server

METHODS = ("GET", "HEAD", "POST", "PUT", "DELETE", "PATCH", "OPTIONS")
CHUNK = 64 * 1024

lock = threading.Lock()
answers = {}  # (method, path) -> [answer, ...]
received = []
stopping = threading.Event()


def next_answer(method, path):
    with lock:
        for key in ((method, path), ("*", path), (method, path.split("?", 1)[0]), ("*", path.split("?", 1)[0])):
            queue = answers.get(key)
            if queue:
                return queue.pop(0) if len(queue) > 1 else queue[0]
    text = "nothing scripted for %s %s" % (method, path)
    return {"status": 404, "body": text.encode().hex()}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";", 1)[0], 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    def serve(self):
        body = self.read_body()
        with lock:
            received.append({"method": self.command, "path": self.path,
                             "headers": [[k, v] for k, v in self.headers.items()], "body": body.hex()})
        answer = next_answer(self.command, self.path)
        seconds = answer.get("stall_seconds", 60)
        if answer.get("hang"):
            stopping.wait(seconds)
            self.close_connection = True
            return
        fill = answer.get("fill", 0)
        content = b"" if fill else bytes.fromhex(answer.get("body", ""))
        length = fill or len(content)
        headers = answer.get("headers", [])
        self.send_response_only(answer.get("status", 200))
        for name, value in headers:
            self.send_header(name, value)
        names = {name.lower() for name, _ in headers}
        chunked = answer.get("chunked", False)
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        elif "content-length" not in names and "transfer-encoding" not in names:
            self.send_header("Content-Length", str(length))
        self.end_headers()
        if self.command == "HEAD":
            return
        stall_after = answer.get("stall_after")
        limit = length if stall_after is None else min(stall_after, length)
        sent = 0
        while sent < limit:
            n = min(CHUNK, limit - sent)
            data = b"x" * n if fill else content[sent:sent + n]
            self.wfile.write(b"%x\r\n%s\r\n" % (n, data) if chunked else data)
            sent += n
        if chunked and stall_after is None:
            self.wfile.write(b"0\r\n\r\n")
        if stall_after is not None:
            stopping.wait(seconds)
            self.close_connection = True

    def log_message(self, *args):
        pass


def command(command):
    if command["op"] == "answer":
        answers[(command["method"], command["path"])] = list(command["answers"])
    elif command["op"] == "requests":
        return {"requests": list(received)}
    elif command["op"] == "clear":
        received.clear()
    return {}


def main():
    tls_test_server.run(Handler, METHODS, lock, command, stopping)


if __name__ == "__main__":
    main()
