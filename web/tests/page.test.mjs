// The playground in a real browser: Debian's chromium driven by playwright-core. The page
// runs the program itself, so what it shows must be, byte for byte, what the native
// program writes on the same keys.
//   ELEVATOR=build/release/elevator SESSION=build/release/bench/elevator-session \
//   TRACE=build/release/elevator-trace SITE=build/web node --test web/tests/
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync, execFileSync } from "node:child_process";
import { readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { createRequire } from "node:module";
import { launch, serve } from "./site.mjs";

const root = path.resolve(process.env.SOURCE_DIR ?? ".");
const site = path.resolve(process.env.SITE ?? "build/web");
const elevator = path.resolve(process.env.ELEVATOR ?? "build/release/elevator");
const generator = path.resolve(process.env.SESSION ?? "build/release/bench/elevator-session");
const traceTool = path.resolve(process.env.TRACE ?? "build/release/elevator-trace");
const trafficTool = path.resolve(process.env.TRAFFIC ?? "build/release/elevator-traffic");
const screenshots = process.env.SCREENSHOTS ? path.resolve(process.env.SCREENSHOTS) : null;

let served;
let base;
let browser;

before(async () => {
  served = await serve(site);
  base = served.base;
  browser = await launch();
});

after(async () => {
  await browser?.close();
  served?.close();
});

// The native program on the bytes through a pipe, as the page is one.
function native(bytes) {
  const result = spawnSync(elevator, [], { input: Buffer.from(bytes), maxBuffer: 1 << 30 });
  return { output: result.stdout.toString("latin1"), report: result.stderr.toString("latin1"), status: result.status };
}

const base64url = (bytes) => Buffer.from(bytes).toString("base64url");

async function pageState(page) {
  return page.evaluate(() => ({
    transcript: document.getElementById("transcript").textContent,
    report: document.getElementById("report").textContent,
    state: document.body.dataset.state,
  }));
}

// The diagram, the summary and the why panel are drawn in the frame after a change.
const drawn = (page) => page.waitForSelector("body[data-drawn=yes]", { state: "attached" });

async function sessionOf(page) {
  return page.evaluate(() => atob(location.hash.slice(3).split("&")[0].replace(/-/g, "+").replace(/_/g, "/")));
}

test("clicking through a session shows what the native program writes on the same keys", async () => {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(base);
  await page.waitForSelector("body[data-state=waiting]");
  const clicks = ["#floor-3", "#down-5", "#up-0", "#next", "#floor-3", "#next", "#next", "#up-2", "#next", "#next"];
  for (const selector of clicks) {
    await page.click(selector);
    await page.waitForSelector("body[data-state=waiting]");
  }
  await page.focus("#transcript");
  await page.keyboard.type("f");
  await page.keyboard.press("Enter");
  await page.keyboard.type("6");
  await page.keyboard.press("Enter");
  await page.waitForSelector("body[data-state=waiting]");
  await page.click("#next");
  await page.waitForSelector("body[data-state=waiting]");
  const session = await sessionOf(page);
  assert.match(session, /^f\n3\nd\n5\nu\n0\ne\ny\nf\n3\ne\ny\n/);
  // The page waits at the prompt; the native program, at the end of its input there,
  // ends the prompt's line before it reports.
  const shown = await pageState(page);
  assert.equal(shown.transcript + "\n", native(Buffer.from(session, "latin1")).output);
  assert.equal(shown.report, "");
  // The building shows the last status report: the lit buttons and the cabin's floor.
  const last = shown.transcript.slice(shown.transcript.lastIndexOf("** System status **"));
  const floor = Number(/Floor -> +(\d)/.exec(last)[1]);
  assert.equal(await page.isVisible(`#cabin-${floor}`), true);
  assert.equal(await page.evaluate(() => document.getElementById("floor-6").classList.contains("lit")),
               /Enabled floor buttons ->.*6,/.test(last));
  // The diagram is the trace tool's drawing of the run so far.
  await drawn(page);
  assert.match(await page.innerHTML("#diagram"), /<svg[^>]*>.*Elevator run: \d+ cycles/s);
  // The downloads are the bytes typed and the bytes written.
  const downloaded = async (selector) => {
    const [download] = await Promise.all([page.waitForEvent("download"), page.click(selector)]);
    return (await readFile(await download.path())).toString("latin1");
  };
  assert.equal(await downloaded("#download-session"), session);
  assert.equal(await downloaded("#download-run"), shown.transcript);
  // Ctrl-D in the transcript ends the input, as at a terminal; the program's end of input.
  await page.focus("#transcript");
  await page.keyboard.press("Control+d");
  await page.waitForSelector("body[data-state=ended]");
  const ended = await pageState(page);
  const expected = native(Buffer.from(session, "latin1"));
  assert.equal(ended.transcript, expected.output);
  assert.equal(ended.report, expected.report);
  assert.match(await page.textContent("#ended"), /END_OF_INPUT_ERROR/);
  // The summary under the diagram is the trace tool's, on the same run.
  await drawn(page);
  const traced = execFileSync(traceTool, ["--requests"], { input: Buffer.from(expected.output, "latin1") });
  assert.equal(await page.textContent("#summary"), traced.toString("latin1"));
  await page.close();
});

// A session file opened in the page runs up to each " Continue? " and waits there for
// "next cycle", so that it can be followed cycle by cycle.
test("a session file opened in the page is stepped through cycle by cycle", async () => {
  const bytes = execFileSync(generator, ["12", "3"]);
  const expected = native(bytes).output;
  const upToQuestion = (count) => {
    let at = 0;
    for (let seen = 0; seen < count; ++seen) at = expected.indexOf(" Continue? ", at) + " Continue? ".length;
    return expected.slice(0, at);
  };
  const page = await browser.newPage();
  await page.goto(base);
  await page.waitForSelector("body[data-state=waiting]");
  await page.setInputFiles("#open-session", { name: "run.session", mimeType: "text/plain", buffer: bytes });
  for (let cycle = 1; cycle <= 4; ++cycle) {
    await page.waitForFunction((text) => document.getElementById("transcript").textContent === text,
                               upToQuestion(cycle));
    assert.equal((await pageState(page)).state, "waiting");
    await page.click("#next");
  }
  await page.click("#run");
  await page.waitForSelector("body[data-state=ended]", { timeout: 60000 });
  assert.equal((await pageState(page)).transcript, expected);
  await page.close();
});

// A short run and a long one, on a desktop and on a phone: the diagram keeps the newest
// cycle in view, and nothing is wider than the screen. SCREENSHOTS=docs keeps the pictures.
test("a run of 20 cycles and one of 2,000 keep the newest cycle in view", async () => {
  for (const cycles of [20, 2000]) {
    const generated = execFileSync(generator, [String(cycles), "4"]);
    const waiting = generated.subarray(0, generated.lastIndexOf("e\nn\n") + 2);
    for (const [width, height] of [[1280, 800], [375, 667]]) {
      const page = await watchedPage({ viewport: { width, height } });
      await page.goto(linkOf(waiting));
      await page.waitForSelector("body[data-state=waiting][data-drawn=yes]", { state: "attached" });
      assert.equal(await page.getAttribute("body", "data-cycle"), String(cycles));
      const diagram = await page.evaluate(() => {
        const d = document.getElementById("diagram");
        return { unseen: d.scrollWidth - d.scrollLeft - d.clientWidth, wider: document.documentElement.scrollWidth - window.innerWidth };
      });
      assert.ok(diagram.unseen <= 1, `${diagram.unseen} pixels of the diagram's end are out of view`);
      assert.ok(diagram.wider <= 0, `the page is ${diagram.wider} pixels wider than the screen`);
      assert.match(await page.innerHTML("#diagram"), new RegExp(`Elevator run: ${cycles} cycles`));
      if (screenshots) {
        // The short run from the top; the long one at its diagram.
        if (cycles > 20) await page.evaluate(() => document.getElementById("diagram-pane").scrollIntoView());
        await page.screenshot({ path: path.join(screenshots, `playground-${cycles}-cycles-${width}x${height}.png`) });
      }
      page.checkErrors();
      await page.close();
    }
  }
});

// The passengers are the traffic tool's: the page types what elevator-traffic types on
// the same arguments, and shows its figures as they grow.
test("passengers play the traffic tool's session through the page's program", async () => {
  const page = await watchedPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(base);
  await page.waitForSelector("body[data-state=waiting]");
  await page.selectOption("#profile", "2");
  await page.selectOption("#rate", "50");
  await page.click("#passengers");
  await page.waitForFunction(() => !document.getElementById("traffic-summary").hidden);
  // While they travel, some wait at a landing or ride.
  await page.waitForFunction(() => document.querySelector(".crowd .figure, .riders .figure") !== null);
  await page.waitForSelector("body[data-state=ended]", { timeout: 120000 });
  const sessionFile = path.join(root, "build", "traffic-page.session");
  execFileSync(trafficTool, ["--profile=interfloor", "--rate=30", "--passengers=20", "--seed=1",
    `--bounds=${path.join(root, "tests/traffic/bounds.json")}`, `--session=${sessionFile}`]);
  const typed = (await readFile(sessionFile)).toString("latin1");
  assert.equal(await sessionOf(page), typed);
  assert.equal(await transcriptOf(page), native(Buffer.from(typed, "latin1")).output);
  assert.match(await page.textContent("#traffic-summary"),
    /^elevator-traffic --profile=interfloor --rate=30\.0 --passengers=20 --seed=1\nprofile: interfloor, 20 passengers, \d+ cycles\npassengers served: 20 of 20\n/);
  // The tool's session as a link replays to the same end.
  await page.goto(linkOf(Buffer.from(typed, "latin1")));
  await page.waitForSelector("body[data-state=ended]");
  assert.equal(await transcriptOf(page), native(Buffer.from(typed, "latin1")).output);
  page.checkErrors();
  await page.close();
});

// The passengers keep going when the rate changes, at "next cycle", "run" and on the way
// back, and still type the tool's bytes; a press of the user's own stops them, said so.
test("passengers keep going through the rate, the steps and the way back, or the page says why they stopped", async () => {
  const page = await watchedPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(base);
  await page.waitForSelector("body[data-state=waiting]");
  const sessionFile = path.join(root, "build", "traffic-page-up.session");
  execFileSync(trafficTool, ["--profile=up-peak", "--rate=30", "--passengers=20", "--seed=1",
    `--bounds=${path.join(root, "tests/traffic/bounds.json")}`, `--session=${sessionFile}`]);
  const typed = (await readFile(sessionFile)).toString("latin1");
  const cycle = () => page.evaluate(() => Number(document.body.dataset.cycle));
  const served = async () => Number(/passengers served: (\d+)/.exec(await page.textContent("#traffic-summary"))?.[1] ?? -1);
  await page.selectOption("#rate", "10");
  await page.click("#passengers");
  await page.waitForFunction(() => Number(document.body.dataset.cycle) >= 5);
  await page.selectOption("#rate", "50");
  await page.waitForFunction(() => Number(document.body.dataset.cycle) >= 40, null, { timeout: 30000 });
  await page.click("#pause");
  await page.waitForSelector("body[data-state=waiting]");
  assert.ok(typed.startsWith(await sessionOf(page)), "the tool's bytes, through the change of rate");
  assert.ok((await served()) >= 1);
  // Next cycle and back: the crowd plays on, and back again.
  const at = await cycle();
  await page.click("#next");
  await page.waitForFunction((k) => Number(document.body.dataset.cycle) === k + 1 && document.body.dataset.state === "waiting", at);
  await page.click("#previous");
  await page.waitForFunction((k) => Number(document.body.dataset.cycle) === k && document.body.dataset.state === "waiting", at);
  await page.click("#previous");
  await page.waitForFunction((k) => Number(document.body.dataset.cycle) === k - 1 && document.body.dataset.state === "waiting", at);
  assert.equal(await page.isHidden("#traffic-summary"), false, "still the passengers' run");
  await page.click("#run");
  await page.waitForSelector("body[data-state=ended]", { timeout: 120000 });
  assert.equal(await sessionOf(page), typed);
  assert.match(await page.textContent("#traffic-summary"), /passengers served: 20 of 20\n/);
  // A press of one's own takes the panel from them, and the page says so.
  await page.click("#passengers");
  await page.waitForFunction(() => Number(document.body.dataset.cycle) >= 3);
  await page.click("#pause");
  await page.waitForSelector("body[data-state=waiting]");
  await page.click("#floor-6");
  await page.waitForFunction(() => /The passengers stopped: a press of yours/.test(document.getElementById("passengers-note").textContent));
  page.checkErrors();
  await page.close();
});

// axe-core, pinned beside playwright-core, with the rules of WCAG 2.1 AA.
const axeSource = await readFile(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
// Every panel is audited open, as a user may have them.
async function accessibilityViolations(page) {
  await page.evaluate(() => { for (const panel of document.querySelectorAll("details")) panel.open = true; });
  await page.addScriptTag({ content: axeSource });
  const result = await page.evaluate(() => globalThis.axe.run(document, {
    runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"] },
  }));
  return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
}

test("the page meets WCAG 2.1 AA on a desktop and a phone, and the building comes first at Tab", async () => {
  for (const viewport of [{ width: 1280, height: 800 }, { width: 375, height: 667 }]) {
    const page = await watchedPage({ viewport });
    // Waiting after a link, the last cycle's changes and the rule that fired shown.
    await page.goto(linkOf(Buffer.from("d\n3\ne\ny\nf\n5\ne\ny\ne\ny\n")));
    await page.waitForSelector("body[data-state=waiting][data-drawn=yes]", { state: "attached" });
    assert.deepEqual(await accessibilityViolations(page), [], `waiting, ${viewport.width} wide`);
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.closest("#building") !== null), true,
      "the first Tab reaches the building");
    // Ended by the end of input, with the fatal report; then with the passengers.
    await page.goto(linkOf(Buffer.from("f\n3\ne\ny\n"), "&end"));
    await page.waitForSelector("body[data-state=ended][data-drawn=yes]", { state: "attached" });
    assert.deepEqual(await accessibilityViolations(page), [], `ended, ${viewport.width} wide`);
    await page.selectOption("#rate", "50");
    await page.click("#passengers");
    await page.waitForFunction(() => Number(document.body.dataset.cycle) >= 10);
    await page.click("#pause");
    await page.waitForSelector("body[data-state=waiting][data-drawn=yes]", { state: "attached" });
    assert.deepEqual(await accessibilityViolations(page), [], `passengers, ${viewport.width} wide`);
    page.checkErrors();
    await page.close();
  }
});

