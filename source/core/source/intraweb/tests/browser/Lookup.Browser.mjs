// Drives the lookup test page through Chromium: a single pick, a multiple choice with keys already
// chosen, reopening a dialog, a crafted choice of a key the rows do not offer, and QR codes shown
// to Chromium's fake camera (a video made here from a code with qrencode and ffmpeg). Takes a
// screenshot of the open dialog for review.
// Usage: node Lookup.Browser.mjs <test host> <web root> <screenshot folder>
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { check, expectEqual, failureCount, startHost } from "./BrowserChecks.mjs";

const CHROMIUM = "/usr/bin/chromium";
const [hostPath, webRoot, shotDir] = process.argv.slice(2);
for (const tool of [CHROMIUM, "/usr/bin/qrencode", "/usr/bin/ffmpeg"]) {
  if (!fs.existsSync(tool)) {
    console.log(`SKIP: ${tool} is not installed`);
    process.exit(77);
  }
}
const { chromium } = await import("playwright-core");

const work = fs.mkdtempSync(path.join(os.tmpdir(), "kassora-lookup-"));
// A video of one QR code, looped by Chromium's fake camera.
function qrVideo(name, text) {
  const png = path.join(work, `${name}.png`);
  const video = path.join(work, `${name}.y4m`);
  execFileSync("/usr/bin/qrencode", ["-o", png, "-s", "10", "-m", "4", text]);
  execFileSync("/usr/bin/ffmpeg", ["-loglevel", "error", "-y", "-loop", "1", "-i", png, "-vf",
    // Small in the middle of the frame, well inside the scanner's box of 70 % of the smaller side.
    "scale=240:240:flags=neighbor,pad=640:480:(ow-iw)/2:(oh-ih)/2:color=white,format=yuv420p",
    "-frames:v", "10", video]);
  return video;
}
const HOSTILE_CODE = "<img src=x onerror=pwned=1>";

const { host, port } = await startHost(hostPath, [webRoot]);
const origin = `http://127.0.0.1:${port}`;
const browsers = [];

async function launch(cameraVideo) {
  const args = ["--no-sandbox", "--disable-background-networking"];
  if (cameraVideo)
    args.push("--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream",
              `--use-file-for-fake-video-capture=${cameraVideo}`);
  const browser = await chromium.launch({ executablePath: CHROMIUM, args });
  browsers.push(browser);
  return browser;
}

async function openPage(browser) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, permissions: ["camera"] });
  const page = await context.newPage();
  page.errors = [];
  page.posts = [];
  page.on("pageerror", (e) => page.errors.push(String(e)));
  page.on("request", (r) => {
    const m = /callback=([^&]+)/.exec(r.url());
    if (m) page.posts.push({ name: decodeURIComponent(m[1]), body: r.postData() || "" });
  });
  await page.goto(origin + "/");
  await page.waitForFunction(() => typeof window.ajaxCall === "function" && typeof $.fn.DataTable === "function");
  return { context, page };
}

const status = (page) => page.textContent("#LBLOUT");
const shown = (page, id) => page.evaluate((i) => document.getElementById(i).classList.contains("show"), id);

// Opens a lookup by its search button and waits until its table shows `rows` rows.
async function openLookup(page, edit, rows = 6) {
  await page.click(`#${edit}BtnLookup`);
  await page.waitForSelector(`#modal-${edit}.show`);
  await page.waitForFunction(([t, n]) => document.querySelectorAll(`#${t} tbody tr td.dtr-control`).length === n,
                             [`tbLookup-${edit}`, rows]);
}

async function closeLookup(page, edit) {
  await page.click(`#modal-${edit} .btn-close`);
  await page.waitForSelector(`#modal-${edit}`, { state: "hidden" });
}

const rowCell = (edit, code, column) => `#tbLookup-${edit} tbody tr:has(td:text-is("${code}")) td:nth-child(${column})`;

async function scanWith(browser, wait) {
  const { context, page } = await openPage(browser);
  await openLookup(page, "EDTCUSTOMER");
  await page.click("#tbLookup-EDTCUSTOMER_wrapper .btn-qrscanner");
  // With the permission granted the scanner starts on the only camera by itself.
  await page.click("#html5-qrcode-button-camera-permission");
  await wait(page);
  return { context, page };
}

