// Drives the frames through Chromium on a customer record page: tabs switching, a file uploaded,
// listed and downloaded under its name, a name with markup shown as text, an SVG refused by the
// picture frame and a PNG taken, the back link closing the page, and a screenshot for review.
// Usage: node Frames.Browser.mjs <test host> <template folder> <screenshot folder>
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { check, expectEqual, failureCount, startHost } from "./BrowserChecks.mjs";

const CHROMIUM = "/usr/bin/chromium";
const [hostPath, templates, shotDir] = process.argv.slice(2);
if (!fs.existsSync(CHROMIUM)) {
  console.log("SKIP: Chromium is not installed");
  process.exit(77);
}

const store = fs.mkdtempSync(path.join(os.tmpdir(), "kassora-frames-"));
const { chromium } = await import("playwright-core");
const { host, port } = await startHost(hostPath, [templates, store]);
const origin = `http://127.0.0.1:${port}`;
const browser = await chromium.launch({
  executablePath: CHROMIUM,
  args: ["--no-sandbox", "--disable-background-networking"],
});

const rowNames = (page) =>
  page.$$eval("#tbAttachments tbody td:nth-child(2)", (cells) => cells.map((c) => c.textContent));

try {
  const context = await browser.newContext({ viewport: { width: 1100, height: 760 } });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(origin + "/");
  await page.click("#BTNOPEN");
  await page.waitForSelector("#frmNavBarBack_lkBack");
  await page.waitForFunction(() => window.jQuery && $.fn.dataTable && $.fn.dataTable.isDataTable("#tbAttachments"));

  await check("the tabs switch between their panes", async () => {
    expectEqual(await page.isVisible("#rgGeneral"), true, "first tab shown");
    expectEqual(await page.isVisible("#frmAttachments_IWFrameRegion"), false, "second tab hidden");
    await page.click("button#Attachments");
    await page.waitForSelector("#frmAttachments_IWFrameRegion.active.show");
    expectEqual(await page.isVisible("#rgGeneral"), false, "first tab hidden");
    expectEqual(await page.getAttribute("button#Attachments", "class"), "nav-link active", "tab button active");
  });

  await check("an uploaded file is listed and downloads under its name", async () => {
    await page.setInputFiles("#frmAttachments_iwfuAttachments",
                             { name: "receipt notes.txt", mimeType: "text/plain", buffer: Buffer.from("paid in full\n") });
    await page.waitForFunction(() => document.querySelectorAll("#tbAttachments tbody td.dtr-ellipsis").length === 1);
    expectEqual(JSON.stringify(await rowNames(page)), JSON.stringify(["receipt notes.txt"]), "listed names");

    const download = context.waitForEvent("response", (r) => r.url().includes("/$/cache/"));
    await page.click("#tbAttachments tbody button:has-text('Download')");
    const response = await download;
    expectEqual(response.headers()["content-disposition"], 'inline; filename="receipt notes.txt"', "disposition");
    expectEqual(new URL(response.url()).searchParams.get("f"), "receipt notes.txt", "name in the address");
    expectEqual(await response.text(), "paid in full\n", "content");
  });

  await check("a file name holding markup is listed as text and runs nothing", async () => {
    const name = "<img src=x onerror=window.pwned=1>.txt";
    await page.setInputFiles("#frmAttachments_iwfuAttachments",
                             { name, mimeType: "text/plain", buffer: Buffer.from("x") });
    await page.waitForFunction(() => document.querySelectorAll("#tbAttachments tbody td.dtr-ellipsis").length === 2);
    expectEqual((await rowNames(page))[1], name, "shown as text");
    expectEqual(await page.evaluate(() => window.pwned), undefined, "no script ran");
  });

  await check("screenshot of the attachments frame", async () => {
    fs.mkdirSync(shotDir, { recursive: true });
    await page.screenshot({ path: path.join(shotDir, "frames-attachments.png"), fullPage: true });
  });

  await check("the picture frame refuses an SVG and takes a PNG", async () => {
    await page.click("button#Picture");
    await page.waitForSelector("#frmDBImage_IWFrameRegion.active.show");
    await page.setInputFiles("#frmDBImage_iwfuPhoto", {
      name: "logo.svg",
      mimeType: "image/svg+xml",
      buffer: Buffer.from('<svg xmlns="http://www.w3.org/2000/svg"><script>window.pwned=2</script></svg>'),
    });
    await page.waitForSelector(".swal2-popup.swal2-icon-error");
    expectEqual(await page.textContent(".swal2-title"),
                "Only pictures in PNG, JPEG, GIF, BMP, TIFF or ICO format can be used.", "refusal");
    await page.click(".swal2-confirm");
    expectEqual(await page.getAttribute("#frmDBImage_IWDBImage", "src"), "", "no picture taken");

    const png = await page.evaluate(() => {
      const canvas = document.createElement("canvas");
      canvas.width = 240;
      canvas.height = 120;
      const g = canvas.getContext("2d");
      g.fillStyle = "#0d6efd";
      g.fillRect(0, 0, 240, 120);
      g.fillStyle = "#fff";
      g.font = "bold 28px sans-serif";
      g.fillText("Harbour Café", 24, 70);
      return canvas.toDataURL("image/png").split(",")[1];
    });
    await page.setInputFiles("#frmDBImage_iwfuPhoto",
                             { name: "logo.png", mimeType: "image/png", buffer: Buffer.from(png, "base64") });
    await page.waitForFunction(() => document.getElementById("frmDBImage_IWDBImage").src.startsWith("data:image/png"));
    expectEqual(await page.isVisible("#frmDBImage_IWFrameRegion"), true, "the picked tab stays open");
    await page.screenshot({ path: path.join(shotDir, "frames-picture.png"), fullPage: true });
    expectEqual(await page.evaluate(() => window.pwned), undefined, "no script ran");
  });

  await check("the back link closes its page", async () => {
    await Promise.all([page.waitForNavigation(), page.click("#frmNavBarBack_lkBack")]);
    await page.waitForSelector("#BTNOPEN");
    expectEqual(await page.$("#frmNavBarBack_lkBack"), null, "record page gone");
  });

  await check("no script errors", async () => {
    expectEqual(errors.join("\n"), "", "page errors");
  });
  await context.close();
} finally {
  await browser.close();
  host.stdin.end();
  await new Promise((resolve) => host.on("exit", resolve));
  fs.rmSync(store, { recursive: true, force: true });
}
process.exit(failureCount() ? 1 : 0);