test("the page is laid out for a phone", async () => {
  const page = await browser.newPage({ viewport: { width: 375, height: 667 } });
  await page.goto(`${base}#s=${base64url(Buffer.from("d\n3\ne\ny\nf\n5\ne\ny\ne\ny\n"))}&end`);
  await page.waitForSelector("body[data-state=ended]");
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  assert.ok(overflow <= 0, `the page is ${overflow} pixels wider than the screen`);
  // The cabin's words stay in their floor's row, the longest of them too: unwinding.
  await page.goto(`${base}#s=${base64url(Buffer.from("f\n3\ne\ny\ne\ny\ne\ny\ne\ny\ne\ny\ne\ny\ne\ny\ne\ny\nf\n0\ne\ny\ne\ny\ne\ny\ne\ny\ne\ny\n"))}`);
  await page.waitForSelector("body[data-state=waiting]");
  await page.waitForFunction(() => /unwinding/.test(document.querySelector(".shaft .words:not(:empty)")?.textContent ?? ""));
  const words = await page.evaluate(() => {
    const label = document.querySelector(".shaft .words:not(:empty)");
    if (!label) return null;
    const shaft = label.closest(".shaft").getBoundingClientRect();
    const inside = label.getBoundingClientRect();
    return { text: label.textContent, within: inside.top >= shaft.top && inside.bottom <= shaft.bottom && label.scrollHeight <= label.clientHeight + 1 };
  });
  assert.ok(words.within, `the cabin's words "${words.text}" leave their row`);
  // The rules editor shows each row's conditions without scrolling sideways.
  await page.evaluate(() => { document.getElementById("rules-editing").open = true; });
  const sideways = await page.evaluate(() => {
    const editor = document.getElementById("rules-editor");
    return editor.scrollWidth - editor.clientWidth;
  });
  assert.ok(sideways <= 0, `the rules editor scrolls ${sideways} pixels sideways`);
  await page.close();
});

