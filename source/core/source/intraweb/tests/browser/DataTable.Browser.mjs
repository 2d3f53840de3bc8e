// Drives the data-table test page through Chromium: the server-side table pages, searches and
// sorts a Firebird table through ajaxCall; renderers and table options come up without a script
// error; selections, row clicks and action buttons post the row's values; hostile rows run
// nothing; the DataTables Editor edits inline when a licensed copy is named by
// KASSORA_DATATABLES_EDITOR (its folder), and is otherwise neither served nor referenced.
// Usage: node DataTable.Browser.mjs <data-table test host> <screenshot folder>
import fs from "node:fs";
import path from "node:path";
import { check, expectEqual, failureCount, startHost } from "./BrowserChecks.mjs";

const CHROMIUM = "/usr/bin/chromium";
const [hostPath, shotDir] = process.argv.slice(2);
if (!fs.existsSync(CHROMIUM)) {
  console.log("SKIP: Chromium is not installed");
  process.exit(77);
}
const { chromium } = await import("playwright-core");
const editorFolder = process.env.KASSORA_DATATABLES_EDITOR || "";

const { host, port } = await startHost(hostPath, editorFolder ? [editorFolder] : []);
const hostEnded = new Promise((resolve) => host.on("exit", resolve));
const origin = `http://127.0.0.1:${port}`;
const browser = await chromium.launch({
  executablePath: CHROMIUM,
  args: ["--no-sandbox", "--disable-background-networking"],
});

// The rows of hostile text the host puts into the table, by ID.
const HOSTILE = {
  41: { code: "H1", name: "x'-alert(1)-'" },
  42: { code: "H2", name: "</script><script>window.pwned=1</script>" },
  43: { code: 'H"3', name: "<img src=x onerror=window.pwned=1>" },
  44: { code: "H'4", name: "${window.pwned=1}\"'`&amp;" },
};

const call = (page, name, params = "") => page.evaluate(([n, p]) => ajaxCall(n, p, false), [name, params]);
const state = async (page) => JSON.parse(await call(page, "State"));
async function waitForState(page, what, predicate) {
  for (let i = 0; i < 100; i++) {
    const s = await state(page);
    if (predicate(s)) return s;
    await page.waitForTimeout(50);
  }
  throw new Error(`the server never saw ${what}: ${JSON.stringify(await state(page))}`);
}
const callsOf = (s, name) => (s.calls && s.calls[name]) || 0;

// Runs a change of the items table and waits for the redraw it causes.
const redraw = (page, change) =>
  page.evaluate(
    (source) =>
      new Promise((resolve) => {
        const t = $("#TBLITEMS").DataTable();
        t.one("draw", () => resolve());
        new Function("t", source)(t);
      }),
    change,
  );
const itemsView = (page) =>
  page.evaluate(() => {
    const t = $("#TBLITEMS").DataTable();
    const info = t.page.info();
    return {
      total: info.recordsTotal,
      filtered: info.recordsDisplay,
      ids: t.rows({ page: "current" }).ids().toArray().join(","),
      names: t.column(2, { page: "current" }).data().toArray(),
    };
  });
const range = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => String(from + i)).join(",");

const context = await browser.newContext({ viewport: { width: 1600, height: 1000 } });
const page = await context.newPage();
const problems = [];
page.on("pageerror", (e) => problems.push(`page error: ${e}`));
page.on("console", (m) => {
  // The host has no icon; the browser's request for one is no fault of the page.
  if (m.type() === "error" && !m.location().url.endsWith("/favicon.ico"))
    problems.push(`console error: ${m.text()} (${m.location().url})`);
});
page.on("dialog", (d) => {
  problems.push(`dialog: ${d.message()}`);
  d.dismiss();
});

