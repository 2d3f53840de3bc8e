// Sends requests signed by @smithy/signature-v4 to a web host and prints one line per request:
// "<case> <status> <WWW-Authenticate>". Usage: node smithy-signer.mjs <origin> <accessKey> <secret>
import { createHash, createHmac } from "node:crypto";
import { SignatureV4 } from "@smithy/signature-v4";

const [origin, accessKeyId, secretAccessKey] = process.argv.slice(2);
const url = new URL(origin);

class Sha256 {
  constructor(secret) { this.h = secret ? createHmac("sha256", secret) : createHash("sha256"); }
  update(data) { this.h.update(data); }
  async digest() { return new Uint8Array(this.h.digest()); }
}

const signer = new SignatureV4({
  credentials: { accessKeyId, secretAccessKey },
  region: "eu-west-1",
  service: "execute-api",
  sha256: Sha256,
});

function request(method, path, query, body, host = url.host) {
  const headers = { host };
  if (body !== undefined) headers["content-type"] = "application/json";
  return { method, protocol: url.protocol, hostname: url.hostname, port: Number(url.port), path, query, headers, body };
}

async function send(name, signed, tamper = (r) => r) {
  const r = tamper(signed);
  const search = new URLSearchParams();
  for (const [k, v] of Object.entries(r.query ?? {})) search.append(k, v);
  const headers = { ...r.headers };
  delete headers.host;
  const target = `${origin}${r.path}${search.size ? "?" + search.toString().replace(/\+/g, "%20") : ""}`;
  const reply = await fetch(target, { method: r.method, headers, body: r.body });
  console.log(`${name} ${reply.status} ${reply.headers.get("www-authenticate") ?? "-"}`);
}

const json = JSON.stringify({ code: "A1", name: "Café ☕", qty: 2 });
await send("get-query-header", await signer.sign(request("GET", "/signed/items", { q: "a b", page: "2", "sort*": "name" })));
await send("post-json-header", await signer.sign(request("POST", "/signed/items", {}, json)));
await send("put-json-header", await signer.sign(request("PUT", "/signed/items/A1", { v: "1" }, json)));
await send("get-query-presigned", await signer.presign(request("GET", "/signed/items", { q: "x/y" }), { expiresIn: 300 }));
await send("post-json-presigned", await signer.presign(request("POST", "/signed/items", {}, json), { expiresIn: 300 }));
await send("changed-body", await signer.sign(request("POST", "/signed/items", {}, json)),
  (r) => ({ ...r, body: r.body.replace("2}", "3}") }));
await send("other-host", await signer.sign(request("GET", "/signed/items", {}, undefined, "api.other.test")));
await send("changed-date", await signer.sign(request("GET", "/signed/items", {})),
  (r) => ({ ...r, headers: { ...r.headers, "x-amz-date": r.headers["x-amz-date"].replace(/\d(?=Z$)/, (d) => String((Number(d) + 1) % 10)) } }));