// 200 generated sessions, some cut short and some with a malformed number, replayed
// through the address: the page's transcript and report are the native program's.
test("sessions opened through the address replay byte for byte", async () => {
  const page = await browser.newPage();
  let failures = 0;
  for (let seed = 1; seed <= 200; ++seed) {
    let bytes = execFileSync(generator, [String(1 + (seed % 40)), String(seed)]);
    if (seed % 5 === 0) bytes = bytes.subarray(0, Math.floor(bytes.length * 0.7));
    if (seed % 7 === 0) bytes = Buffer.concat([Buffer.from("u\n16#F:\n"), bytes]);
    if (seed % 11 === 0) bytes = Buffer.concat([Buffer.from("\f\n"), bytes]);
    const expected = native(bytes);
    await page.goto(`${base}?seed=${seed}#s=${base64url(bytes)}&end`);
    await page.waitForSelector("body[data-state=ended]");
    const shown = await pageState(page);
    assert.equal(shown.transcript, expected.output, `seed ${seed}`);
    assert.equal(shown.report, expected.report, `seed ${seed}`);
    if (expected.status !== 0) ++failures;
  }
  assert.ok(failures >= 40, `only ${failures} sessions ended in an error`);
  await page.close();
});

test("a session of 1000 cycles through the address, against the native program", async () => {
  const bytes = execFileSync(generator, ["1000", "7"]);
  const page = await browser.newPage();
  const started = Date.now();
  await page.goto(`${base}#s=${base64url(bytes)}`);
  await page.waitForSelector("body[data-state=ended]", { timeout: 120000 });
  const inPage = Date.now() - started;
  // The native program's best of five, through a pipe as the page is one; Node's spawn
  // is in it.
  let nativeMs = Infinity;
  let expected;
  for (let run = 0; run < 5; ++run) {
    const nativeStart = process.hrtime.bigint();
    expected = native(bytes);
    nativeMs = Math.min(nativeMs, Number(process.hrtime.bigint() - nativeStart) / 1e6);
  }
  assert.equal((await pageState(page)).transcript, expected.output);
  console.log(`1000 cycles: ${inPage} ms in the page, its loading included; ${nativeMs.toFixed(1)} ms natively`);
  await page.close();
});