try {
  const browser = await launch(qrVideo("c08", "C08"));
  const { context, page } = await openPage(browser);

  await check("the open lookup dialog looks finished to a new user", async () => {
    await openLookup(page, "EDTCUSTOMER");
    fs.mkdirSync(shotDir, { recursive: true });
    await page.screenshot({ path: path.join(shotDir, "lookup-dialog.png") });
    expectEqual(await page.textContent("#modal-EDTCUSTOMER .modal-title"), "Select Customer", "title");
    expectEqual(await page.evaluate(() => document.querySelectorAll(".modal-backdrop").length), 1, "backdrops");
  });

  await check("a single pick sets the edit and shows the clear button", async () => {
    await page.click(rowCell("EDTCUSTOMER", "C07", 3));
    await page.waitForFunction(() => document.getElementById("LBLOUT").textContent === "Customer C07");
    await page.waitForSelector("#modal-EDTCUSTOMER", { state: "hidden" });
    expectEqual(await page.inputValue("#EDTCUSTOMER"), "C07", "edit");
    expectEqual(await page.isVisible("#EDTCUSTOMERBtnClear"), true, "clear button");
    await page.waitForFunction(() => document.querySelectorAll(".modal-backdrop").length === 0);
    expectEqual(await page.evaluate(() => document.body.classList.contains("modal-open")), false, "page usable again");
  });

  await check("reopening reloads the rows without a second table", async () => {
    const loads = () => page.posts.filter((p) => p.name === "GetDataLookup").length;
    const before = loads();
    await openLookup(page, "EDTCUSTOMER");
    expectEqual(loads(), before + 1, "rows loaded again");
    expectEqual(await page.evaluate(() => document.querySelectorAll("table[id='tbLookup-EDTCUSTOMER']").length), 1, "tables");
    expectEqual(await page.evaluate(() => document.querySelectorAll("[id='modal-EDTCUSTOMER']").length), 1, "dialogs");
    expectEqual(await page.evaluate(() => $.fn.dataTable.tables().length), 1, "DataTables instances");
  });

  await check("a crafted choice of a key the rows do not offer is refused", async () => {
    const answer = await page.evaluate(() => ajaxCall("SetValueLookup", "code=C99", false));
    expectEqual(answer, undefined, "answer");
    expectEqual(await status(page), "Customer C07", "status");
    expectEqual(await page.inputValue("#EDTCUSTOMER"), "C07", "edit");
    expectEqual(await shown(page, "modal-EDTCUSTOMER"), true, "dialog still open");
    await closeLookup(page, "EDTCUSTOMER");
  });

  await check("keys 7 and 9 are preselected and Continue sends three ticked keys in table order", async () => {
    await openLookup(page, "EDTTAGS");
    const selected = () => page.evaluate(() => $("#tbLookup-EDTTAGS").DataTable().rows({ selected: true }).data().pluck("id").toArray());
    expectEqual(JSON.stringify(await selected()), "[7,9]", "preselected rows");
    await page.click(rowCell("EDTTAGS", "C08", 2));
    expectEqual(JSON.stringify(await selected()), "[7,8,9]", "ticked rows");
    await page.click("#modal-EDTTAGS .btn-multi-select");
    await page.waitForFunction(() => document.getElementById("LBLOUT").textContent === "Chosen 7,8,9");
    const post = page.posts.filter((p) => p.name === "SetValueMultiLookup").pop();
    expectEqual(post.body, "id=" + encodeURIComponent("[7,8,9]"), "posted keys");
    expectEqual(await page.inputValue("#EDTTAGS"), "3 selected", "edit");
    await page.waitForSelector("#modal-EDTTAGS", { state: "hidden" });
    expectEqual(page.errors.join("\n"), "", "script errors");
  });
  await context.close();

  await check("a QR code shown to the camera picks its row", async () => {
    const scan = await scanWith(browser, (p) =>
      p.waitForFunction(() => document.getElementById("LBLOUT").textContent === "Customer C08", null, { timeout: 30000 }));
    expectEqual(await scan.page.inputValue("#EDTCUSTOMER"), "C08", "edit");
    await scan.page.waitForSelector("#modal-QRScanner-EDTCUSTOMER", { state: "hidden" });
    expectEqual(scan.page.errors.join("\n"), "", "script errors");
    await scan.context.close();
  });

  await check("a QR code holding markup shows as the error's title text and runs nothing", async () => {
    const hostile = await launch(qrVideo("hostile", HOSTILE_CODE));
    const scan = await scanWith(hostile, (p) => p.waitForSelector(".swal2-title", { state: "visible", timeout: 30000 }));
    expectEqual(await scan.page.textContent(".swal2-title"), "Invalid code: " + HOSTILE_CODE, "title");
    expectEqual(await scan.page.evaluate(() => document.querySelectorAll(".swal2-title *").length), 0, "elements in the title");
    await scan.page.waitForTimeout(500);
    expectEqual(await scan.page.evaluate(() => window.pwned), undefined, "window.pwned");
    expectEqual(await status(scan.page), "Nothing chosen", "status");
    await scan.context.close();
  });
} finally {
  for (const b of browsers) await b.close();
  host.stdin.end();
  host.kill();
  fs.rmSync(work, { recursive: true, force: true });
}
process.exit(failureCount() ? 1 : 0);
