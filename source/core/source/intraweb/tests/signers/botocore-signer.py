"""Sends requests signed by botocore to a web host and prints one line per request:
"<case> <status> <WWW-Authenticate>". Usage: botocore-signer.py <origin> <accessKey> <secret>"""
import json
import sys
import urllib.error
import urllib.request

from botocore.auth import SigV4Auth, SigV4QueryAuth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials

origin, access_key, secret = sys.argv[1:4]
credentials = Credentials(access_key, secret)


def signed(method, path, body=None, query_form=False, host=None):
    headers = {"Content-Type": "application/json"} if body is not None else {}
    request = AWSRequest(method=method, url=(host or origin) + path, data=body, headers=headers)
    auth = SigV4QueryAuth(credentials, "execute-api", "eu-west-1", expires=300) if query_form \
        else SigV4Auth(credentials, "execute-api", "eu-west-1")
    auth.add_auth(request)
    return request


def send(name, request, body=None, url=None, headers=None):
    prepared = request.prepare()
    target = url or prepared.url
    if not target.startswith(origin):
        target = origin + target[target.index("/", len("http://")):]
    sent = dict(headers or prepared.headers)
    sent.pop("Host", None)
    data = body if body is not None else prepared.body
    if isinstance(data, str):  # the query form moves a body into the query and leaves ""
        data = data.encode()
    req = urllib.request.Request(target, data=data, method=prepared.method, headers=sent)
    try:
        with urllib.request.urlopen(req) as reply:
            status, challenge = reply.status, reply.headers.get("WWW-Authenticate")
    except urllib.error.HTTPError as error:
        status, challenge = error.code, error.headers.get("WWW-Authenticate")
    print(f"{name} {status} {challenge or '-'}", flush=True)


body = json.dumps({"code": "A1", "name": "Caf\u00e9", "qty": 2}).encode()
send("get-query-header", signed("GET", "/signed/items?q=a%20b&page=2&sort%2A=name"))
send("post-json-header", signed("POST", "/signed/items", body))
send("put-json-header", signed("PUT", "/signed/items/A1?v=1", body))
send("get-query-presigned", signed("GET", "/signed/items?q=x%2Fy", query_form=True))
send("post-json-presigned", signed("POST", "/signed/items", body, query_form=True))
send("changed-body", signed("POST", "/signed/items", body), body=body.replace(b"2}", b"3}"))
send("other-host", signed("GET", "/signed/items", host="http://api.other.test"))
r = signed("GET", "/signed/items")
h = dict(r.prepare().headers)
h["X-Amz-Date"] = h["X-Amz-Date"][:-2] + str((int(h["X-Amz-Date"][-2]) + 1) % 10) + "Z"
send("changed-date", r, headers=h)