// The why panel names the rule of the last controller step as elevator-trace --why does,
// with its conditions, and marks the rows above it in its table.
test("the why panel explains the last controller step as the trace tool does", async () => {
  const page = await browser.newPage();
  await page.goto(base);
  await page.waitForSelector("body[data-state=waiting]");
  await drawn(page);
  assert.equal(await page.getAttribute("#why", "data-rule"), "");
  for (const selector of ["#down-3", "#next", "#next", "#next", "#next", "#next", "#next"]) {
    await page.click(selector);
    await page.waitForSelector("body[data-state=waiting]");
  }
  const session = Buffer.from(await sessionOf(page), "latin1");
  const traced = execFileSync(traceTool, ["--why"], { input: Buffer.from(native(session).output, "latin1") })
    .toString("latin1").split("\n").filter((line) => /^cycle \d+: /.test(line));
  await drawn(page);
  const last = traced[traced.length - 1];
  const [, cycle, rule] = /^cycle (\d+): ([a-z_]+): /.exec(last);
  assert.equal(await page.getAttribute("#why", "data-rule"), rule);
  assert.equal(await page.getAttribute(`#rule-${rule}`, "class"), "fired");
  assert.match(await page.textContent("#why-step"), new RegExp(`^Cycle ${cycle}: ${rule}, `));
  // Every row above it in the trace tool's line is marked with the condition that failed.
  for (const [, above, failed] of last.matchAll(/; not ([a-z_]+): ([^;]+)/g)) {
    assert.equal(await page.getAttribute(`#rule-${above}`, "class"), "passed-over");
    assert.equal(await page.textContent(`#rule-${above} .conditions`), `\u2717 ${failed}`);
  }
  await page.close();
});

// A page that fails the test on any error the page throws.
async function watchedPage(options = {}) {
  const page = await browser.newPage(options);
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  page.checkErrors = () => assert.deepEqual(errors, []);
  return page;
}

const linkOf = (bytes, marks = "") => `${base}#s=${base64url(bytes)}${marks}`;
const transcriptOf = (page) => page.textContent("#transcript");

test("a link puts the user back where they were: it replays, then waits for more", async () => {
  const bytes = Buffer.from("d\n3\ne\ny\nf\n5\ne\ny\n");
  const page = await watchedPage();
  await page.goto(linkOf(bytes));
  await page.waitForSelector("body[data-state=waiting]");
  const native_output = native(bytes).output;
  // The native program, at the end of its input there, ends the prompt's line.
  assert.equal((await transcriptOf(page)) + "\n", native_output);
  // A reload in the middle of a run comes back to the same place.
  await page.click("#up-2");
  await page.waitForSelector("body[data-state=waiting]");
  const before = await transcriptOf(page);
  await page.reload();
  await page.waitForSelector("body[data-state=waiting]");
  assert.equal(await transcriptOf(page), before);
  assert.match(page.url(), /&v=[0-9a-f]{8}$/);
  // Input ended on purpose is kept in the link, which then shows the same end.
  await page.click("#end-input");
  await page.waitForSelector("body[data-state=ended]");
  assert.match(page.url(), /&end&v=/);
  const ended = await transcriptOf(page);
  await page.reload();
  await page.waitForSelector("body[data-state=ended]");
  assert.equal(await transcriptOf(page), ended);
  assert.match(await page.textContent("#ended"), /END_OF_INPUT_ERROR/);
  page.checkErrors();
  await page.close();
});

