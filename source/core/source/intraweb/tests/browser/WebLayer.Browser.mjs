// Drives the web layer's test page through Chromium: callbacks and their script, ajaxCall in both
// modes, the token and hidden-control guards, expired sessions, dialogs, the check list, the
// folding panel, hostile text, the Safari download path, and a screenshot for review.
// Usage: node WebLayer.Browser.mjs <test host> <web root> <screenshot folder>
import fs from "node:fs";
import path from "node:path";
import { check, expectEqual, failureCount, startHost } from "./BrowserChecks.mjs";

const CHROMIUM = "/usr/bin/chromium";
const [hostPath, webRoot, shotDir] = process.argv.slice(2);
if (!fs.existsSync(CHROMIUM)) {
  console.log("SKIP: Chromium is not installed");
  process.exit(77);
}
const { chromium } = await import("playwright-core");

const SAFARI_UA =
  "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Safari/605.1.15";


const { host, port } = await startHost(hostPath, [webRoot]);
const origin = `http://127.0.0.1:${port}`;
const browser = await chromium.launch({
  executablePath: CHROMIUM,
  args: ["--no-sandbox", "--disable-background-networking"],
});

async function openPage(contextOptions = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, ...contextOptions });
  const page = await context.newPage();
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(String(e)));
  await page.goto(origin + "/");
  await page.waitForFunction(() => typeof window.ajaxCall === "function" && typeof window.Swal === "function");
  return { context, page };
}
const call = (page, name, params = "") => page.evaluate(([n, p]) => ajaxCall(n, p, false), [name, params]);
const hostile = await (async () => {
  const { context, page } = await openPage();
  const text = await page.getAttribute("#LBLTIP", "data-bs-title");
  await context.close();
  return text;
})();