try {
  await page.goto(origin + "/");
  await page.waitForFunction(() => window.itemsDraws >= 1 && window.moreLoaded === true);

  await check("the server-side table pages, searches and sorts through ajaxCall", async () => {
    let view = await itemsView(page);
    expectEqual(view.total, 44, "recordsTotal");
    expectEqual(view.filtered, 44, "recordsFiltered without a search");
    expectEqual(view.ids, range(1, 10), "DT_RowId of the first page");
    const loads = (await state(page)).loads;
    await redraw(page, 't.page(1).draw("page")');
    view = await itemsView(page);
    expectEqual(view.ids, range(11, 20), "second page");
    expectEqual((await state(page)).loads, loads, "loads after paging");
    await redraw(page, 't.search("item 1").draw()');
    view = await itemsView(page);
    expectEqual(view.total, 44, "recordsTotal with a search");
    expectEqual(view.filtered, 11, "recordsFiltered of the search");
    expectEqual((await state(page)).loads, loads + 1, "loads after a new search");
    await redraw(page, 't.order([2, "desc"]).draw()');
    view = await itemsView(page);
    expectEqual(view.names.slice(0, 3).join("|"), "Item 19|Item 18|Item 17", "sorted by name, descending");
    await redraw(page, 't.search("50%").draw()');
    expectEqual((await itemsView(page)).filtered, 0, "a percent sign is no wildcard");
    await redraw(page, 't.search("").order([1, "asc"]).page.len(-1).draw()');
    view = await itemsView(page);
    expectEqual(view.ids, `${range(1, 40)},43,44,41,42`, "every row with length -1, by code");
    expectEqual(view.filtered, 44, "recordsFiltered after the search is cleared");
  });

  await check("renderers and table options come up without a script error", async () => {
    const cell = (id, column) =>
      page.evaluate(([i, c]) => $("#TBLITEMS").DataTable().cell(`#${i}`, c).node().innerHTML, [id, column]);
    expectEqual(await cell(1, 4), '<label class="badge bg-success">Yes</label>', "badge of an active row");
    expectEqual(await cell(3, 4), "", "badge of an inactive row");
    const address = (id) => page.evaluate((i) => $("#TBLITEMS").DataTable().cell(`#${i}`, 5).node().textContent, id);
    expectEqual(await address(1), "1 Harbour Road Unit 1 York", "address with every part");
    expectEqual(await address(2), "2 Harbour Road Bath", "address without its second line");
    expectEqual(await address(41), "<img src=x onerror=window.pwned=1> </script><script>window.pwned=1</script> Bath",
                "address of hostile parts, as text");
    await page.waitForFunction(() => document.querySelector('#TBLITEMS tr[id="4"] img').naturalWidth === 8);
    expectEqual(await page.locator('#TBLITEMS tr[id="41"] img').count(), 0, "image of a value that is not Base64");
    expectEqual(await page.locator('#TBLITEMS tr[id="2"] i.uil-check-square').count(), 1, "ticked check box");
    expectEqual(await page.locator('#TBLITEMS tr[id="1"] i.uil-square').count(), 1, "empty check box");
    expectEqual(await page.locator("#TBLITEMS thead th").nth(1).textContent(), 'Name "as sold"', "caption with a quote");
    expectEqual(await page.getAttribute("#TBLITEMS_wrapper input[type=search]", "placeholder"), "Code or name", "placeholder");
    expectEqual(await page.evaluate(() => document.getElementById("TBLITEMS").classList.contains("dtr-inline")), true,
                "responsive, inline");
    // The sums of the last draw: every row.
    const sums = JSON.stringify([["qty", String((44 * 45) / 2)], ["code", "44"]]);
    await waitForState(page, `the sums ${sums}`, (s) => s.received && JSON.stringify(s.received.Sums) === sums);

    const groups = await page.$$eval("#TBLMORE tr.grp.grp-start", (rows) => rows.map((r) => r.textContent));
    expectEqual(groups.join(","), "York", "row groups of the first page, by city descending");
    expectEqual(await page.locator("#TBLMORE_wrapper div.top .dt-search").count(), 1, "dom layout");
    expectEqual(await page.evaluate(() => document.getElementById("TBLMORE").classList.contains("dtr-column")), true,
                "responsive, by column");
    expectEqual(await page.locator('#TBLMORE tr[id="C040"]').getAttribute("class").then((c) => c.includes("flagged")), true,
                "row callback");
    expectEqual(await page.locator('#TBLMORE tr[id="C037"] td').nth(4).textContent(), "Unit 37", "cell with a value");
    expectEqual(await page.locator('#TBLMORE tr[id="C040"] td').nth(4).textContent(), "none", "default content");
    await page.fill("#TBLMORE_wrapper input[type=search]", "C007");
    await page.waitForTimeout(300);
    expectEqual(await page.evaluate(() => $("#TBLMORE").DataTable().page.info().recordsDisplay), 44,
                "no search before Return");
    await page.press("#TBLMORE_wrapper input[type=search]", "Enter");
    await page.waitForFunction(() => $("#TBLMORE").DataTable().page.info().recordsDisplay === 1);
    await page.fill("#TBLMORE_wrapper input[type=search]", "");
    await page.press("#TBLMORE_wrapper input[type=search]", "Enter");

    expectEqual(await page.locator("#TBLSCROLL_wrapper.dts").count(), 1, "scroller");
    expectEqual(await page.evaluate(() => document.querySelector("#TBLSCROLL_wrapper .dt-scroll-body").clientHeight <= 160),
                true, "scroll height");
    expectEqual(problems.join("\n"), "", "script errors");
  });

  await check("selections and row clicks post the row's values", async () => {
    const before = callsOf(await state(page), "Selected");
    await page.click('#TBLITEMS tr[id="44"] td:nth-child(1)');
    const s = await waitForState(page, "the selection", (x) => callsOf(x, "Selected") > before);
    expectEqual(JSON.stringify(s.received.Selected.filter(([k]) => k)), JSON.stringify([["code", HOSTILE[44].code]]),
                "selected key");
    await page.click('#TBLITEMS tr[id="44"] td:nth-child(1)');
    await page.evaluate(() => $("#TBLMORE").DataTable().page.len(-1).draw());
    await page.click('#TBLMORE tr[id="H2"] td:nth-child(2)');
    const clicked = await waitForState(page, "the row click", (x) => callsOf(x, "RowClick") > 0);
    expectEqual(JSON.stringify(clicked.received.RowClick), JSON.stringify([["code", "H2"], ["name", HOSTILE[42].name]]),
                "row-click parameters");
  });

  await check("action buttons post URI-encoded row values, after confirming where asked", async () => {
    for (const [id, row] of Object.entries(HOSTILE)) {
      const before = callsOf(await state(page), "Open");
      await page.click(`#TBLITEMS tr[id="${id}"] td.dtr-action button.btn-outline-primary`);
      const s = await waitForState(page, `Open of row ${id}`, (x) => callsOf(x, "Open") > before);
      expectEqual(JSON.stringify(s.received.Open), JSON.stringify([["code", row.code], ["name", row.name]]), `Open of row ${id}`);
    }
    expectEqual(await page.locator('#TBLITEMS tr[id="3"] td.dtr-action button').count(), 1, "inactive row: no Delete");
    expectEqual(await page.locator('#TBLITEMS tr[id="1"] td.dtr-action button').count(), 2, "active row: Open and Delete");
    expectEqual(await page.locator('#TBLITEMS tr[id="1"] td.dtr-action > div').count(), 1, "buttons in their box");

    const remove = '#TBLITEMS tr[id="41"] td.dtr-action button.btn-outline-danger';
    await page.click(remove);
    await page.waitForSelector(".swal2-confirm", { state: "visible" });
    expectEqual(await page.textContent(".swal2-title"), 'Delete "this" item?', "confirmation title");
    expectEqual(await page.textContent(".swal2-html-container"), "It's gone <b>for good</b>.", "confirmation text");
    await page.click(".swal2-cancel");
    await page.waitForSelector(".swal2-container", { state: "detached" });
    await page.waitForTimeout(300);
    expectEqual(callsOf(await state(page), "Delete"), 0, "Delete after cancel");
    await page.click(remove);
    await page.click(".swal2-confirm");
    const s = await waitForState(page, "the confirmed Delete", (x) => callsOf(x, "Delete") === 1);
    expectEqual(JSON.stringify(s.received.Delete), JSON.stringify([["id", "41"], ["name", HOSTILE[41].name]]), "Delete");
  });

  await check("rows of hostile text set no window flag", async () => {
    fs.mkdirSync(shotDir, { recursive: true });
    await page.screenshot({ path: path.join(shotDir, "data-tables-test-page.png"), fullPage: true });
    expectEqual(await page.evaluate(() => window.pwned), undefined, "window.pwned");
    expectEqual(problems.join("\n"), "", "script errors and dialogs");
  });

  if (!editorFolder) {
    await check("without its setting the Editor is neither referenced nor served", async () => {
      const tags = await page.$$eval("script[src], link[href]", (els) => els.map((e) => e.src || e.href));
      expectEqual(tags.filter((t) => /editor/i.test(t)).join(","), "", "Editor tags");
      const status = await page.evaluate(async () => (await fetch("/1.0.0/js/dataTables.editor.min.js")).status);
      expectEqual(status, 404, "Editor script");
    });
    console.log("skip - inline editing: no licensed Editor (KASSORA_DATATABLES_EDITOR names none)");
  } else {
    await check("the Editor edits a cell inline and the data set takes the value", async () => {
      await page.waitForFunction(() => $("#TBLEDIT").DataTable().rows().count() === 2);
      await page.click('#TBLEDIT tr[id="2"] td:nth-child(3)');
      const input = page.locator("#TBLEDIT div.DTE_Inline input");
      await input.fill("Renamed");
      await input.press("Enter");
      const s = await waitForState(page, "the edit", (x) => x.received && x.received.EditSave);
      expectEqual(JSON.stringify(s.received.EditSave), JSON.stringify([["name", "Renamed"]]), "data set after the edit");
      await page.waitForFunction(() => $("#TBLEDIT").DataTable().cell('#2', 2).data() === "Renamed");
      expectEqual(problems.join("\n"), "", "script errors");
    });
  }
} finally {
  await browser.close();
  host.stdin.end();
  const timer = setTimeout(() => host.kill(), 10000);
  await hostEnded;
  clearTimeout(timer);
}
process.exit(failureCount() ? 1 : 0);
