"""A fake back office on 127.0.0.1 over HTTPS for tests of the back-office client.

Usage: fake_back_office.py CERT KEY
Prints its port on the first line, then reads one JSON command a line and answers each with one
JSON line:

  {"op": "credentials", "access_key": A, "secret_key": S, "region": R, "service": V}
  {"op": "fault", "method": M, "path": P, "call": N, "answer": {"status": 500, "body": TEXT, "hang": SECONDS}}
      the Nth request (from 1) for method M and path P (without query) gets this answer unchecked
  {"op": "requests"}   the raw requests so far (bodies as hex), oldest first
  {"op": "clear"}      forgets the requests received
  {"op": "documents", "kind": "salesinvoice" or "customerpayment"}   stored bodies, oldest first

Every other request must carry a signature that botocore's own SigV4 signer (the signing secret is
the SHA-256 hex of the secret key) reproduces from what arrived, the query handed to it as
decoded parameters; else 403. Then:
  POST /salesinvoice, /customerpayment  stores the body (409 "duplicate value" for a known docno),
                                        201 {"dockey": N}
  GET /salesinvoice/* ?docno=X          {"data": [the invoice with that docno]} or {"data": []}
  GET /customerpayment ?docno=PREFIX*   {"data": [payments whose docno starts with PREFIX]}
"""
import hashlib
import hmac
import http.server
import json
import re
import sys
import threading
import os
from urllib.parse import unquote

from botocore.auth import SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials

# The shared HTTPS listener of the test servers.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "platform", "net", "testing"))
import tls_test_server  # noqa: E402

lock = threading.Lock()
stopping = threading.Event()
credentials = {}
faults = {}        # (method, path, call) -> answer
calls = {}         # (method, path) -> count
received = []
documents = {"salesinvoice": [], "customerpayment": []}  # [(docno, body text)]
AUTHORIZATION = re.compile(r"AWS4-HMAC-SHA256 Credential=(.+)/(\d{8})/([^/]+)/([^/]+)/aws4_request,"
                           r"SignedHeaders=([a-z0-9;-]+),Signature=([0-9a-f]{64})")


def decoded_params(query):
    params = []
    for entry in query.split("&") if query else []:
        name, _, value = entry.partition("=")
        params.append((unquote(name), unquote(value)))
    return params


def signature_ok(handler, path, query, body):
    found = AUTHORIZATION.fullmatch(handler.headers.get("Authorization", ""))
    date = handler.headers.get("X-Amz-Date", "")
    if not found or not credentials:
        return False
    access, stamp, region, service, signed, signature = found.groups()
    names = signed.split(";")
    if (access != credentials["access_key"] or region != credentials["region"] or
            service != credentials["service"] or stamp != date[:8] or "host" not in names or "x-amz-date" not in names):
        return False
    headers = {name: handler.headers.get(name, "") for name in names}
    request = AWSRequest(method=handler.command, url="https://" + headers["host"] + path, headers=headers,
                         data=body, params=decoded_params(query))
    request.context["timestamp"] = date
    secret = hashlib.sha256(credentials["secret_key"].encode()).hexdigest()
    signer = SigV4Auth(Credentials(access, secret), service, region)
    expected = signer.signature(signer.string_to_sign(request, signer.canonical_request(request)), request)
    return hmac.compare_digest(expected, signature)


def find(kind, match):
    return [json.loads(text) for docno, text in documents[kind] if match(docno)]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def reply(self, status, document):
        body = (document if isinstance(document, str) else json.dumps(document)).encode()
        self.send_response_only(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def serve(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        path, _, query = self.path.partition("?")
        with lock:
            received.append({"method": self.command, "path": self.path,
                             "headers": [[k, v] for k, v in self.headers.items()], "body": body.hex()})
            key = (self.command, path)
            calls[key] = calls.get(key, 0) + 1
            fault = faults.get(key + (calls[key],))
        if fault:
            if fault.get("hang"):
                stopping.wait(fault["hang"])
                self.close_connection = True
                return
            return self.reply(fault.get("status", 500), fault.get("body", ""))
        if not signature_ok(self, path, query, body):
            return self.reply(403, {"error": {"message": "The request signature does not match"}})
        params = dict(decoded_params(query))
        kind = path.strip("/").split("/")[0]
        with lock:
            if self.command == "POST" and path in ("/salesinvoice", "/customerpayment"):
                document = json.loads(body)
                docno = document.get("docno", "")
                if find(kind, lambda d: d == docno):
                    return self.reply(409, {"error": {"message": "Duplicate value in docno: " + docno}})
                documents[kind].append((docno, body.decode()))
                return self.reply(201, {"dockey": len(documents[kind])})
            if self.command == "GET" and path == "/salesinvoice/*":
                return self.reply(200, {"data": find(kind, lambda d: d == params.get("docno"))})
            if self.command == "GET" and path == "/customerpayment" and params.get("docno", "").endswith("*"):
                prefix = params["docno"][:-1]
                return self.reply(200, {"data": find(kind, lambda d: d.startswith(prefix))})
        self.reply(404, {"error": {"message": "No such resource: " + self.command + " " + path}})

    def log_message(self, *args):
        pass


def command(command):
    op = command["op"]
    if op == "credentials":
        credentials.update(command)
    elif op == "fault":
        faults[(command["method"], command["path"], command["call"])] = command["answer"]
    elif op == "requests":
        return {"requests": list(received)}
    elif op == "clear":
        received.clear()
    elif op == "documents":
        return {"documents": [text for _, text in documents[command["kind"]]]}
    return {}


if __name__ == "__main__":
    tls_test_server.run(Handler, ("GET", "POST", "PUT", "DELETE"), lock, command, stopping)
