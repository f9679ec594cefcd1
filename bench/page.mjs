// The page's benchmark, in Debian's chromium: the cost of one cycle early in a run and
// late in one, "run" at 10 cycles a second late in a run, and a long link's replay
// against the native program from a pipe; then "prove these rules" on the program's own
// rules against elevator-verify in the same run: its time, the page's memory meanwhile
// and how fast a click is answered while it runs, and the next proof's time. Prints "name value" lines for
// bench/page.
//   node bench/page.mjs SITE ELEVATOR SESSION-GENERATOR ELEVATOR-VERIFY
import { spawnSync, execFileSync } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { launch, serve } from "../web/tests/site.mjs";

const [site, elevator, generator, verify] = process.argv.slice(2);
const say = (text) => process.stderr.write(`bench/page: ${text}...\n`);

// A generated session of that many cycles that leaves the program waiting at its last
// " Continue? ": the final answer is dropped.
function session(cycles, seed = 1) {
  const bytes = execFileSync(generator, [String(cycles), String(seed)], { maxBuffer: 1 << 30 });
  return bytes.subarray(0, bytes.lastIndexOf("e\nn\n") + 2);
}
const link = (base, bytes) => `${base}#s=${bytes.toString("base64url")}`;

// Settled: the program waits and the diagram shows what it wrote.
const settled = (page) => page.waitForSelector("body[data-state=waiting][data-drawn=yes]",
                                               { state: "attached", timeout: 600000 });

// The milliseconds of each of `count` cycles with a press, from the press to the diagram
// drawn.
async function cycleTimes(page, count) {
  return page.evaluate(async (count) => {
    const body = document.body;
    const settledNow = () => new Promise((resolve) => {
      const check = () => {
        if (body.dataset.state === "waiting" && body.dataset.drawn === "yes") {
          observer.disconnect();
          resolve();
        }
      };
      const observer = new MutationObserver(check);
      observer.observe(body, { attributes: true });
      check();
    });
    const times = [];
    for (let i = 0; i < count; ++i) {
      const start = performance.now();
      document.getElementById(`floor-${i % 7}`).click();
      await settledNow();
      document.getElementById("next").click();
      await new Promise((resolve) => setTimeout(resolve, 0));
      await settledNow();
      times.push(performance.now() - start);
    }
    return times;
  }, count);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The cycles "run" at 10 a second completes in `seconds`.
async function runRate(page, seconds) {
  await page.selectOption("#rate", "10");
  const before = Number(await page.getAttribute("body", "data-cycle"));
  await page.click("#run");
  await page.waitForTimeout(seconds * 1000);
  await page.click("#pause");
  return (Number(await page.getAttribute("body", "data-cycle")) - before) / seconds;
}

// The memory of the browser's largest renderer, the page's tab with its workers, in
// bytes: its private footprint as Chrome counts a tab's memory (its own pages, resident
// or swapped: RssAnon + VmSwap), and its resident set with the shared libraries and files.
function rendererMemory() {
  let largest = { own: 0, resident: 0 };
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, "latin1").includes("--type=renderer")) continue;
      const status = readFileSync(`/proc/${pid}/status`, "latin1");
      const kib = (field) => Number(new RegExp(`${field}:\\s+(\\d+) kB`).exec(status)?.[1] ?? 0) * 1024;
      const own = kib("RssAnon") + kib("VmSwap");
      if (own > largest.own) largest = { own, resident: kib("VmRSS") };
    } catch {
      // the process ended meanwhile
    }
  }
  return largest;
}

