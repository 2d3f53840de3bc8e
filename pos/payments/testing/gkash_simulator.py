"""The GKash service for the payment tests: the scripted HTTPS test server (driven by
TTestHttpsServer, started with this script) that also checks every request as GKash would.

One command more than the scripted server's:
  {"op": "account", "terminal": T, "merchant": M, "key": K}   the merchant account requests are signed for
A POST to one of the four service paths must carry a JSON object with exactly the service's members
in the service's order and the signature this account gives; otherwise it is answered 400
{"message": "Simulator: <what is wrong>"} instead of what was scripted. Requests are recorded either way.
"""
import hashlib
import json
import os
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "platform", "net",
                                "testing"))
import https_test_server as scripted  # noqa: E402

MEMBERS = {
    "/apim/merchant/RemotePay": ["Amount", "Currency", "ReferenceNo", "TerminalId", "PaymentType", "signature"],
    "/apim/merchant/RemoteCancel": ["TerminalId", "signature"],
    "/api/payment/query": ["version", "CID", "cartid", "currency", "amount", "signature"],
    "/api/payment/refund": ["version", "CID", "cartid", "currency", "amount", "signature"],
}

account = {"terminal": "", "merchant": "", "key": ""}
checked = threading.local()  # the fault of the request this connection's thread is serving


def sha512(text):
    return hashlib.sha512(text.encode()).hexdigest()


def signature(path, body):
    key = account["key"]
    if path == "/apim/merchant/RemotePay":
        text = ";".join([key, body["Amount"].replace(".", ""), body["Currency"], body["ReferenceNo"],
                         account["terminal"]])
        return sha512(text).upper()
    if path == "/apim/merchant/RemoteCancel":
        return sha512(key + ";" + account["terminal"]).upper()
    text = ";".join([key, account["merchant"], body["cartid"], body["amount"].replace(".", ""), body["currency"]])
    return sha512(text.upper())


def fault(path, raw):
    try:
        pairs = json.loads(raw, object_pairs_hook=lambda members: members)
    except ValueError:
        return "the body is no JSON"
    if not isinstance(pairs, list) or [name for name, _ in pairs] != MEMBERS[path]:
        return "the members are not the service's in its order"
    body = dict(pairs)
    if path.startswith("/apim/") and body.get("TerminalId") != account["terminal"]:
        return "unknown terminal"
    if path.startswith("/api/") and body.get("CID") != account["merchant"]:
        return "unknown merchant"
    if body["signature"] != signature(path, body):
        return "bad signature"
    return None


class Handler(scripted.Handler):
    def read_body(self):
        body = super().read_body()
        path = self.path.split("?", 1)[0]
        checked.fault = fault(path, body.decode("utf-8", "replace")) if (
            self.command == "POST" and path in MEMBERS) else None
        return body


def next_answer(method, path, scripted_answer=scripted.next_answer):
    if getattr(checked, "fault", None):
        body = json.dumps({"message": "Simulator: " + checked.fault}).encode()
        return {"status": 400, "headers": [["Content-Type", "application/json"]], "body": body.hex()}
    return scripted_answer(method, path)


def commands(lines):
    for line in lines:
        command = json.loads(line)
        if command.get("op") == "account":
            account.update({name: command[name] for name in account})
            print("{}", flush=True)
            continue
        yield line


if __name__ == "__main__":
    scripted.Handler = Handler
    scripted.next_answer = next_answer
    sys.stdin = commands(sys.stdin)
    scripted.main()