// A session made elsewhere may end at " Continue? ": "next cycle" answers y there first.
test("next cycle after a link that ends at the question runs the next cycle", async () => {
  const page = await watchedPage();
  await page.goto(linkOf(Buffer.from("f\n2\ne\n")));
  await page.waitForSelector("body[data-state=waiting]");
  await page.click("#next");
  await page.waitForSelector("body[data-state=waiting]");
  assert.equal(await page.getAttribute("body", "data-cycle"), "2");
  assert.equal((await transcriptOf(page)) + "\n", native(Buffer.from("f\n2\ne\ny\ne\ny\n")).output);
  page.checkErrors();
  await page.close();
});

// A long run writes its address at most twice a second; a reload at once still comes
// back to the last cycle.
test("a reload right after the cycles of a long run comes back to the last of them", async () => {
  const generated = execFileSync(generator, ["12000", "3"]);
  const long = generated.subarray(0, generated.lastIndexOf("e\nn\n") + 2);
  const page = await watchedPage();
  await page.goto(linkOf(long));
  await page.waitForSelector("body[data-state=waiting][data-drawn=yes]", { state: "attached", timeout: 120000 });
  for (const cycle of ["12001", "12002", "12003"]) {
    await page.click("#next");
    await page.waitForFunction((c) => document.body.dataset.cycle === c && document.body.dataset.state === "waiting", cycle);
  }
  await page.reload();
  await page.waitForSelector("body[data-state=waiting]", { timeout: 120000 });
  assert.equal(await page.getAttribute("body", "data-cycle"), "12003");
  // At the link's question "next cycle" answered y first.
  const session = `${long.toString("latin1")}y\ne\ny\ne\ny\ne\ny\n`;
  assert.equal(await sessionOf(page), session);
  // The long transcript, in blocks gathered in groups, holds the output in its order.
  assert.ok(await page.evaluate(() => document.querySelectorAll("#transcript > .group").length > 0));
  assert.equal((await transcriptOf(page)) + "\n", native(Buffer.from(session, "latin1")).output);
  page.checkErrors();
  await page.close();
});

test("links with padding, the standard alphabet and %-escapes are read", async () => {
  // Bytes whose base64 holds + and / and needs padding, at every length modulo 3.
  for (const bytes of [Buffer.from("e\ny\n\xfb\xff\n", "latin1"), Buffer.from("e\ny\n\xfb\xff\xbe\n", "latin1"),
                       Buffer.from("e\ny\n\xfb\xff\xbe\xfa\n", "latin1")]) {
    const standard = bytes.toString("base64");
    for (const data of [standard, encodeURIComponent(standard), standard.replace(/=+$/, ""), base64url(bytes)]) {
      const page = await watchedPage();
      await page.goto(`${base}#s=${data}`);
      await page.waitForSelector("body[data-state=waiting]");
      assert.equal((await transcriptOf(page)) + "\n", native(bytes).output, data);
      page.checkErrors();
      await page.close();
    }
  }
});

test("a fresh page reloaded is a fresh page again, with nothing said of its address", async () => {
  const page = await watchedPage();
  await page.goto(base);
  await page.waitForSelector("body[data-state=waiting]");
  assert.equal(await page.evaluate(() => location.hash), "");
  await page.reload();
  await page.waitForSelector("body[data-state=waiting]");
  assert.equal(await page.isHidden("#link-note"), true);
  assert.equal(await page.evaluate(() => location.hash), "");
  // Once a byte is read, the address is the run's link.
  await page.click("#floor-3");
  await page.waitForFunction(() => location.hash.startsWith("#s=Zgoz"));
  page.checkErrors();
  await page.close();
});

test("a bad link says so plainly and leaves a working page and the address as it was", async () => {
  for (const [hash, reason] of [["#s=Z", "its length is not that of base64"],
                                ["#s=", "it is empty"],
                                ["#s=a%2", "its %-escapes are not valid"],
                                ["#s=ab!d", "it holds characters that are not base64"],
                                ["#s=abc===", "its length is not that of base64"],
                                [`#s=${"A".repeat(1500000)}`, "it holds more than a link may: 1 MiB of session"]]) {
    const page = await watchedPage();
    await page.goto(`${base}${hash}`);
    await page.waitForSelector("body[data-state=waiting]");
    assert.equal(await page.textContent("#link-note"),
                 `This link does not hold a session: ${reason}. A new run starts; the address is kept as it was until you start again.`);
    await page.click("#floor-3");
    await page.waitForSelector("body[data-state=waiting]");
    assert.equal(await page.evaluate(() => location.hash.length), hash.length);
    page.checkErrors();
    await page.close();
  }
});

// The latest link kept for a reload is taken only by a reload of the address it was kept
// for: another link opened in the same tab replays its own session.
test("a link kept for a reload is not taken by another link opened in the tab", async () => {
  const page = await watchedPage();
  const first = Buffer.from("f\n3\ne\ny\n");
  const other = Buffer.from("d\n5\ne\ny\ne\ny\n");
  await page.goto(linkOf(first));
  await page.waitForSelector("body[data-state=waiting]");
  // As a page left in the middle of a long run keeps it: the latest link, for its address.
  await page.evaluate((latest) => sessionStorage.setItem("elevator-latest-link",
    JSON.stringify({ address: location.hash, latest })), `#s=${base64url(Buffer.from("u\n0\ne\ny\n"))}`);
  await page.goto("about:blank");
  await page.goto(linkOf(other));
  await page.waitForFunction(() => document.body.dataset.cycle === "2" && document.body.dataset.state === "waiting");
  assert.equal(await sessionOf(page), other.toString("latin1"));
  page.checkErrors();
  await page.close();
});