try {
  const { context, page } = await openPage();

  await check("the page looks finished to a new user", async () => {
    fs.mkdirSync(shotDir, { recursive: true });
    await page.screenshot({ path: path.join(shotDir, "web-layer-test-page.png"), fullPage: true });
    expectEqual(await page.evaluate(() => getComputedStyle(document.getElementById("BTNJS")).borderRadius !== "0px"), true,
                "Bootstrap styles applied");
  });

  await check("a callback changes the page through its script and the changed label", async () => {
    await page.click("#BTNJS");
    await page.waitForFunction(() => window.executed === 1);
    await page.waitForFunction(() => document.getElementById("LBLOUT").textContent === "Clicked 1");
  });

  await check("ajaxCall answers synchronously and asynchronously", async () => {
    expectEqual(await call(page, "Echo", "x=" + encodeURIComponent("a&b c")), "echo:a&b c", "synchronous answer");
    const asyncAnswer = await page.evaluate(() => new Promise((resolve) => ajaxCall("Echo", "x=2", true, resolve)));
    expectEqual(asyncAnswer, "echo:2", "asynchronous answer");
  });

  await check("a callback without the token and a click on a hidden button run nothing", async () => {
    const before = await call(page, "Runs");
    const status = await page.evaluate(async () => {
      const r = await fetch("/$/callback?callback=BTNJS.DoOnAsyncClick", { method: "POST", body: "" });
      return r.status;
    });
    expectEqual(status, 403, "status without token");
    await call(page, "BTNHIDDEN.DoOnAsyncClick");
    expectEqual(await page.evaluate(() => window.hiddenRan), undefined, "hidden button's script");
    expectEqual(await call(page, "Runs"), before, "handler runs");
  });

  await check("a click that asks for it locks the page until its answer", async () => {
    await page.evaluate(() => {
      const send = XMLHttpRequest.prototype.send;
      XMLHttpRequest.prototype.send = function (body) {
        window.lockWhileSending = getComputedStyle(document.getElementById("kassora-lock")).display;
        return send.call(this, body);
      };
    });
    await page.click("#BTNSLOW");
    await page.waitForFunction(() => window.lockWhileSending !== undefined);
    expectEqual(await page.evaluate(() => window.lockWhileSending), "block", "lock during the request");
    await page.waitForFunction(() => document.getElementById("LBLOUT").textContent === "Saved");
    expectEqual(await page.evaluate(() => getComputedStyle(document.getElementById("kassora-lock")).display), "none",
                "lock after the answer");
  });

  await check("a chosen file reaches the uploader", async () => {
    await page.setInputFiles("#UPL", { name: "prices.csv", mimeType: "text/csv", buffer: Buffer.from("a;1\nb;2\n") });
    await page.waitForFunction(() => document.getElementById("LBLOUT").textContent === "Uploaded prices.csv (8 bytes)");
  });

  await check("a confirmed dialog posts swalconfirm=true with its parameters; cancel posts nothing", async () => {
    await page.click("#BTNSWAL");
    await page.waitForSelector(".swal2-confirm", { state: "visible" });
    expectEqual(await page.textContent(".swal2-html-container"), hostile, "dialog text shown as text");
    await page.click(".swal2-cancel");
    await page.waitForSelector(".swal2-container", { state: "detached" });
    await page.waitForTimeout(300);
    expectEqual((await call(page, "SwalState")).split("\n")[0], "0", "runs after cancel");
    await page.click("#BTNSWAL");
    await page.click(".swal2-confirm");
    await page.waitForFunction(() => document.getElementById("LBLOUT").textContent === "Confirmed");
    expectEqual(await call(page, "SwalState"), `1\np=${hostile}\nn=2\nswalconfirm=true\n`, "posted parameters");
  });

  await check("a confirmation in front of a button reaches its handler only when confirmed", async () => {
    await page.click("#BTNDEL");
    await page.click(".swal2-confirm");
    await page.waitForFunction(() => document.getElementById("LBLOUT").textContent === "Deleted true");
  });

  await check("the details dialog shows hostile details as text", async () => {
    await page.click("#BTNDETAILS");
    await page.waitForSelector(".swal2-footer", { state: "visible" });
    expectEqual(await page.textContent(".swal2-footer .overflow-auto"), hostile.replace("\u2028", "\u2028"), "details box");
    await page.click(".swal2-confirm");
    await page.waitForSelector(".swal2-container", { state: "detached" });
  });

  await check("a check-list drag across groups is refused and a valid one posts the list", async () => {
    const item = (v) => `#LST > div[data-value="${v}"]`;
    await page.dragAndDrop(item("C"), item("A"), { targetPosition: { x: 40, y: 2 } });
    await page.waitForTimeout(300);
    const order = () => page.evaluate(() => [...document.getElementById("LST").children].map((e) => e.dataset.value).join(","));
    expectEqual(await order(), `A,B,C,${hostile}`, "order after a refused drag");
    expectEqual(await call(page, "ListState"), `A,B,C,${hostile}|A,B`, "server's list after a refused drag");
    await page.dragAndDrop(item("B"), item("A"), { targetPosition: { x: 40, y: 2 } });
    await page.waitForFunction(() => document.getElementById("LST").firstElementChild.dataset.value === "B");
    await page.waitForTimeout(300);
    expectEqual(await call(page, "ListState"), `B,A,C,${hostile}|B,A`, "server's list after a valid drag");
  });

  await check("AsyncShow folds the region", async () => {
    await page.click("#BTNFOLD");
    await page.waitForFunction(() => {
      const panel = document.getElementById("PNL");
      return !panel.classList.contains("show") && panel.offsetHeight === 0;
    });
  });

  await check("the next document number lands in the placeholder as it stands", async () => {
    await page.click("#BTNDOCNO");
    await page.waitForFunction((h) => document.getElementById("EDTNO").getAttribute("placeholder") === h, hostile);
  });

  await check("hostile text set no window flag", async () => {
    const popup = context.waitForEvent("page");
    await page.click("#BTNPDFHOSTILE");
    await (await popup).close();
    expectEqual(await page.evaluate(() => window.pwned), undefined, "window.pwned");
    expectEqual(page.errors.join("\n"), "", "script errors");
  });

  await check("an expired session lands on the site root", async () => {
    await page.evaluate(async () => {
      window.marker = 1;
      await fetch("/test/expire");
    });
    const loaded = page.waitForEvent("load");
    await page.click("#BTNJS");
    await loaded;
    await page.waitForFunction(() => window.marker === undefined && document.getElementById("BTNJS") !== null);
    expectEqual(page.url(), origin + "/", "address");
    expectEqual(await page.evaluate(() => window.executed), undefined, "the callback ran nothing");
  });
  await context.close();

  await check("Safari downloads the report under its file name", async () => {
    const safari = await openPage({ userAgent: SAFARI_UA, acceptDownloads: true });
    const download = new Promise((resolve) => {
      safari.context.on("page", (popup) => popup.on("download", resolve));
    });
    await safari.page.click("#BTNPDF");
    const file = await Promise.race([download, new Promise((_, reject) => setTimeout(() => reject(new Error("no download")), 15000))]);
    expectEqual(file.suggestedFilename(), "Monthly report.pdf", "file name");
    const saved = await file.path();
    expectEqual(fs.readFileSync(saved, "latin1").startsWith("%PDF-1.4"), true, "file content");
    const popup = safari.context.waitForEvent("page");
    await safari.page.click("#BTNPDFHOSTILE");
    await (await popup).waitForLoadState();
    await safari.page.waitForTimeout(500);
    expectEqual(await safari.page.evaluate(() => window.pwned), undefined, "window.pwned after a hostile name");
    expectEqual(safari.page.errors.join("\n"), "", "script errors");
    await safari.context.close();
  });
} finally {
  await browser.close();
  host.stdin.end();
  host.kill();
}
process.exit(failureCount() ? 1 : 0);
