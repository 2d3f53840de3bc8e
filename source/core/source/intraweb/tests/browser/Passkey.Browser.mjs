// Registers passkeys with Chromium's virtual authenticator (ES256 and RS256) through the passkey
// test host and signs in with each; an assertion made for another challenge is refused.
// Usage: node Passkey.Browser.mjs <passkey test host>
import fs from "node:fs";
import { check, expectEqual, failureCount, startHost } from "./BrowserChecks.mjs";

const CHROMIUM = "/usr/bin/chromium";
const [hostPath] = process.argv.slice(2);
if (!fs.existsSync(CHROMIUM)) {
  console.log("SKIP: Chromium is not installed");
  process.exit(77);
}
const { chromium } = await import("playwright-core");


const { host, port } = await startHost(hostPath, []);
// WebAuthn wants a domain as relying-party id: "localhost", mapped onto the loopback address.
const browser = await chromium.launch({
  executablePath: CHROMIUM,
  args: ["--no-sandbox", "--disable-background-networking", "--host-resolver-rules=MAP localhost 127.0.0.1"],
});

try {
  for (const alg of [-7, -257]) {
    await check(`register and sign in with algorithm ${alg}`, async () => {
      const context = await browser.newContext();
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send("WebAuthn.enable");
      await cdp.send("WebAuthn.addVirtualAuthenticator", {
        options: { protocol: "ctap2", transport: "internal", hasResidentKey: true, hasUserVerification: true,
                   isUserVerified: true, automaticPresenceSimulation: true },
      });
      await page.goto(`http://localhost:${port}/passkey/`);
      expectEqual(await page.evaluate((a) => registerUser(a), alg), `200 ${alg}`, "registration");
      expectEqual(await page.evaluate(() => loginUser(false)), "200 alice", "sign-in");
      expectEqual((await page.evaluate(() => loginUser(true))).split(" ")[0], "401", "assertion for another challenge");
      expectEqual(await page.evaluate(() => loginUser(false)), "200 alice", "second sign-in");
      await context.close();
    });
  }
} finally {
  await browser.close();
  host.stdin.end();
}
process.exit(failureCount() ? 1 : 0);