test("a link pasted into an open page replays; one from another build says so", async () => {
  const page = await watchedPage();
  await page.goto(base);
  await page.waitForSelector("body[data-state=waiting]");
  const bytes = Buffer.from("f\n4\ne\ny\n");
  await page.evaluate((hash) => { location.hash = hash; }, `#s=${base64url(bytes)}&v=00000000`);
  await page.waitForFunction(() => document.getElementById("transcript").textContent.includes("FLOOR button           4"));
  await page.waitForSelector("body[data-state=waiting]");
  assert.equal((await transcriptOf(page)) + "\n", native(bytes).output);
  assert.match(await page.textContent("#link-note"), /^This link was made by another build of the program \(00000000; this page is [0-9a-f]{8}\)/);
  page.checkErrors();
  await page.close();
});

test("a file stepped through keeps the building waiting, and the address holds every byte read", async () => {
  const page = await watchedPage();
  await page.goto(base);
  await page.waitForSelector("body[data-state=waiting]");
  const bytes = Buffer.from("f\n3\ne\nn\n");
  await page.setInputFiles("#open-session", { name: "s.session", mimeType: "text/plain", buffer: Buffer.from("f\n3\ne\ny\ne\nn\n") });
  await page.waitForFunction(() => document.getElementById("transcript").textContent.endsWith(" Continue? "));
  assert.equal(await page.isDisabled("#floor-6"), true);
  assert.equal(await page.isVisible("#stepping-note"), true);
  // The file holds two cycles: where the stepping stands, of them.
  await page.waitForFunction(() => document.getElementById("cycle-shown").textContent === "1 of 2");
  await page.click("#floor-6", { force: true });  // nothing reaches the program
  await page.click("#next");
  await page.waitForFunction(() => document.getElementById("transcript").textContent.split(" Continue? ").length === 3);
  await page.click("#next");
  await page.waitForSelector("body[data-state=ended]");
  // Every byte the program read, up to the answer that ended it.
  assert.equal(await sessionOf(page), "f\n3\ne\ny\ne\nn");
  assert.equal(native(Buffer.from(await sessionOf(page), "latin1")).status, 0);
  // The same with a file that ends the run at its last byte.
  await page.click("#restart");
  await page.waitForSelector("body[data-state=waiting]");
  await page.setInputFiles("#open-session", { name: "t.session", mimeType: "text/plain", buffer: bytes });
  await page.waitForFunction(() => document.getElementById("transcript").textContent.endsWith(" Continue? "));
  await page.click("#next");
  await page.waitForSelector("body[data-state=ended]");
  assert.equal(await sessionOf(page), "f\n3\ne\nn");
  assert.equal(native(Buffer.from(await sessionOf(page), "latin1")).status, 0);
  assert.equal(await page.isDisabled("#floor-6"), true);
  page.checkErrors();
  await page.close();
});

test("a press at the question answers y first; keys go as UTF-8; stop ends with status 0", async () => {
  const page = await watchedPage();
  await page.goto(base);
  await page.waitForSelector("body[data-state=waiting]");
  await page.focus("#transcript");
  await page.keyboard.type("e");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.getElementById("transcript").textContent.endsWith(" Continue? "));
  await page.click("#floor-3");
  await page.waitForSelector("body[data-state=waiting]");
  assert.equal(await sessionOf(page), "e\ny\nf\n3\n");
  // A character beyond a byte is its UTF-8 bytes, as a terminal sends them: no selection.
  // As a keyboard with the letter sends it: one key event, the character as its key.
  await page.dispatchEvent("#transcript", "keydown", { key: "\u0165" });
  await page.focus("#transcript");
  await page.keyboard.press("Enter");
  await page.waitForSelector("body[data-state=waiting]");
  assert.equal(await sessionOf(page), "e\ny\nf\n3\n\xc5\xa5\n");
  await page.click("#stop");
  await page.waitForSelector("body[data-state=ended]");
  assert.match(await page.textContent("#ended"), /status 0/);
  for (const selector of ["#floor-3", "#up-0", "#next", "#run", "#stop"]) {
    assert.equal(await page.isDisabled(selector), true, selector);
  }
  const expected = native(Buffer.from(await sessionOf(page), "latin1"));
  assert.equal(await transcriptOf(page), expected.output);
  page.checkErrors();
  await page.close();
});

// A long replay gives the browser its thread back and shows how far it has come; a run
// that writes more than the page holds is stopped with a plain word, and its session can
// still be downloaded.
test("a replay too large for the page stops plainly, and the page stays live meanwhile", async () => {
  const cycles = 200000;  // some 69 MB of output from 800 KB typed
  const bytes = Buffer.from("e\ny\n".repeat(cycles));
  const page = await watchedPage();
  await page.goto(linkOf(bytes));
  await page.waitForSelector("#progress:not([hidden])", { timeout: 20000 });
  // The longest the page went without a frame while the program ran.
  const longestGap = await page.evaluate(() => new Promise((resolve) => {
    let last = performance.now();
    let longest = 0;
    const frame = () => {
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
      if (document.body.dataset.state === "running") requestAnimationFrame(frame);
      else resolve(longest);
    };
    requestAnimationFrame(frame);
  }));
  assert.ok(longestGap < 1000, `the page went ${longestGap} ms without a frame`);
  await page.waitForSelector("body[data-state=ended]", { timeout: 120000 });
  assert.match(await page.textContent("#ended"), /^This run is too large for the page: it writes more than 64 MiB\./);
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#download-session")]);
  assert.equal((await readFile(await download.path())).length, bytes.length);
  page.checkErrors();
  await page.close();
});

