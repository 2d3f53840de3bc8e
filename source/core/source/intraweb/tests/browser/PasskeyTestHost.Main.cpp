// The web host of the passkey browser test: serves a page at "/passkey/" and runs the ceremony
// the passkey records leave to the host (a challenge per browser session, the client data's type,
// challenge and origin, the relying-party id hash, the user-present and user-verified flags, the
// sign count, credentials kept by id). Prints "PORT <n>" and runs until its standard input closes.
#include <Content.Handlers.IW.h>
#include <WebAuthn.IW.h>
#include <WebTestHost.h>

#include <Digest.h>
#include <Framework.Base64.h>

#include <openssl/rand.h>

#include <iostream>
#include <map>
#include <mutex>
#include <regex>

namespace {

// Used both in the options sent to the browser and in the hash check. The page's script repeats
// the value as a literal, so the two must change together.
constexpr const char* RpId = "localhost";
constexpr std::uint8_t UserPresent = 0x01, UserVerified = 0x04;

// Binary members travel as unpadded base64url: b64u encodes an ArrayBuffer and unb64u reverses it.
// The options arrive as JSON text, so challenge and ids are turned into bytes before the browser
// API sees them. registerUser and loginUser resolve to "status body", for example "401 another
// challenge". loginUser(true) signs random bytes that the host never issued, which drives that
// refusal.
const char* const Page = R"html(<!doctype html><html><head><meta charset="utf-8"><title>Passkeys</title></head><body>
<script>
const b64u = (buf) => btoa(String.fromCharCode(...new Uint8Array(buf))).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
const unb64u = (s) => Uint8Array.from(atob(s.replace(/-/g, "+").replace(/_/g, "/")), (c) => c.charCodeAt(0));
async function post(path, body) {
  const reply = await fetch(path, { method: "POST", body: JSON.stringify(body) });
  return reply.status + " " + (await reply.text());
}
async function registerUser(alg) {
  const options = (await (await fetch("/passkey/register-options?alg=" + alg)).json()).publicKey;
  options.challenge = unb64u(options.challenge);
  options.user.id = unb64u(options.user.id);
  const c = await navigator.credentials.create({ publicKey: options });
  return post("/passkey/register", { id: c.id, rawId: b64u(c.rawId), type: c.type, response: {
    attestationObject: b64u(c.response.attestationObject), clientDataJSON: b64u(c.response.clientDataJSON),
    publicKey: b64u(c.response.getPublicKey()) } });
}
async function assertion(challenge, allow) {
  const a = await navigator.credentials.get({ publicKey: { challenge, rpId: "localhost", userVerification: "required",
    allowCredentials: allow.map((id) => ({ type: "public-key", id: unb64u(id) })) } });
  return { id: a.id, rawId: b64u(a.rawId), type: a.type, response: {
    authenticatorData: b64u(a.response.authenticatorData), clientDataJSON: b64u(a.response.clientDataJSON),
    signature: b64u(a.response.signature), userHandle: a.response.userHandle ? b64u(a.response.userHandle) : "" } };
}
async function loginUser(staleChallenge) {
  const options = await (await fetch("/passkey/login-options")).json();
  const challenge = staleChallenge ? crypto.getRandomValues(new Uint8Array(32)) : unb64u(options.challenge);
  return post("/passkey/login", await assertion(challenge, options.allowCredentials));
}
</script></body></html>)html";

// The argument counts raw bytes, not characters: 32 bytes become 43 characters of unpadded
// base64url.
std::string RandomBase64Url(std::size_t bytes) {
  std::string raw(bytes, '\0');
  // RAND_bytes returns 1 only on success. Without this check a failure would hand out the
  // zero-filled buffer as a challenge or session id.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), int(bytes)) != 1) throw std::runtime_error("no random bytes");
  return Framework::Base64UrlEncode(raw);
}

// Keeps the ceremony's state between requests. An options request stores a challenge under the
// session, and the matching register or login request consumes it through Check. Failures either
// throw, to be answered by TCeremonyErrors, or go through Refuse.
class TPasskeyCeremony : public TContentBase {
public:
  explicit TPasskeyCeremony(std::string origin) : FOrigin(std::move(origin)) {}

