// The controller's rules in the page, against the native tools: a variant typed into the
// editor runs as elevator-variant runs it, the link carries it, and "prove these rules"
// answers as elevator-verify --rules FILE --json does.
//   VARIANT=build/release/elevator-variant VERIFY=build/release/elevator-verify \
//   SITE=build/web node --test web/tests/rules.test.mjs
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch, serve } from "./site.mjs";

const root = path.resolve(process.env.SOURCE_DIR ?? ".");
const site = path.resolve(process.env.SITE ?? "build/web");
const variantTool = path.resolve(process.env.VARIANT ?? "build/release/elevator-variant");
const verifyTool = path.resolve(process.env.VERIFY ?? "build/release/elevator-verify");
const screenshots = process.env.SCREENSHOTS ? path.resolve(process.env.SCREENSHOTS) : null;
// Every rules file of the fixtures, as the native tests take them.
const fixtures = readdirSync(path.join(root, "tests/rules"))
  .filter((name) => name.endsWith(".rules")).map((name) => name.slice(0, -".rules".length)).sort();
const fixture = (name) => path.join(root, "tests/rules", `${name}.rules`);

let served;
let browser;

before(async () => {
  served = await serve(site);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  served?.close();
});

// The variant on the bytes through a pipe, as the page is one.
function variant(file, bytes) {
  const result = spawnSync(variantTool, [file], { input: Buffer.from(bytes), maxBuffer: 1 << 30 });
  return { output: result.stdout.toString("latin1"), report: result.stderr.toString("latin1"), status: result.status };
}

// A page that records its errors, at the program's first panel.
async function openPage(hash = "", viewport = { width: 1280, height: 800 }, settled = "waiting") {
  const page = await browser.newPage({ viewport: viewport ?? { width: 1280, height: 800 } });
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(served.base + hash);
  await page.waitForSelector(`body[data-state=${settled}]`);
  return { page, errors };
}

const transcriptOf = (page) => page.textContent("#transcript");
const sessionOf = (page) =>
  page.evaluate(() => atob(location.hash.slice(3).split("&")[0].replace(/-/g, "+").replace(/_/g, "/")));

async function typeRules(page, text) {
  await page.evaluate(() => { document.getElementById("rules-editing").open = true; });
  await page.fill("#rules", text);
  await page.dispatchEvent("#rules", "change");
}

// With SCREENSHOTS set: the element in view at 1280x800 and at 375x667, as NAME_WxH.png.
async function keepScreenshots(page, id, name) {
  if (!screenshots) return;
  for (const [width, height] of [[1280, 800], [375, 667]]) {
    await page.setViewportSize({ width, height });
    await page.evaluate((element) => document.getElementById(element).scrollIntoView(), id);
    await page.screenshot({ path: path.join(screenshots, `${name}_${width}x${height}.png`) });
  }
}

async function clickThrough(page, selectors) {
  for (const selector of selectors) {
    await page.click(selector);
    await page.waitForSelector("body[data-state=waiting]");
  }
}

// The fixture as the page names the rules in force, mine.rules, in a folder of its own.
function asMine(name) {
  const directory = mkdtempSync(path.join(os.tmpdir(), "rules-"));
  const file = path.join(directory, "mine.rules");
  copyFileSync(fixture(name), file);
  return { file, remove: () => rmSync(directory, { recursive: true }) };
}