// The proof of the program's own rules: natively with one job and with every core, then
// in the page with the workers it starts, in a browser of its own, its memory sampled every 100 ms and a press
// clicked every second, from the click to the lit button.
async function proofFigures() {
  const natively = (args) => {
    const started = performance.now();
    const ran = spawnSync(verify, ["--json", ...args], { stdio: ["ignore", "pipe", "pipe"], maxBuffer: 1 << 26 });
    if (ran.status !== 0) throw new Error(`elevator-verify ended with ${ran.status ?? ran.signal}`);
    return { ms: performance.now() - started, json: ran.stdout.toString() };
  };
  say("the proof natively, with one job");
  const one = natively(["--jobs=1"]);
  say("the proof natively, with every core");
  const every = natively([]);
  say("the proof in the page");
  // A browser of its own, so that the tab's memory is the proof's page alone.
  const own = await launch();
  const page = await own.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(served.base);
  await settled(page);
  let peak = rendererMemory();
  const sampler = setInterval(() => {
    const now = rendererMemory();
    peak = { own: Math.max(peak.own, now.own), resident: Math.max(peak.resident, now.resident) };
  }, 100);
  const clicks = [];
  const started = performance.now();
  await page.click("#prove");
  // The proof's end is seen as it comes, not after the second between two clicks.
  let endedAt = 0;
  const ended = page.waitForSelector("#proof[data-state=done]", { timeout: 600000 })
    .then(() => { endedAt = performance.now(); });
  for (let floor = 0; endedAt === 0; floor = (floor + 1) % 7) {
    const before = performance.now();
    await page.click(`#floor-${floor}`);
    await page.waitForFunction((id) => document.getElementById(id).classList.contains("lit"), `floor-${floor}`,
                               { polling: "raf" });
    if (endedAt === 0) clicks.push(performance.now() - before);
    await page.click("#next");
    await Promise.race([ended, page.waitForTimeout(1000)]);
  }
  await ended;
  const pageMs = endedAt - started;
  clearInterval(sampler);
  const json = await page.getAttribute("#proof", "data-json");
  // The next proof, as the next change of the rules starts one: the explorer's code is
  // compiled once for the page, and its workers have made it fast.
  const again = performance.now();
  await page.click("#prove");
  await page.waitForSelector("#proof[data-state=done]", { timeout: 600000 });
  const againMs = performance.now() - again;
  if (await page.getAttribute("#proof", "data-json") !== json) throw new Error("the page's next proof differs");
  await own.close();
  if (json !== one.json) throw new Error("the page's proof is not elevator-verify's");
  const gzip = readdirSync(site).reduce((sum, name) =>
    sum + execFileSync("gzip", ["-9c", `${site}/${name}`]).length, 0);
  return {
    proof_native_one_job_ms: one.ms, proof_native_every_core_ms: every.ms, proof_page_ms: pageMs,
    proof_page_again_ms: againMs,
    proof_page_memory_mib: peak.own / (1 << 20), proof_page_resident_mib: peak.resident / (1 << 20),
    proof_click_worst_ms: Math.max(...clicks),
    proof_click_median_ms: median(clicks), page_gzip_kb: gzip / 1024,
  };
}

const served = await serve(site);
const browser = await launch();
const results = {};
try {
  // The two runs side by side, measured in turns, so that the machine's ups and downs
  // fall on both alike.
  const pages = {};
  for (const cycles of [100, 20000]) {
    say(`a run of ${cycles} cycles`);
    pages[cycles] = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await pages[cycles].goto(link(served.base, session(cycles)));
    await settled(pages[cycles]);
  }
  say("one cycle with a press, in turns, 8 rounds of 8");
  const times = { 100: [], 20000: [] };
  for (let round = 0; round < 8; ++round) {
    for (const cycles of [100, 20000]) {
      await pages[cycles].bringToFront();
      times[cycles].push(...await cycleTimes(pages[cycles], 8));
    }
  }
  for (const cycles of [100, 20000]) {
    results[`cycle_ms_at_${cycles}`] = median(times[cycles]);
    say(`"run" at 10 a second at cycle ${cycles}`);
    await pages[cycles].bringToFront();
    results[`run_rate_at_${cycles}`] = await runRate(pages[cycles], 10);
    await pages[cycles].close();
  }
  say("a link of 10,000 cycles, in the page and natively, in turns");
  // Both sides the best of five, taken in turns, so that the machine's ups and downs fall
  // on both. The native program reads the session from a pipe and writes to /dev/null, as
  // the page's program reads from its pipe; the page is loaded first, and the link then
  // pasted into it.
  const long = session(10000, 2);
  const native = [];
  const linked = [];
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  for (let i = 0; i < 5; ++i) {
    const started = performance.now();
    const ran = spawnSync(elevator, [], { input: long, stdio: ["pipe", "ignore", "pipe"] });
    native.push(performance.now() - started);
    // The session ends at a question: the program meets the end of its input there.
    if (ran.status !== 1) throw new Error(`the native program ended with ${ran.status ?? ran.signal}`);
    await page.goto(served.base);
    await settled(page);
    const start = performance.now();
    await page.goto(link(served.base, long));
    await page.waitForFunction(() => document.body.dataset.cycle === "10000" &&
      document.body.dataset.state === "waiting" && document.body.dataset.drawn === "yes", null,
      { timeout: 600000, polling: 10 });
    linked.push(performance.now() - start);
  }
  await page.close();
  results.native_ms = Math.min(...native);
  results.link_ms = Math.min(...linked);
  say(`natively ${native.map(Math.round).join(", ")} ms; in the page ${linked.map(Math.round).join(", ")} ms`);
  Object.assign(results, await proofFigures());
} finally {
  await browser.close();
  served.close();
}
for (const [name, value] of Object.entries(results)) console.log(`${name} ${Math.round(value * 10) / 10}`);