  void Execute(const TWebRequest& request, TWebReply& reply) override {
    std::smatch m;
    // The match results point into this string, so it must be a named variable that outlives the
    // reading of m[1].
    const std::string cookie = request.Header("Cookie");
    std::string session = std::regex_search(cookie, m, std::regex("PKSESSION=([A-Za-z0-9_-]+)")) ? m[1].str() : "";
    // A browser without the cookie gets a new session here, before the path is looked at, so the
    // page request already sets it and the later fetch calls send it back.
    if (session.empty()) {
      session = RandomBase64Url(16);
      reply.Headers["Set-Cookie"] = "PKSESSION=" + session + "; Path=/; HttpOnly; SameSite=Strict";
    }
    reply.ContentType = "application/json";
    // Guards the three maps against parallel requests and is held to the end of the call. Check
    // relies on it and does not lock again; doing so would deadlock, as std::mutex is not
    // recursive.
    std::lock_guard lock(FLock);
    if (request.Path == "/passkey/") {
      reply.ContentType = "text/html; charset=utf-8";
      reply.Body = Page;
    } else if (request.Path == "/passkey/register-options") {
      TWebAuthnRegistration options;
      // There is one slot per session, shared by registration and login. A second options request
      // replaces the pending challenge, so a response to the first one is then refused with
      // "another challenge".
      options.publicKey.challenge = FChallenges[session] = RandomBase64Url(32);
      options.publicKey.rp = {RpId, "Kassora"};
      options.publicKey.user = {Framework::Base64UrlEncode("alice"), "alice", "Alice"};
      // std::stoll throws when the text holds no number, and TCeremonyErrors turns that into a
      // 401.
      options.publicKey.pubKeyCredParams = {{std::stoll(request.Param("alg")), "public-key"}};
      options.publicKey.authenticatorSelection = {"required", true};
      options.publicKey.timeout = 60000;
      reply.Body = options.ToJSONString();
    } else if (request.Path == "/passkey/register") {
      const TCredential credential = TCredential::FromBytes(request.Body);
      // Runs before the credential is stored, so a response that fails a check leaves FCredentials
      // unchanged.
      Check(credential.ClientData, "webauthn.create", session, credential.Attestation.AuthData);
      // The id is the map key, so registering the same id again replaces the earlier credential.
      FCredentials[credential.Attestation.AuthData.CredId] = credential;
      // The reply is the algorithm number of the key that was made, which lets the test compare it
      // with the one it asked for.
      reply.Body = std::to_string(credential.Attestation.AuthData.CredPublicKey.Alg);
    } else if (request.Path == "/passkey/login-options") {
      TWebAuthnAuthentication options;
      options.challenge = FChallenges[session] = RandomBase64Url(32);
      options.rpId = RpId;
      options.timeout = 60000;
      // Offers every stored credential, whichever session registered it; before any registration
      // the list is empty.
      for (const auto& [id, credential] : FCredentials) options.allowCredentials.push_back(id);
      options.userVerification = "required";
      reply.Body = options.ToJSONString();
    } else if (request.Path == "/passkey/login") {
      const TAssertion assertion = TAssertion::FromBytes(request.Body);
      const auto found = FCredentials.find(assertion.Id);
      // This refusal comes before Check, so the session's pending challenge is not used up by it.
      if (found == FCredentials.end()) return Refuse(reply, "unknown credential");
      Check(assertion.ClientData, "webauthn.get", session, assertion.AuthData);
      // The signature was made over bytes, so the parts are passed as they arrived. JSON rebuilt
      // from the parsed client data could differ and would not verify.
      if (!found->second.Verify(assertion.Signature, assertion.AuthData.Bytes, assertion.ClientData.Bytes))
        return Refuse(reply, "bad signature");
      // A counter that does not grow (unless the authenticator keeps none) means a cloned key.
      const std::string& bytes = assertion.AuthData.Bytes;
      // The authenticator data starts with a 32-byte hash and one flags byte, so the count lies at
      // offsets 33 to 36, high byte first: 0, 0, 1, 2 gives 258. The casts through uint8_t keep a
      // byte above 127 from being sign-extended where char is signed.
      const std::uint32_t count = std::uint32_t(std::uint8_t(bytes[33])) << 24 | std::uint32_t(std::uint8_t(bytes[34])) << 16 |
                                  std::uint32_t(std::uint8_t(bytes[35])) << 8 | std::uint8_t(bytes[36]);
      // The first login of a credential creates its entry with 0.
      std::uint32_t& last = FSignCounts[assertion.Id];
      // With last at 5, a count of 6 passes while 5 and 0 are refused. With last at 0, a count of
      // 0 passes each time.
      if ((count != 0 || last != 0) && count <= last) return Refuse(reply, "sign count did not grow");
      // Stored only after all checks have passed, so a refused login does not move the counter.
      last = count;
      reply.Body = assertion.UserHandle;
    } else {
      reply.Status = 404;
    }
  }

private:
  // Throws EContent 401 when the response was not made for this session's challenge, this origin
  // and relying party, with the user present and verified. A challenge is used once.
  void Check(const TClientData& client, const char* type, const std::string& session, const TAuthenticatorData& auth) {
    const auto challenge = FChallenges.find(session);
    // The comparison must come before the erase, which invalidates the iterator.
    const bool issued = challenge != FChallenges.end() && challenge->second == client.Challenge;
    // The challenge goes even when it did not match or a later check fails, so each attempt needs
    // a new options request.
    if (challenge != FChallenges.end()) FChallenges.erase(challenge);
    if (!issued) throw EContentRefused("another challenge");
    // The origin is compared as a whole string, scheme and port included. The type keeps a
    // registration response from being used as a login and the reverse.
    if (client.Type_ != type || client.Origin != FOrigin) throw EContentRefused("wrong type or origin");
    // RPIDHash is held as base64url text, so the digest is encoded the same way before comparing.
    if (auth.RPIDHash != Framework::Base64UrlEncode(SHA256(RpId))) throw EContentRefused("wrong relying party");
    // Both bits must be set and the others are ignored. The mask is 0x05: flags 0x45 give 0x05 and
    // pass, flags 0x41 give 0x01 and are refused.
    if ((auth.Flags & (UserPresent | UserVerified)) != (UserPresent | UserVerified)) throw EContentRefused("not verified");
  }
  struct EContentRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  // Only fills in the reply and does not end the request, so the callers return right after it.
  void Refuse(TWebReply& reply, const std::string& why) {
    reply.Status = 401;
    reply.Body = why;
  }