test("stepping back and forth replays the same cycles, and a press starts a new branch", async () => {
  const page = await watchedPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(base);
  await page.waitForSelector("body[data-state=waiting]");
  const waitForCycle = (n) => page.waitForFunction(
    (k) => document.body.dataset.cycle === String(k) && document.body.dataset.state === "waiting", n);
  // The fourth cycle has a press of its own, which a branch from cycle 3 must not keep.
  let sessionAtThree;
  for (const selector of ["#floor-3", "#next", "#down-5", "#next", "#next", "#floor-1", "#next"]) {
    if (selector === "#floor-1") sessionAtThree = await sessionOf(page);
    await page.click(selector);
    await page.waitForSelector("body[data-state=waiting]");
  }
  await waitForCycle(4);
  const atFour = await transcriptOf(page);
  const sessionAtFour = await sessionOf(page);
  await page.click("#previous");
  await waitForCycle(3);
  await page.click("#previous");
  await waitForCycle(2);
  // Cycle 2 as the native program writes it on the same bytes; the address keeps them
  // all, and where the page stands in them.
  assert.equal(await sessionOf(page), sessionAtFour);
  assert.match(await page.evaluate(() => location.hash), /&c=2&/);
  assert.equal(await transcriptOf(page), nativeAtCycle(Buffer.from(sessionAtFour, "latin1"), 2, { atPanel: true }));
  assert.match(await page.textContent("#cycle-shown"), /^2 of 4$/);
  // Forward again: the very same cycles. Keys work outside the transcript.
  await page.click("#next");
  await waitForCycle(3);
  await page.keyboard.press("n");
  await waitForCycle(4);
  assert.equal(await transcriptOf(page), atFour);
  assert.equal(await sessionOf(page), sessionAtFour);
  await page.keyboard.press("p");
  await waitForCycle(3);
  // A press on the way back drops the later cycles: next cycle now runs a new one.
  await page.click("#up-0");
  await page.waitForSelector("body[data-state=waiting]");
  await page.click("#next");
  await waitForCycle(4);
  const branched = await sessionOf(page);
  assert.equal(branched, `${sessionAtThree}u\n0\ne\ny\n`);
  assert.equal(await page.textContent("#cycle-shown"), "4", "the cycles stepped back from are gone");
  assert.equal((await transcriptOf(page)) + "\n", native(Buffer.from(branched, "latin1")).output);
  page.checkErrors();
  await page.close();
});

// The native program's output on the bytes, up to the end of cycle k: its k-th question
// (where a file waits), or, where the rest of a run stepped back from waits, the prompt of
// the panel after it (the first panel's for cycle 0).
function nativeAtCycle(bytes, k, { atPanel = false } = {}) {
  const output = native(bytes).output;
  let at = 0;
  for (let seen = 0; seen < k; ++seen) at = output.indexOf(" Continue? ", at) + " Continue? ".length;
  if (atPanel || k === 0) {
    const prompt = "Please enter your selection? ";
    at = output.indexOf(prompt, at) + prompt.length;
  }
  return output.slice(0, at);
}

test("a file stepped through is moved within by the timeline, previous and next, and replayed as it is", async () => {
  const bytes = await readFile(path.join(root, "tests/witnesses/up-0.session"));
  const cycles = native(bytes).output.split(" Continue? ").length - 1;
  const page = await watchedPage();
  await page.goto(base);
  await page.waitForSelector("body[data-state=waiting]");
  await page.setInputFiles("#open-session", { name: "up-0.session", mimeType: "text/plain", buffer: bytes });
  const at = async (k) => {
    await page.waitForFunction(([cycle, of]) => document.getElementById("cycle-shown").textContent === `${cycle} of ${of}` &&
      document.body.dataset.state === "waiting", [k, cycles]);
    assert.equal((await transcriptOf(page)), nativeAtCycle(bytes, k), `cycle ${k}`);
    assert.equal(await page.isDisabled("#floor-6"), true, "the building waits for the file");
  };
  await at(1);
  for (let k = 2; k <= 10; ++k) {
    await page.click("#next");
    await at(k);
  }
  // The middle of the timeline, End and the right arrow on it, and previous: all within
  // the file's cycles.
  const middle = Math.round(cycles / 2);
  await page.$eval("#timeline", (input, k) => {
    input.value = String(k);
    input.dispatchEvent(new Event("change"));
  }, middle);
  await at(middle);
  await page.click("#previous");
  await at(middle - 1);
  await page.focus("#timeline");
  await page.keyboard.press("ArrowRight");
  await at(middle);
  await page.keyboard.press("End");
  await at(cycles);
  await page.click("#previous");
  await at(cycles - 1);
  // A reload comes back to the same cycle of the same file.
  await page.waitForFunction(() => location.hash.includes("&f="));
  await page.reload();
  await at(cycles - 1);
  await page.click("#next");
  await at(cycles);
  page.checkErrors();
  await page.close();
});