test("a variant typed into the editor runs as elevator-variant does, and its link and a reload keep it", async () => {
  const mine = asMine("wind_while_closing");
  const { page, errors } = await openPage();
  await clickThrough(page, ["#floor-3", "#next", "#next", "#next"]);
  const typed = await sessionOf(page);
  await typeRules(page, readFileSync(mine.file, "latin1"));
  await page.waitForFunction(() => /Under the new rules/.test(document.getElementById("rules-note").textContent));
  // The run so far is replayed under the variant: in its second cycle the motor winds
  // while the door closes, which breaks an invariant, and the run ends there as the
  // variant's does.
  assert.match(await page.textContent("#rules-note"), /departs from the one shown in cycle 2/);
  await page.waitForSelector("body[data-state=ended]");
  const expected = variant(mine.file, Buffer.from(typed, "latin1"));
  mine.remove();
  assert.equal(await transcriptOf(page), expected.output);
  assert.equal(await page.textContent("#report"), expected.report);
  assert.match(expected.report, /mine\.rules: row wind_while_closing broke an invariant: a running motor has the door closed/);
  // The why panel explains by the rules in force, and the editor marks the added row.
  assert.ok(await page.isVisible("#rule-wind_while_closing"));
  assert.ok(await page.isVisible("#rules-editor tr.changed[data-rule=wind_while_closing]"));
  // The link carries the rules: a new page on it, and a reload, show the same run.
  const link = await page.evaluate(() => location.hash);
  assert.match(link, /&r=[A-Za-z0-9_-]+/);
  const again = await openPage(link, undefined, "ended");
  assert.equal(await transcriptOf(again.page), await transcriptOf(page));
  assert.match(await again.page.textContent("#rules-state"), /Rules of your own/);
  await again.page.reload();
  await again.page.waitForSelector("body[data-state=ended]");
  assert.equal(await transcriptOf(again.page), await transcriptOf(page));
  // "the program's rules" puts them back, and the run under them is the program's.
  await again.page.evaluate(() => { document.getElementById("rules-editing").open = true; });
  await again.page.click("#program-rules");
  await again.page.waitForFunction(() => !/&r=/.test(location.hash));
  assert.match(await again.page.textContent("#rules-state"), /program's own rules/);
  assert.deepEqual([...errors, ...again.errors], []);
  await again.page.close();
  await page.close();
});

test("rules typed with notes keep them, in the text view, the link, a reload and the download", async () => {
  const typed = `# Notes of my own, kept as I wrote them.\n\n${readFileSync(fixture("no_reopening"), "latin1")}\n# the end\n`;
  const { page, errors } = await openPage();
  await typeRules(page, typed);
  await page.waitForFunction(() => /Rules of your own/.test(document.getElementById("rules-state").textContent));
  assert.equal(await page.inputValue("#rules"), typed);
  const link = await page.evaluate(() => location.hash);
  const carried = /&r=([A-Za-z0-9_-]+)/.exec(link)[1];
  assert.equal(Buffer.from(carried, "base64url").toString("latin1"), typed);
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#download-rules")]);
  assert.equal(readFileSync(await download.path(), "latin1"), typed);
  await page.reload();
  await page.waitForSelector("body[data-state=waiting]");
  assert.equal(await page.inputValue("#rules"), typed);
  assert.deepEqual(errors, []);
  await page.close();
});

test("an edit that ends the run earlier keeps the bytes typed beyond its end, and a later edit replays them", async () => {
  // Four cycles; in the second a press here while the door closes reopens it.
  const session = "e\ny\nf\n0\ne\ny\ne\ny\ne\ny\n";
  const { page, errors } = await openPage(`#s=${Buffer.from(session, "latin1").toString("base64url")}`);
  const shown = await transcriptOf(page);
  const ownRules = await page.inputValue("#rules");
  const without = ownRules.replace(/\n# [^\n]*\nreopen_going_up:[^\n]*\n/, "\n");
  assert.notEqual(without, ownRules);
  await typeRules(page, without);
  await page.waitForSelector("body[data-state=ended]");
  await page.waitForFunction(() => /The run ends before \d+ of the bytes typed/.test(document.getElementById("rules-note").textContent));
  assert.match(await page.textContent("#report"), /mine\.rules: no row holds/);
  // The address keeps every byte typed.
  assert.equal(await sessionOf(page), session);
  // The rule mended, the run goes on through them again.
  await typeRules(page, ownRules);
  await page.waitForFunction((before) => document.getElementById("transcript").textContent === before, shown);
  assert.equal(await sessionOf(page), session);
  assert.deepEqual(errors, []);
  await page.close();
});

test("a row changed in the editor is a new rules file, and the run follows it", async () => {
  const { page, errors } = await openPage();
  await page.evaluate(() => { document.getElementById("rules-editing").open = true; });
  // idle_going_up fires where nothing is asked for; make it open the door instead.
  await page.selectOption('#rules-editor tr[data-rule=idle_going_up] select[aria-label="idle_going_up: event"]',
                          "doorclosed2half_up");
  await page.waitForFunction(() => /idle_going_up:.*-> doorclosed2half_up/.test(document.getElementById("rules").value));
  const text = await page.inputValue("#rules");
  await clickThrough(page, ["#next", "#next", "#next"]);
  const directory = mkdtempSync(path.join(os.tmpdir(), "rules-"));
  const file = path.join(directory, "mine.rules");
  writeFileSync(file, text);
  const expected = variant(file, Buffer.from(await sessionOf(page), "latin1"));
  rmSync(directory, { recursive: true });
  assert.equal(await transcriptOf(page) + "\n", expected.output);
  assert.match(await transcriptOf(page), /Door -> HALF/);
  assert.equal(await page.getAttribute("#why", "data-rule"), "idle_going_up");
  // Moved to the top, it fires before every other row.
  await page.click('#rules-editor button[aria-label="move idle_going_up up"]');
  await page.waitForFunction(() => {
    const rows = document.getElementById("rules").value.split("\n").filter((line) => /^\w+:/.test(line));
    return rows.findIndex((line) => line.startsWith("idle_going_up:")) === 3;
  });
  assert.deepEqual(errors, []);
  await keepScreenshots(page, "rules-editing", "rules_editor");
  await page.close();
});

test("the editor has columns for the floor, the nearest call and the flags, and the why panel says the flags", async () => {
  // The express turns at floor 6 for down 3 in cycle 14 and sets its flag there.
  const session = "f\n6\ne\ny\n" + "e\ny\n".repeat(9) + "d\n3\ne\ny\n" + "e\ny\n".repeat(3);
  const rules = readFileSync(fixture("express"));
  const hash = `#s=${Buffer.from(session).toString("base64url")}&r=${rules.toString("base64url")}`;
  const { page, errors } = await openPage(hash);
  assert.match(await page.textContent("#why-step"), /^Cycle 14: express_turn_for_below\b.*Flags: express clear, now set\.$/);
  assert.match(await page.textContent("#rule-express_turn_for_below .conditions"), /; then set express$/);
  await page.evaluate(() => { document.getElementById("rules-editing").open = true; });
  const heads = await page.locator("#rules-editor th").allTextContents();
  for (const title of ["floor 0", "floor 6", "nearer above", "nearer below", "express", "then express"])
    assert.ok(heads.includes(title), `${title} in ${heads}`);
  assert.ok(await page.isVisible("#rules-editor tr[data-rule=express_home] td.change-clear"));
  // A flag's change chosen in the editor is a new rules file that keeps the declaration.
  await page.selectOption('#rules-editor tr[data-rule=idle_going_down] select[aria-label="idle_going_down: then express"]', "clear");
  await page.waitForFunction(() => /\nidle_going_down: .* -> nothing, clear express\n/.test(document.getElementById("rules").value));
  assert.match(await page.inputValue("#rules"), /^flag express\n/);
  // A term of the floor chosen in the editor, and a flag added.
  await page.selectOption('#rules-editor tr[data-rule=idle_going_down] select[aria-label="idle_going_down: floor 0"]', "yes");
  await page.waitForFunction(() => /\nidle_going_down: .*, floor_0 -> nothing, clear express\n/.test(document.getElementById("rules").value));
  await page.click("#add-flag");
  await page.waitForFunction(() => /^flag express\nflag flag_1\n/.test(document.getElementById("rules").value));
  assert.ok(heads.length < (await page.locator("#rules-editor th").allTextContents()).length);
  assert.equal(await page.textContent("#rules-error"), "");
  assert.deepEqual(errors, []);
  await keepScreenshots(page, "rules-editing", "rules_editor_flags");
  await page.close();
});

test("a file that is not a rules file is said as the tools say it, and changes nothing", async () => {
  const directory = mkdtempSync(path.join(os.tmpdir(), "rules-"));
  const bad = "open_going_up: not motor_running, lift_full -> doorclosed2half_up\n";
  writeFileSync(path.join(directory, "rules"), bad);
  const native = spawnSync(verifyTool, ["--rules=rules", "--print-rules"], { cwd: directory });
  rmSync(directory, { recursive: true });
  assert.equal(native.status, 2);
  const said = native.stderr.toString().replace(/^elevator-verify: /, "").trim();
  const { page, errors } = await openPage();
  const before = await page.inputValue("#rules");
  await typeRules(page, bad);
  await page.waitForSelector("#rules-error:not([hidden])");
  const shown = await page.textContent("#rules-error");
  assert.ok(shown.includes(said), `${shown} says ${said}`);
  assert.match(shown, /\n +1 \| open_going_up: not motor_running, lift_full/);
  assert.match(await page.textContent("#rules-state"), /program's own rules/);
  assert.equal(await page.evaluate(() => /&r=/.test(location.hash)), false);
  // Fixed, the text takes effect and the error goes.
  await typeRules(page, before);
  await page.waitForSelector("#rules-error", { state: "hidden" });
  assert.deepEqual(errors, []);
  await page.close();
});

test("a bad &r= is said plainly and the program's own rules run", async () => {
  const session = Buffer.from("f\n3\ne\ny\n").toString("base64url");
  const notRules = Buffer.from("this is not a rules file\n").toString("base64url");
  const cases = [
    { hash: `#s=${session}&r=%%%`, says: /This link's rules cannot be read: its %-escapes are not valid/ },
    { hash: `#s=${session}&r=ab*d`, says: /This link's rules cannot be read: it holds characters that are not base64/ },
    { hash: `#s=${session}&r=${notRules}`, says: /This link's rules are not a rules file: rules:1:6: expected ':'/ },
  ];
  for (const { hash, says } of cases) {
    const { page, errors } = await openPage(hash);
    assert.match(await page.textContent("#rules-note"), says);
    assert.match(await page.textContent("#rules-note"), /The program's own rules run/);
    assert.match(await page.textContent("#rules-state"), /program's own rules/);
    // The session still runs, and the address is the link as it came.
    await page.waitForFunction(() => /Continue\?/.test(document.getElementById("transcript").textContent));
    assert.equal(await page.evaluate(() => location.hash), hash);
    assert.deepEqual(errors, []);
    await page.close();
  }
});

// The native verdicts, made before the browser's: each with every core, in a folder of
// its own for the violations' sessions it writes.
// The native proof of the file, read as the page names its rules: mine.rules.
function nativeJson(file) {
  const args = ["--json", ...(file ? ["--rules=mine.rules"] : [])];
  const cwd = mkdtempSync(path.join(os.tmpdir(), "verify-"));
  if (file) copyFileSync(file, path.join(cwd, "mine.rules"));
  const json = spawnSync(verifyTool, args, { cwd, maxBuffer: 1 << 26 }).stdout.toString();
  rmSync(cwd, { recursive: true });
  return json;
}

async function proveInPage(file) {
  const hash = file ? `#s=&r=${readFileSync(file).toString("base64url")}` : "";
  const { page, errors } = await openPage(hash);
  // A link of rules is proven as it is opened; the program's own are proven on asking.
  if (!file) await page.click("#prove");
  await page.waitForSelector("#proof[data-state=running], #proof[data-state=done]");
  await page.waitForSelector("#proof[data-state=done]", { timeout: 240000 });
  return { page, errors, json: await page.getAttribute("#proof", "data-json") };
}

test("the proof in the page answers as elevator-verify --json does, for the program's rules and each variant", async () => {
  // Every fixture, the nearest call's endless waits too: express and park_at_floor_0 bring
  // the new terms and the flags into the page's proof.
  const files = [null, ...fixtures.map(fixture)];
  const expected = files.map(nativeJson);
  // Three pages at a time, each proof in its page's own worker.
  const proven = [];
  for (let at = 0; at < files.length; at += 3) proven.push(...await Promise.all(files.slice(at, at + 3).map(proveInPage)));
  for (const [index, { page, errors, json }] of proven.entries()) {
    assert.equal(json, expected[index], files[index] ?? "the program's rules");
    const holds = JSON.parse(json).all_checks_hold;
    assert.match(await page.textContent("#proof .verdict"), holds ? /All checks hold/ : /break/);
    assert.deepEqual(errors, []);
    if (index > 0) await page.close();
  }
  // The program's own: every wait as the program's, none marked.
  assert.equal(await proven[0].page.locator("#proof table.waits tr.changed").count(), 0);
  await proven[0].page.close();
});

test("a violation's session opens in the page under the same rules and ends in the violating state", async () => {
  // The page names the rules in force as it downloads them: the native tools read them so.
  const directory = mkdtempSync(path.join(os.tmpdir(), "verify-"));
  const file = path.join(directory, "mine.rules");
  copyFileSync(fixture("idle_going_up_deleted"), file);
  const { page, errors, json } = await proveInPage(file);
  assert.equal(JSON.parse(json).all_checks_hold, false);
  assert.match(await page.textContent("#proof"), /mine\.rules: no row holds/);
  assert.match(await page.textContent("#proof ul.checks li.fails"), /some rule holds in every state/);
  // The sessions, as elevator-verify writes violation-N.session: each "open it" opens its
  // own, which runs to the violation as elevator-variant runs it.
  spawnSync(verifyTool, ["--rules=mine.rules"], { cwd: directory });
  const count = await page.locator("#proof ol.violations li").count();
  assert.equal(count, 5);
  await page.selectOption("#rate", "50");
  for (let n = 1; n <= count; n += 1) {
    const expected = variant(file, readFileSync(path.join(directory, `violation-${n}.session`)));
    await page.click(`#proof ol.violations li:nth-child(${n}) button`);
    await page.waitForFunction(() => document.getElementById("stepping-note") && !document.getElementById("stepping-note").hidden);
    await page.click("#run");
    await page.waitForSelector("body[data-state=ended]", { timeout: 60000 });
    assert.equal(await transcriptOf(page), expected.output, `violation ${n}`);
    assert.equal(await page.textContent("#report"), expected.report, `violation ${n}`);
    assert.match(expected.report, /mine\.rules: no row holds/);
    // The why panel explains the failing step itself.
    assert.match(await page.textContent("#why-step"),
                 /^Cycle \d+: no row holds, and the run ends there\. The terms that held: door closed; door closing; going up\. Nearest to holding: /);
  }
  rmSync(directory, { recursive: true });
  assert.deepEqual(errors, []);
  await keepScreenshots(page, "proof", "failed_proof");
  // The verdict stands only beside the rules it is about: the program's rules put back
  // take the violations down, and their own proof starts.
  await page.evaluate(() => { document.getElementById("rules-editing").open = true; });
  await page.click("#program-rules");
  await page.waitForSelector("#proof[data-state=running]");
  assert.equal(await page.locator("#proof ol.violations li").count(), 0);
  assert.equal(await page.getAttribute("#proof", "data-json"), null);
  assert.match(await page.textContent("#proof"), /Starting the explorer|Reaching the states/);
  await page.close();
});

test("requirements a link carries are judged on the page's proof as elevator-verify --require judges them, and a failure opens", async () => {
  const requirements = "# up 0 no longer than under the program, and the program's controller\n" +
    "wait up 0 <= 78\nrest <= 90\nsame as own.rules\nrows changed from own.rules <= 4\n" +
    "never doorhalf2closed when door_closing, going_up, request_here_up\n";
  const directory = mkdtempSync(path.join(os.tmpdir(), "require-"));
  writeFileSync(path.join(directory, "exercise.req"), requirements);
  writeFileSync(path.join(directory, "own.rules"), spawnSync(verifyTool, ["--print-rules"]).stdout);
  copyFileSync(fixture("no_reopening"), path.join(directory, "mine.rules"));
  // The native verdicts, a line of JSON a file, each failure's session in graded/NAME/.
  const graded = spawnSync(verifyTool, ["--require=exercise.req", "--json", "--witness-dir=graded", "own.rules", "mine.rules"],
                           { cwd: directory, input: "" }).stdout.toString().trim().split("\n").map((line) => JSON.parse(line));
  const expected = graded.map((file) => file.requirements.map((r) => ({
    text: `${{ held: "\u2713", failed: "\u2717", "not checked": "\u2013" }[r.verdict]} ${r.requirement}: ${r.verdict}` +
      `${r.figure ? ` (${r.figure})` : ""}${r.why ? `: ${r.why}` : ""}${r.session ? " open it" : ""}`,
    session: r.session && readFileSync(path.join(directory, r.session)),
  })));
  assert.deepEqual(graded.map((file) => file.holds), [true, false]);
  const asked = `&q=${Buffer.from(requirements).toString("base64url")}`;
  const [own, mine] = await Promise.all([openPage(`#s=${asked}`),
    openPage(`#s=&r=${readFileSync(fixture("no_reopening")).toString("base64url")}${asked}`)]);
  for (const { page } of [own, mine]) {
    // Before the proof: each requirement as written, waiting for it.
    await page.waitForSelector("#requirements[data-state=waiting]");
    assert.deepEqual(await page.locator("#requirement-list li").allTextContents(),
      ["wait up 0 <= 78", "rest <= 90", "same as own.rules", "rows changed from own.rules <= 4",
       "never doorhalf2closed when door_closing, going_up, request_here_up"].map((line) => `\u2013 ${line}`));
    assert.match(await page.evaluate(() => location.hash), /&q=/);
    // Opened with requirements, each page proves its rules at once.
  }
  for (const [index, { page, errors }] of [own, mine].entries()) {
    await page.waitForSelector("#requirements[data-state=judged]", { timeout: 300000 });
    assert.deepEqual(await page.locator("#requirement-list li").allTextContents(), expected[index].map((r) => r.text));
    assert.match(await page.textContent("#requirements-standing"),
                 index === 0 ? /meet every requirement \(5\)/ : /meet 2 of the 5 requirements/);
    assert.deepEqual(errors, []);
  }
  // Each failure's "open it" steps through the session elevator-verify wrote for it.
  await mine.page.selectOption("#rate", "50");
  const failures = expected[1].map((r, at) => ({ ...r, at })).filter((r) => r.session);
  assert.equal(failures.length, 3);
  for (const failure of failures) {
    await mine.page.click(`#requirement-list li:nth-child(${failure.at + 1}) button`);
    await mine.page.waitForFunction(() => document.getElementById("stepping-note") && !document.getElementById("stepping-note").hidden);
    await mine.page.click("#run");
    await mine.page.waitForSelector("body[data-state=ended]", { timeout: 60000 });
    assert.equal(await transcriptOf(mine.page), variant(fixture("no_reopening"), failure.session).output, failure.text);
  }
  // Other rules take the verdicts down: the requirements wait for their proof.
  await mine.page.evaluate(() => { document.getElementById("rules-editing").open = true; });
  await mine.page.click("#program-rules");
  await mine.page.waitForSelector("#requirements[data-state=waiting]");
  await keepScreenshots(own.page, "requirements", "requirements");
  rmSync(directory, { recursive: true });
  await own.page.close();
  await mine.page.close();
});

test("a requirements file opened is listed and carried by the link; a bad &q= is said plainly", async () => {
  const { page, errors } = await openPage("#s=&q=%%%");
  assert.equal(await page.textContent("#requirements-note"), "This link's requirements cannot be read: its %-escapes are not valid.");
  assert.equal(await page.isHidden("#requirements"), true);
  await page.close();
  // A teacher's file, opened: its requirements wait for a proof, and the link carries it.
  const { page: fresh, errors: freshErrors } = await openPage();
  const text = "# park at home\nrest at floor_0\nwait any <= 80  # every button\n";
  await fresh.setInputFiles("#open-requirements", { name: "home.req", mimeType: "text/plain", buffer: Buffer.from(text) });
  await fresh.waitForSelector("#requirements[data-state=waiting]");
  assert.deepEqual(await fresh.locator("#requirement-list li").allTextContents(), ["\u2013 rest at floor_0", "\u2013 wait any <= 80"]);
  await fresh.waitForFunction((q) => location.hash.includes(`&q=${q}&`), Buffer.from(text).toString("base64url"));
  // The link opened afresh brings them back.
  const again = await openPage(await fresh.evaluate(() => location.hash));
  await again.page.waitForSelector("#requirements[data-state=waiting]");
  assert.equal(await again.page.locator("#requirement-list li").count(), 2);
  assert.deepEqual([...errors, ...freshErrors, ...again.errors], []);
  await again.page.close();
  await fresh.close();
});

test("a reload keeps rules typed and not in force, their error, the verdict, and a proof it cut short", async () => {
  const { page, errors } = await openPage(`#s=&r=${readFileSync(fixture("idle_going_up_deleted")).toString("base64url")}`);
  // A verdict of the rules in force comes back with them; the link's rules are proven as
  // it opens.
  await page.waitForSelector("#proof[data-state=done]", { timeout: 240000 });
  const json = await page.getAttribute("#proof", "data-json");
  await page.reload();
  await page.waitForSelector("body[data-state=waiting]");
  await page.waitForSelector("#proof[data-state=done]", { timeout: 2000 });
  assert.equal(await page.getAttribute("#proof", "data-json"), json);
  assert.equal(await page.locator("#proof ol.violations li").count(), 5);
  // Rules typed with an error are not in force, and come back as typed, with the error.
  const typed = "open_going_up: not motor_running, lift_full -> doorclosed2half_up\n";
  await page.evaluate(() => { document.getElementById("rules-editing").open = true; });
  await page.fill("#rules", typed);
  await page.dispatchEvent("#rules", "change");
  await page.waitForFunction(() => !document.getElementById("rules-error").hidden);
  const error = await page.textContent("#rules-error");
  await page.reload();
  await page.waitForSelector("body[data-state=waiting]");
  assert.equal(await page.inputValue("#rules"), typed);
  assert.equal(await page.textContent("#rules-error"), error);
  assert.deepEqual(errors, []);
  await page.close();
  // A proof cut short by a reload is started again, and says so.
  const cut = await openPage();
  await cut.page.click("#prove");
  await cut.page.waitForSelector("#proof[data-state=running]");
  await cut.page.reload();
  await cut.page.waitForSelector("body[data-state=waiting]");
  await cut.page.waitForSelector("#proof[data-state=running]", { timeout: 2000 });
  assert.match(await cut.page.textContent("#rules-note"), /The proof cut short by the reload is started again/);
  await cut.page.click("#cancel-proof");
  assert.deepEqual(cut.errors, []);
  await cut.page.close();
});

test("each change of the rules applied is proven as it is made, and cancels the proof of the rules before", async () => {
  const { page, errors } = await openPage();
  const closed = [];
  page.on("worker", (worker) => worker.on("close", () => closed.push(worker.url())));
  // A change applied starts its proof; nothing needs pressing.
  await page.evaluate(() => { document.getElementById("rules-editing").open = true; });
  const changed = readFileSync(fixture("idle_going_up_deleted"), "utf8");
  await page.fill("#rules", changed);
  await page.dispatchEvent("#rules", "change");
  await page.waitForSelector("#proof[data-state=running]");
  await page.waitForFunction(() => /Reaching the states/.test(document.getElementById("proof").textContent));
  // A further change cancels it: its worker ends, and the next proof is of the rules now.
  const final = readFileSync(fixture("no_reopening"), "utf8");
  await page.fill("#rules", final);
  await page.dispatchEvent("#rules", "change");
  for (let waited = 0; closed.length < 1 && waited < 10000; waited += 100) {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.equal(closed.length, 1, "the worker of the proof cancelled ends");
  await page.waitForSelector("#proof[data-state=done]", { timeout: 240000 });
  assert.equal(await page.getAttribute("#proof", "data-json"), nativeJson(fixture("no_reopening")));
  assert.deepEqual(errors, []);
  await page.close();
});

test("cancel stops the proof's worker, and the page answers a click while a proof runs", async () => {
  const { page, errors } = await openPage();
  const ended = [];
  page.on("worker", (worker) => worker.on("close", () => ended.push(worker.url())));
  await page.click("#prove");
  await page.waitForFunction(() => /Reaching the states: round/.test(document.getElementById("proof").textContent));
  const started = Date.now();
  await page.click("#floor-3");
  await page.waitForFunction(() => document.getElementById("floor-3").classList.contains("lit"));
  const answered = Date.now() - started;
  assert.ok(answered < 1000, `a click answered in ${answered} ms`);
  await page.click("#cancel-proof");
  assert.equal(await page.getAttribute("#proof", "data-state"), "cancelled");
  // The worker ends although it was in the middle of the states.
  for (let waited = 0; page.workers().length > 0 && waited < 10000; waited += 100) {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.equal(page.workers().length, 0);
  assert.equal(ended.length, 1);
  assert.deepEqual(errors, []);
  await page.close();
});

test("an explorer that cannot be loaded is said, and the next proof loads it again", async () => {
  const { page, errors } = await openPage();
  await page.route("**/prove.wasm", (route) => route.fulfill({ status: 404, body: "" }));
  await page.click("#prove");
  await page.waitForSelector("#proof[data-state=failed]");
  assert.match(await page.textContent("#proof"), /^The proof could not be made: the explorer could not be loaded: .+\.$/);
  assert.equal(await page.isDisabled("#prove"), false);
  await page.unroute("**/prove.wasm");
  await page.click("#prove");
  await page.waitForSelector("#proof[data-state=done]", { timeout: 240000 });
  assert.match(await page.textContent("#proof .verdict"), /All checks hold/);
  assert.deepEqual(errors, []);
  await page.close();
});

test("an exercise a link carries is checked against the proof: a rule fired by its shortest session", async () => {
  // The proof's shortest session of the rule, as elevator-verify writes it.
  const directory = mkdtempSync(path.join(os.tmpdir(), "witness-"));
  spawnSync(verifyTool, ["--witness-dir=witnesses"], { cwd: directory });
  const shortest = readFileSync(path.join(directory, "witnesses/rule-reopen_going_down.session"));
  const worstWait = readFileSync(path.join(directory, "witnesses/up-0.session"));
  rmSync(directory, { recursive: true });
  // Without its final answer the page stands at the question after the rule fired.
  const bytes = shortest.subarray(0, shortest.lastIndexOf("n\n"));
  const { page, errors } = await openPage(`#s=${bytes.toString("base64url")}&x=fire-reopen_going_down`);
  await page.waitForSelector("#exercise[data-done=yes]");
  assert.equal(await page.textContent("#exercise-title"), "Make reopen_going_down fire");
  assert.match(await page.textContent("#exercise-standing"),
               /reopen_going_down fired in cycle 9; the shortest session that makes it fire has 9 cycles: yours is the best possible/);
  // Chosen from the list, another exercise goes into the link.
  await page.click('a[data-exercise="wait-up-0"]');
  await page.waitForFunction(() => /&x=wait-up-0/.test(location.hash));
  assert.match(await page.textContent("#exercise-standing"), /the proof's worst wait is 78 cycles/);
  // The list marks the exercise chosen, and it alone.
  assert.equal(await page.getAttribute('a[data-exercise="wait-up-0"]', "aria-current"), "true");
  assert.equal(await page.getAttribute('a[data-exercise="fire-reopen_going_down"]', "aria-current"), "false");
  // A run whose wait reaches the proof's worst exactly is the most possible, with nothing to go.
  const reached = await openPage(`#s=${worstWait.toString("base64url")}&x=wait-up-0`, undefined, "ended");
  await reached.page.waitForSelector("#exercise[data-done=yes]");
  assert.match(await reached.page.textContent("#exercise-standing"),
               /^The longest wait of up 0 in this run: 78 cycles; the proof's worst wait is 78 cycles: yours is the most possible\.$/);
  assert.deepEqual(reached.errors, []);
  await reached.page.close();
  // An exercise the page does not have is said plainly.
  const unknown = await openPage("#x=fly-to-the-moon");
  assert.match(await unknown.page.textContent("#exercise-note"), /"fly-to-the-moon" is not one of the page's/);
  // A malformed %-escape starts the page all the same, from the address and on a change of it.
  const malformed = await openPage("#x=%");
  assert.match(await malformed.page.textContent("#exercise-note"), /"%" is not one of the page's/);
  await malformed.page.evaluate(() => { location.hash = "#x=%E0%A4%A"; });
  await malformed.page.waitForFunction(() => /"%E0%A4%A" is not one of/.test(document.getElementById("exercise-note").textContent));
  await malformed.page.click("#floor-3");
  await malformed.page.waitForFunction(() => document.getElementById("floor-3").classList.contains("lit"));
  // Each bad part of a link is said: an empty session, and rules that are not base64.
  const twoBad = await openPage("#s=&r=!!!!");
  assert.match(await twoBad.page.textContent("#link-note"), /does not hold a session: it is empty/);
  assert.match(await twoBad.page.textContent("#rules-note"), /rules cannot be read: it holds characters that are not base64/);
  assert.deepEqual([...malformed.errors, ...twoBad.errors], []);
  await malformed.page.close();
  await twoBad.page.close();
  assert.deepEqual([...errors, ...unknown.errors], []);
  await unknown.page.close();
  await page.close();
});

test("rules whose proof fails before the requirements meet none of them, however many are not checked", async () => {
  const requirements = "wait up 0 <= 78\nfires start_closing\n";
  const { page, errors } = await openPage(`#s=&r=${readFileSync(fixture("wind_past_the_top")).toString("base64url")}` +
    `&q=${Buffer.from(requirements).toString("base64url")}`);
  await page.waitForSelector("#requirements[data-state=judged]", { timeout: 300000 });
  const marks = (await page.locator("#requirement-list li").allTextContents()).map((text) => text.split(" ")[0]);
  assert.deepEqual(marks, ["\u2013", "\u2013"]);
  assert.match(await page.textContent("#requirements-standing"), /^These rules meet 0 of the 2 requirements/);
  assert.deepEqual(errors, []);
  await page.close();
});

test("the exercise of one row changed is done when the proof of the changed rules holds and up 0 waits less", async () => {
  const { page, errors } = await openPage("#x=faster-up-0");
  assert.match(await page.textContent("#exercise-standing"), /These are the program's own rules: change one row/);
  // The best one row can do, proven over every such change when the page was built.
  const best = /^The best one row can do: up 0 waits (\d+) cycles at worst, against 78 under the rules it starts from \((.+); proven over every change of one row by one edit, 31579 of them, when the page was built\)\.$/
    .exec(await page.textContent("#exercise-best"));
  assert.ok(best && Number(best[1]) < 78, await page.textContent("#exercise-best"));
  await page.evaluate(() => { document.getElementById("rules-editing").open = true; });
  // The door that opens going down with nothing to serve here closes again.
  await page.selectOption('#rules-editor tr[data-rule=finish_closing_going_down] select[aria-label="finish_closing_going_down: door closing"]', "");
  await page.waitForFunction(() => /Your rules change one row \(finish_closing_going_down\): their proof tells/.test(
    document.getElementById("exercise-standing").textContent));
  // The change is proven as it is made.
  await page.waitForSelector("#proof[data-state=done]", { timeout: 240000 });
  await page.waitForSelector("#exercise[data-done=yes]");
  assert.match(await page.textContent("#exercise-standing"),
               /Done: one row changed \(finish_closing_going_down\), the proof holds, and up 0 waits 64 cycles at worst against the program's 78/);
  // The waits beside the program's, the changed ones marked.
  assert.ok(await page.locator("#proof table.waits tr.changed").count() > 0);
  assert.match(await page.evaluate(() => location.hash), /&r=.*&x=faster-up-0/);
  // The same row changed again: the proof is of other rules now, and the exercise waits
  // for the next one.
  await page.selectOption('#rules-editor tr[data-rule=finish_closing_going_down] select[aria-label="finish_closing_going_down: door closing"]', "not");
  await page.waitForFunction(() => /Your rules change one row \(finish_closing_going_down\): their proof tells/.test(
    document.getElementById("exercise-standing").textContent));
  assert.equal(await page.getAttribute("#exercise", "data-done"), "no");
  assert.deepEqual(errors, []);
  await page.close();
});

test("an exercise a teacher writes is set by a link beside the rules it starts from, judged on their proof, and its failure opens", async () => {
  const exercise = "# Let the closing door open again\n" +
    "# These rules never reopen a closing door. Make them reopen it for a request here,\n" +
    "# so that up 0 waits no longer than under the program's rules.\n" +
    "fires reopen_going_up\nwait up 0 <= 78\n";
  const starting = readFileSync(fixture("no_reopening"));
  const { page, errors } = await openPage(`#s=&r=${starting.toString("base64url")}&q=${Buffer.from(exercise).toString("base64url")}`);
  await page.waitForSelector("#exercise[data-done=no]");
  assert.equal(await page.textContent("#exercise-title"), "Let the closing door open again");
  assert.equal(await page.textContent("#exercise-task"),
               "These rules never reopen a closing door. Make them reopen it for a request here, so that up 0 waits no longer than under the program's rules.");
  assert.equal(await page.isHidden("#exercise-best"), true);
  assert.equal(await page.textContent("#exercise-standing"), "Their proof tells whether these rules still hold and how long up 0 waits.");
  // Opened, the link's rules are proven and its requirements judged, without a click.
  await page.waitForSelector("#requirements[data-state=judged]", { timeout: 300000 });
  assert.equal(await page.textContent("#exercise-standing"),
               "The proof holds, but 2 of the 2 requirements fail: up 0 waits 79 cycles at worst (the program's: 78).");
  // The link carries the teacher's requirements whole, after the rules they start from.
  await page.waitForFunction(() => /&r=.*&q=/.test(location.hash) && !/&x=/.test(location.hash));
  // The wait's failure steps through the session that shows it, and says which it is.
  await page.click("#requirement-list li:nth-child(2) button");
  await page.waitForFunction(() => document.getElementById("stepping-note") && !document.getElementById("stepping-note").hidden);
  assert.match(await page.textContent("#opened-note"),
               /^Opened: the session of the requirement "wait up 0 <= 78", failed: up 0 can wait 79 cycles, more than 78; it shows it in its last cycle\./);
  // The program's own rules meet it, proven as they are put in force.
  await page.evaluate(() => { document.getElementById("rules-editing").open = true; });
  await page.click("#program-rules");
  await page.waitForSelector("#exercise[data-done=yes]", { timeout: 300000 });
  assert.equal(await page.textContent("#exercise-standing"),
               "Done: the proof holds, and up 0 waits 78 cycles at worst against the program's 78.");
  assert.deepEqual(errors, []);
  await page.close();
});

test("a hand-in keeps its rules: a change before the first cycle reaches an exercise link's address, and opens elsewhere", async () => {
  const exercise = Buffer.from("# Keep the door\n# Change the rules.\nrows changed from own.rules <= 1\nproof holds\n").toString("base64url");
  const { page, errors } = await openPage(`#s=&q=${exercise}`);
  const changed = readFileSync(fixture("no_reopening")).toString();
  await typeRules(page, changed);
  await page.waitForFunction(() => /&r=/.test(location.hash) && /&q=/.test(location.hash));
  const link = await page.evaluate(() => location.hash);
  const elsewhere = await openPage(link);
  assert.match(await elsewhere.page.textContent("#rules-state"), /Rules of your own/);
  assert.equal(await elsewhere.page.inputValue("#rules"), changed);
  // Opened, they are proven and judged at once.
  await elsewhere.page.waitForSelector("#requirements[data-state=judged]", { timeout: 300000 });
  assert.deepEqual([...errors, ...elsewhere.errors], []);
  await elsewhere.page.close();
  await page.close();
});

test("rules typed are applied by a button or Ctrl+Enter, and the why panel says what a changed row does now", async () => {
  const { page, errors } = await openPage();
  await page.evaluate(() => { document.getElementById("rules-editing").open = true; });
  const own = await page.inputValue("#rules");
  // Typed, not yet in force; applied by the button.
  await page.fill("#rules", own.replace(/^reopen_going_up: (.*) -> doorhalf2open_up$/m, "reopen_going_up: $1 -> doorhalf2closed"));
  assert.match(await page.textContent("#rules-state"), /program's own rules/);
  await page.click("#apply-rules");
  await page.waitForFunction(() => /Rules of your own/.test(document.getElementById("rules-state").textContent));
  // The row keeps the program's comment above it, but the panel says what it does now.
  assert.equal(await page.textContent("#rule-reopen_going_up .sentence"),
               "as changed it fires doorhalf2closed (Door closes from Half to Closed)");
  assert.equal(await page.textContent("#rule-finish_closing_going_up .sentence"), "the door closes fully, going up");
  // Ctrl+Enter applies the text too.
  await page.fill("#rules", own);
  await page.press("#rules", "Control+Enter");
  await page.waitForFunction(() => /program's own rules/.test(document.getElementById("rules-state").textContent));
  assert.deepEqual(errors, []);
  await page.close();
});

test("the editor by keyboard: the focus stays on the control changed, a space there never runs, a link skips the table, and the name and event stay in view", async () => {
  const { page, errors } = await openPage();
  await page.evaluate(() => { document.getElementById("rules-editing").open = true; });
  const label = "idle_going_up: event";
  await page.focus(`#rules-editor select[aria-label="${label}"]`);
  await page.selectOption(`#rules-editor select[aria-label="${label}"]`, "motorwinds");
  await page.waitForFunction(() => /Rules of your own/.test(document.getElementById("rules-state").textContent));
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute("aria-label")), label);
  // A row moved keeps the focus on its button; a space on it moves it again, and runs nothing.
  await page.focus('#rules-editor button[aria-label="move idle_going_up down"]');
  await page.keyboard.press("Space");
  await page.waitForFunction(() =>
    document.querySelector("#rules-editor tbody tr:nth-child(6)")?.dataset.rule === "idle_going_up");
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute("aria-label")), "move idle_going_up down");
  await page.waitForTimeout(500);
  assert.equal(await page.getAttribute("body", "data-cycle"), "0", "a space in the editor ran cycles");
  // The link past the table goes to the text view, and the address stays the run's.
  const address = await page.evaluate(() => location.hash);
  await page.click("#skip-to-rules");
  assert.equal(await page.evaluate(() => document.activeElement.id), "rules");
  assert.equal(await page.evaluate(() => location.hash), address);
  // At 1280 pixels, scrolled to its far right, a row's name and event are still in view.
  await page.evaluate(() => { const e = document.getElementById("rules-editor"); e.scrollLeft = e.scrollWidth; });
  const inView = await page.evaluate(() => {
    const box = document.getElementById("rules-editor").getBoundingClientRect();
    const row = document.querySelector("#rules-editor tr[data-rule=start_closing]");
    return ["td.name", "td.event"].map((cell) => {
      const r = row.querySelector(cell).getBoundingClientRect();
      return r.left >= box.left - 1 && r.right <= box.right + 1;
    });
  });
  assert.deepEqual(inView, [true, true]);
  assert.deepEqual(errors, []);
  await page.close();
});

test("a violation opened says what it shows, keeps next cycle in view on a phone, and counts the cycle its check fails in", async () => {
  const { page, errors } = await openPage(`#s=&r=${readFileSync(fixture("idle_going_up_deleted")).toString("base64url")}`,
    { width: 390, height: 844 });
  await page.waitForSelector("#proof[data-state=done]", { timeout: 240000 });
  await page.click("#proof ol.violations li:nth-child(1) button");
  assert.match(await page.textContent("#opened-note"), /^Opened: the session of the violation "a run-time check failed: FAILED_CHECK_ERROR : /);
  const next = await page.locator("#next").boundingBox();
  assert.ok(next && next.y >= 0 && next.y + next.height <= 844, `next cycle at ${JSON.stringify(next)}`);
  await page.waitForFunction(() => / of \d+$/.test(document.getElementById("cycle-shown").textContent));
  const of = Number((await page.textContent("#cycle-shown")).split(" of ")[1]);
  for (let n = 0; n < 60 && (await page.getAttribute("body", "data-state")) !== "ended"; ++n) {
    if (await page.isEnabled("#next")) await page.click("#next");
    else await page.waitForTimeout(50);
  }
  assert.equal(await page.getAttribute("body", "data-state"), "ended");
  const questions = (await transcriptOf(page)).split(" Continue? ").length - 1;
  assert.equal(of, questions + 1, "the failing cycle is one of those counted");
  assert.deepEqual(errors, []);
  await page.close();
});

test("a byte order mark in a link's rules or requirements is refused, as the tools refuse it, and requirements the page cannot judge are said at once", async () => {
  const bom = Buffer.from([0xef, 0xbb, 0xbf]);
  const rules = Buffer.concat([bom, readFileSync(fixture("no_reopening"))]).toString("base64url");
  const marked = await openPage(`#s=&r=${rules}`);
  assert.match(await marked.page.textContent("#rules-note"),
               /This link's rules cannot be read: it starts with a byte order mark: a rules file is plain text; save it without one\./);
  assert.match(await marked.page.textContent("#rules-state"), /program's own rules/);
  const asked = Buffer.concat([bom, Buffer.from("wait up 0 <= 78\n")]).toString("base64url");
  const markedRequirements = await openPage(`#s=&q=${asked}`);
  assert.match(await markedRequirements.page.textContent("#requirements-note"),
               /cannot be read: it starts with a byte order mark: a requirements file is plain text/);
  const elsewhere = Buffer.from("# Be the model\n# Write the model answer.\nsame as model.rules\n").toString("base64url");
  const model = await openPage(`#s=&q=${elsewhere}`);
  assert.match(await model.page.textContent("#requirements-note"),
               /name model\.rules: the page knows own\.rules, the program's own rules, and no other file, so it cannot judge them/);
  assert.equal(await model.page.isHidden("#exercise"), true);
  for (const opened of [marked, markedRequirements, model]) {
    assert.deepEqual(opened.errors, []);
    await opened.page.close();
  }
});

test("passengers ride the rules in force, and their figures say whose bounds stand beside the waits", async () => {
  const { page, errors } = await openPage(`#s=&r=${readFileSync(fixture("no_reopening")).toString("base64url")}`);
  await page.click("#passengers");
  await page.waitForSelector("#traffic-summary:not([hidden])");
  await page.waitForFunction(() => /cycles/.test(document.getElementById("traffic-summary").textContent));
  const summary = await page.textContent("#traffic-summary");
  assert.match(summary, /^elevator-traffic .* --rules=mine\.rules\n/);
  assert.match(summary, /The bounds beside the waits are the program's own rules': prove these rules for theirs\./);
  await page.click("#pause");
  assert.deepEqual(errors, []);
  await page.close();
});