  std::string FOrigin;
  std::mutex FLock;
  std::map<std::string, std::string> FChallenges;
  std::map<std::string, TCredential> FCredentials;
  std::map<std::string, std::uint32_t> FSignCounts;
};

// Wraps another handler so that what it throws becomes an answer. Status, type and body are
// overwritten, while headers set before the throw, such as a new session cookie, remain.
class TCeremonyErrors : public TContentBase {
public:
  explicit TCeremonyErrors(std::shared_ptr<TContentBase> inner) : FInner(std::move(inner)) {}
  void Execute(const TWebRequest& request, TWebReply& reply) override {
    try {
      FInner->Execute(request, reply);
    } catch (const std::exception& e) {
      reply.Status = 401;
      reply.ContentType = "text/plain";
      reply.Body = e.what();
    }
  }

private:
  std::shared_ptr<TContentBase> FInner;
};

}  // namespace

int main() {
  TWebTestHost host({});
  const int port = host.Start();
  auto ceremony = std::make_shared<TPasskeyCeremony>("http://localhost:" + std::to_string(port));
  TThreadSafeHandlers::Instance().Add("/passkey/", std::make_shared<TCeremonyErrors>(ceremony));
  // Printed only once the handler is in place, so a driver that acts on the line finds "/passkey/"
  // answering.
  std::cout << "PORT " << port << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  // The handler list is a global instance that outlives main's locals, so the entry is taken out
  // before the host goes away.
  TThreadSafeHandlers::Instance().Delete("/passkey/");
  return 0;
}