test("a reload after stepping back keeps the later cycles, and a long link's address stays as it came", async () => {
  const page = await watchedPage();
  await page.goto(base);
  await page.waitForSelector("body[data-state=waiting]");
  const waitForCycle = (n, of) => page.waitForFunction(([k, total]) => document.body.dataset.cycle === String(k) &&
    document.body.dataset.state === "waiting" &&
    document.getElementById("cycle-shown").textContent === (total ? `${k} of ${total}` : String(k)), [n, of]);
  for (let cycle = 1; cycle <= 8; ++cycle) {
    if (cycle === 2) await page.click("#floor-5");
    await page.click("#next");
    await waitForCycle(cycle);
  }
  const whole = await sessionOf(page);
  for (let back = 7; back >= 3; --back) {
    await page.click("#previous");
    await waitForCycle(back, 8);
  }
  await page.waitForFunction(() => location.hash.includes("&c=3"));
  await page.reload();
  await waitForCycle(3, 8);
  assert.equal(await sessionOf(page), whole, "the floor-5 press and the later cycles are kept");
  assert.equal(await transcriptOf(page), nativeAtCycle(Buffer.from(whole, "latin1"), 3, { atPanel: true }));
  await page.click("#next");
  await waitForCycle(4, 8);

  // A link of more than 64 KiB: the address is the link itself from the first moment.
  const generated = execFileSync(generator, ["12000", "5"]);
  const big = generated.subarray(0, generated.lastIndexOf("e\nn\n") + 2);
  assert.ok(big.length > 1 << 16, `${big.length} bytes`);
  const bigLink = linkOf(big);
  const other = await watchedPage();
  await other.goto(bigLink);
  const seen = [];
  for (let i = 0; i < 20; ++i) {
    seen.push(await other.evaluate(() => location.hash.split("&")[0].length));
    await other.waitForTimeout(50);
  }
  assert.ok(seen.every((length) => length > 1000), `the address was emptied: ${seen.join(",")}`);
  other.checkErrors();
  await other.close();
  page.checkErrors();
  await page.close();
});

// A reload while the run is still being replayed back to the cycle asked for comes back
// to that cycle, not to where the replay happened to be.
test("a reload in the middle of going back comes back to the cycle gone back to", async () => {
  const generated = execFileSync(generator, ["3000", "2"]);
  const bytes = generated.subarray(0, generated.lastIndexOf("e\nn\n") + 2);
  const page = await watchedPage();
  await page.goto(linkOf(bytes));
  await page.waitForFunction(() => document.body.dataset.cycle === "3000" && document.body.dataset.state === "waiting",
    null, { timeout: 60000 });
  await page.click("#previous");
  await page.waitForTimeout(100);  // the replay back to cycle 2999 is on its way
  await page.reload();
  await page.waitForFunction(() => document.getElementById("cycle-shown").textContent === "2999 of 3000" &&
    document.body.dataset.state === "waiting", null, { timeout: 60000 });
  assert.equal(await sessionOf(page), bytes.toString("latin1"));
  page.checkErrors();
  await page.close();
});

// The browser may reload the address as it stood a moment before the page last wrote
// it: the page comes back to the cycle it was left at all the same. Here the reload is
// made to open the address the link came with, once the page has written the later one.
test("a reload that opens the address before the page's last comes back to where the page was left", async () => {
  const generated = execFileSync(generator, ["300", "2"]);
  const bytes = generated.subarray(0, generated.lastIndexOf("e\nn\n") + 2);
  const page = await watchedPage();
  await page.addInitScript(() => {
    const entries = performance.getEntriesByType.bind(performance);
    performance.getEntriesByType = (type) => (type === "navigation" ? [{ type: "reload" }] : entries(type));
  });
  const link = linkOf(bytes);
  await page.goto(link);
  await page.waitForFunction(() => document.body.dataset.cycle === "300" && document.body.dataset.state === "waiting");
  await page.click("#previous");
  await page.waitForFunction(() => document.getElementById("cycle-shown").textContent === "299 of 300" &&
    document.body.dataset.state === "waiting" && location.hash.includes("&c=299"));
  await page.goto("about:blank");
  await page.goto(link);
  await page.waitForFunction(() => document.getElementById("cycle-shown").textContent === "299 of 300" &&
    document.body.dataset.state === "waiting");
  assert.match(await page.evaluate(() => location.hash), /&c=299/);
  assert.equal(await sessionOf(page), bytes.toString("latin1"));
  page.checkErrors();
  await page.close();
});

test("the page says what the program waits for, and the diagram explains itself", async () => {
  const page = await watchedPage({ viewport: { width: 375, height: 667 } });
  await page.goto(base);
  await page.waitForSelector("body[data-state=waiting]");
  await drawn(page);
  assert.match(await page.textContent("#diagram"), /^The diagram begins with the first cycle/);
  assert.match(await page.textContent("#waiting-for"), /a selection at the panel/);
  await page.focus("#transcript");
  await page.keyboard.type("u");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.getElementById("waiting-for").textContent.includes("up button's number, 0 to 5"));
  await page.keyboard.type("2");
  await page.keyboard.press("Enter");
  await page.keyboard.type("e");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.getElementById("waiting-for").textContent.includes("the answer to"));
  await page.keyboard.type("y");
  await page.keyboard.press("Enter");
  await page.waitForSelector("body[data-state=waiting]");
  await page.waitForFunction(() => document.querySelector("#diagram svg") !== null);
  // While the run goes on, the summary and the diagram's legend speak of now.
  assert.match(await page.textContent("#summary"), /pending now:/);
  assert.match(await page.textContent("#diagram"), /up request, pending now/);
  // What the cycle changed: the door began to close, and up 2 was pressed.
  assert.equal(await page.textContent("#changes"), "Since the cycle before: door OPEN \u2192 HALF.");
  assert.equal(await page.getAttribute("#up-2", "class"), "lit changed");
  assert.equal((await page.getAttribute("#up-3", "class")) ?? "", "");
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#download-diagram")]);
  const saved = (await readFile(await download.path())).toString();
  assert.match(saved, /^<\?xml[^]*<\/svg>\n$/);
  assert.match(saved, /Elevator run: 1 cycle</);
  // On a phone every button is at least 44 pixels tall.
  const lowest = await page.evaluate(() => Math.min(...[...document.querySelectorAll("button")]
    .filter((b) => b.offsetParent !== null).map((b) => b.getBoundingClientRect().height)));
  assert.ok(lowest >= 44, `a button is ${lowest} pixels tall`);
  page.checkErrors();
  await page.close();
});
