"""The e-invoice request portal as device-sim runs it, on 127.0.0.1 over HTTPS.

Usage: einvoice_portal_sim.py CERT KEY
Prints its port on the first line, then reads one JSON command a line and answers each with one
JSON line:

  {"op": "setup", "token": T, "folder": F}   the bearer token every call must carry, and the folder
                                             where the receipt PDFs of new requests are kept
  {"op": "events"}                           {"events": [text, ...]} what happened since the last call

Under /sandbox and under /production:
  POST /request/invoice         a new request {"requestId", "qrLeft", "qrTop", "qrWidth", "qrHeight",
                                "receiptPdf", "document"} (the last two Base64): 400 unless the id is
                                plain (letters, digits, "-") and the PDF and document decode, 409 for
                                a known id, else 200 {"requestId": id} and the PDF kept as <F>/<id>.pdf
  GET /request/invoice/<id>     {"requestId", "createdAt", "status": "Pending"}, or 404
  DELETE /request/invoice/<id>  forgets the request: 200 {}, or 404
Anything without "Authorization: Bearer <T>" gets 401; any other path 404.
"""
import base64
import binascii
import datetime
import hmac
import http.server
import json
import os
import re
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "net", "testing"))
import tls_test_server  # noqa: E402

lock = threading.Lock()
setup = {"token": None, "folder": None}
requests = {}  # (root, id) -> createdAt
events = []
RESOURCE = re.compile(r"/(sandbox|production)/request/invoice(?:/([^/?]*))?")
PLAIN_ID = re.compile(r"[A-Za-z0-9-]{1,64}")


# MIME Base64: the line breaks in it are skipped.
def decoded(text):
    try:
        return base64.b64decode(text or "")
    except (binascii.Error, ValueError):
        return b""


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def reply(self, status, document):
        body = json.dumps(document).encode()
        self.send_response_only(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def refuse(self, status, code, message):
        with lock:
            events.append("refused " + self.command + " " + self.path + ": " + str(status) + " " + message)
        self.reply(status, {"code": code, "message": message})

    def serve(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        found = RESOURCE.fullmatch(self.path.partition("?")[0])
        if not found:
            return self.refuse(404, "NotFound", "No such resource")
        expected = "Bearer " + (setup["token"] or "")
        if not setup["token"] or not hmac.compare_digest(self.headers.get("Authorization", ""), expected):
            return self.refuse(401, "Unauthorized", "The access token is missing or not this terminal's")
        root, request_id = found.groups()
        if self.command == "POST" and request_id is None:
            return self.create(root, body)
        if request_id is None or self.command not in ("GET", "DELETE"):
            return self.refuse(404, "NotFound", "No such resource")
        with lock:
            created = requests.get((root, request_id))
            if created is not None and self.command == "DELETE":
                del requests[(root, request_id)]
                events.append(root + " request " + request_id + " deleted")
        if created is None:
            return self.refuse(404, "NotFound", "No request " + request_id)
        if self.command == "DELETE":
            return self.reply(200, {})
        self.reply(200, {"requestId": request_id, "createdAt": created, "status": "Pending"})

    def create(self, root, body):
        try:
            document = json.loads(body)
        except ValueError:
            return self.refuse(400, "BadRequest", "The body is not JSON")
        request_id = str(document.get("requestId", ""))
        pdf, xml = decoded(document.get("receiptPdf")), decoded(document.get("document"))
        if not PLAIN_ID.fullmatch(request_id) or not pdf.startswith(b"%PDF") or not xml:
            return self.refuse(400, "BadRequest", "A request needs a plain id, a receipt PDF and a document")
        with lock:
            if (root, request_id) in requests:
                conflict = True
            else:
                conflict = False
                requests[(root, request_id)] = datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds")
                path = os.path.join(setup["folder"], request_id + ".pdf")
                with open(path, "wb") as out:
                    out.write(pdf)
                events.append(root + " request " + request_id + " with a receipt PDF of " + str(len(pdf)) +
                              " bytes, kept as " + path)
        if conflict:
            return self.refuse(409, "Conflict", "Request " + request_id + " exists")
        self.reply(200, {"requestId": request_id})

    def log_message(self, *args):
        pass


def command(command):
    if command["op"] == "setup":
        setup.update(token=command["token"], folder=command["folder"])
        os.makedirs(command["folder"], exist_ok=True)
    elif command["op"] == "events":
        taken = list(events)
        events.clear()
        return {"events": taken}
    return {}


if __name__ == "__main__":
    tls_test_server.run(Handler, ("GET", "POST", "PUT", "DELETE"), lock, command)
