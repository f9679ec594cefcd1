// The playground's wiring: one state object holds the run, the timer and the trace
// tool's reader; the controls change it through the pipe, and the view shows it.

import { fingerprint } from "./fingerprint.js";
import { linkOf, readLink } from "./link.js";
import * as pipe from "./pipe.js";
import { buildBuilding, buildWhy, render, renderState } from "./view.js";

const $ = (id) => document.getElementById(id);

const state = {
  run: null,         // the program's run, as the pipe keeps it
  timer: 0,          // "run": the interval that answers each question
  reader: null,      // the trace tool's code (trace.js)
  texts: null,       // the program's texts, from the reader
  shown: null,       // the last status the building showed
  followed: null,    // the run the reader follows and the transcript shows
  shownBytes: 0,     // how much of its output they have been given
  drawFrame: 0,      // the animation frame the diagram waits for
  drawnEnded: false, // whether the diagram was last drawn for a run that had ended
  drawing: "",       // the diagram as drawn last
  passengers: null,  // the crowd's run, while passengers are at the panel
  addressTimer: 0,   // a long session's address waits for it
  writtenAt: -Infinity,  // when the address was last written
  frame: 0,          // the animation frame a render waits for
  addressKept: false,  // a link that was not read stays in the address
  written: "",       // the address as the page last wrote it
  writtenFor: "",    // the session length and end the address was written for
  branch: null,      // after a step back: the session stepped back from, and its cycles
};

// The cycles the run has completed.
const completed = () => (state.run ? state.run.questions : 0);

// Where cycle k of the branch ends in its session: after the answer that begins cycle
// k + 1 and the line feeds after it, which the next panel skips.
function endOfCycle(branch, k) {
  if (k === 0) return 0;
  let end = branch.answered[k - 1];
  while (end < branch.session.length && branch.session[end] === 10) ++end;
  return end;
}

// Goes to the end of cycle k of the branch: its session replayed up to the answer that
// begins cycle k + 1, where the program waits for the panel.
function goTo(k) {
  const branch = state.branch ?? { session: state.run.session.slice(), answered: state.run.answered.slice() };
  const cycle = Math.max(0, Math.min(k, branch.answered.length));
  stopRunning();
  start();
  state.branch = branch;
  type(branch.session.slice(0, endOfCycle(branch, cycle)));
}

function note(text) {
  $("link-note").hidden = !text;
  $("link-note").textContent = text;
}

const writtenAtOnce = 1 << 16;

// The address follows the run: every byte the program was given, and whether the input
// was ended on purpose; never over a link that was not read, nor past what a link holds.
function keepSessionInAddress(now = false) {
  const r = state.run;
  if (!r || state.addressKept) return;
  // Writing a long address costs in proportion to its length: past a length, it is
  // written at most twice a second; a page left in between keeps its latest link for a
  // reload (keepLatestLink).
  const version = `${r.session.length}${r.inputEnded ? "&end" : ""}`;
  if (version === state.writtenFor) return;  // nothing new was read
  if (!now && r.session.length > writtenAtOnce && performance.now() - state.writtenAt < 500) {
    state.addressTimer ||= setTimeout(() => {
      state.addressTimer = 0;
      keepSessionInAddress(true);
    }, 500);
    return;
  }
  clearTimeout(state.addressTimer);
  state.addressTimer = 0;
  state.writtenAt = performance.now();
  state.writtenFor = version;
  const link = linkOf(r.session, r.inputEnded, fingerprint);
  if (link === null) {
    note("The run is too long for a link: the address keeps its start. Download the session to keep it all.");
    return;
  }
  if (link === state.written) return;
  state.written = link;
  history.replaceState(null, "", link);
}

// Shows the state: at once when asked to, and in the next frame otherwise.
function changed(now) {
  if (state.run && state.run.ended) stopRunning();
  keepSessionInAddress();
  if (now) {
    cancelAnimationFrame(state.frame);
    state.frame = 0;
    render(state);
  } else if (!state.frame) {
    renderState(state);
    state.frame = requestAnimationFrame(() => {
      state.frame = 0;
      render(state);
    });
  }
}

const type = (keys) => pipe.type(state, keys, changed);
// Keys typed at the transcript start a new branch, as a press does.
const typeAtTheTranscript = (keys) => {
  state.branch = null;
  type(keys);
};

// A building button: at " Continue? " it first answers y, so that its keys reach the
// panel they are meant for.
function press(keys) {
  const r = state.run;
  if (!r || r.ended || pipe.stepping(r)) return;
  state.branch = null;  // a press starts a new branch: the later cycles are dropped
  if (r.waiting && pipe.atQuestion(state)) type(`${state.texts.continue_answer}\n`);
  type(keys);
}

// "stop": answers n at the next " Continue? ", ending the panel first if it is open.
function stop() {
  const r = state.run;
  if (!r || r.ended) return;
  stopRunning();
  const no = "n\n";
  type(pipe.atQuestion(state) ? no : `${state.texts.end_selection}\n${no}`);
}
const start = () => {
  state.passengers = null;
  state.writtenFor = "";
  state.shown = null;
  return pipe.start(state, changed);
};

function nextCycle() {
  const r = state.run;
  if (!r || r.ended) return;
  const b = state.branch;
  if (pipe.stepping(r)) {
    pipe.release(state, changed);
  } else if (b && completed() < b.answered.length) {
    // The branch's next cycle, from where the run stands.
    type(b.session.slice(endOfCycle(b, completed()), endOfCycle(b, completed() + 1)));
  } else {
    state.branch = null;
    // At " Continue? ", as after a link that ends there, the answer y comes first.
    const yes = `${state.texts.continue_answer}\n`;
    type(`${r.waiting && pipe.atQuestion(state) ? yes : ""}${state.texts.end_selection}\n${yes}`);
  }
}

function previousCycle() {
  if (state.run && completed() > 0) goTo(completed() - 1);
}
function stopRunning() {
  clearInterval(state.timer);
  state.timer = 0;
}
function startRunning() {
  stopRunning();
  state.timer = setInterval(() => {
    if (state.run && state.run.waiting && !state.run.ended) nextCycle();
  }, 1000 / Number($("rate").value));
}

// Passengers: elevator-traffic's crowd at the panel, a cycle at the chosen rate. At the
// first panel they type their presses; at each question the end of the cycle says
// whether the run goes on, and the answer comes with the next panel.
const passengerCount = 20;
const passengerRate = 30;

function startPassengers() {
  stopRunning();
  state.branch = null;
  start();
  state.reader._traffic_begin(Number($("profile").value), passengerRate, passengerCount, 1);
  state.passengers = { run: state.run, typedFirst: false };
  state.timer = setInterval(passengerStep, 1000 / Number($("rate").value));
}

function passengerStep() {
  const r = state.run;
  const crowd = state.passengers;
  if (!crowd || crowd.run !== r || r.ended) return stopRunning();
  if (!r.waiting) return;
  const panel = () => state.reader.UTF8ToString(state.reader._traffic_panel());
  if (!pipe.atQuestion(state)) {
    if (!crowd.typedFirst) type(panel());
    crowd.typedFirst = true;
  } else if (state.reader._traffic_end_cycle()) {
    type(`${state.texts.continue_answer}\n${panel()}`);
  } else {
    type("n\n");
  }
}

// Saves the bytes, or the text, as a file of that name.
function download(name, data, type = "text/plain") {
  const link = document.createElement("a");
  const content = typeof data === "string" ? data : new Uint8Array(data);
  link.href = URL.createObjectURL(new Blob([content], { type }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// A link's session at once, as a pipe gives it; then the program waits for more, unless
// the link says the input was ended.
function replay(bytes, ended) {
  start();
  type(bytes);
  if (ended) pipe.endInput(state, changed);
}

// Opens what the address holds: a session to replay, or a plain word on why not.
// A long session's address is written at most twice a second, and a reload takes the
// address as it stood: the page being left keeps its latest link for this tab, and the
// page that comes back to that address takes it.
const keptLink = "elevator-latest-link";

function keepLatestLink() {
  const r = state.run;
  if (!r || state.addressKept) return;
  const latest = linkOf(r.session, r.inputEnded, fingerprint);
  try {
    if (latest !== null && latest !== location.hash) {
      sessionStorage.setItem(keptLink, JSON.stringify({ address: location.hash, latest }));
    }
  } catch {
    // no storage: the address as last written is what comes back
  }
}

function latestLinkFor(address) {
  try {
    const kept = JSON.parse(sessionStorage.getItem(keptLink) ?? "null");
    sessionStorage.removeItem(keptLink);
    return kept && kept.address === address ? kept.latest : address;
  } catch {
    return address;
  }
}

function openAddress() {
  const latest = latestLinkFor(location.hash);
  if (latest !== location.hash) history.replaceState(null, "", latest);
  const link = readLink(location.hash);
  state.addressKept = false;
  note("");
  if (link.kind === "bad") {
    state.addressKept = true;
    note(`This link does not hold a session: ${link.reason}. A new run starts; the address is kept as it was until you start again.`);
    start();
    return;
  }
  if (link.kind === "none") {
    start();
    return;
  }
  state.written = location.hash;
  if (link.fingerprint !== null && link.fingerprint !== fingerprint) {
    note(`This link was made by another build of the program (${link.fingerprint}; this page is ${fingerprint}): it is replayed under this page's rules.`);
  }
  replay(link.bytes, link.ended);
}

function wire() {
  $("next").addEventListener("click", nextCycle);
  $("previous").addEventListener("click", previousCycle);
  $("timeline").addEventListener("change", (event) => goTo(Number(event.target.value)));
  document.addEventListener("keydown", (event) => {
    // Keys typed into the transcript go to the program, and so do those of a control.
    if (event.target.closest?.("#transcript, input, select, textarea")) return;
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.key === "n") nextCycle();
    else if (event.key === "p") previousCycle();
    else if (event.key === " ") (state.timer ? stopRunning : startRunning)();
    else return;
    event.preventDefault();
  });
  $("run").addEventListener("click", startRunning);
  $("passengers").addEventListener("click", startPassengers);
  $("pause").addEventListener("click", stopRunning);
  $("rate").addEventListener("change", () => { if (state.timer) startRunning(); });
  $("end-input").addEventListener("click", () => pipe.endInput(state, changed));
  $("stop").addEventListener("click", stop);
  window.addEventListener("pagehide", keepLatestLink);
  window.addEventListener("hashchange", () => {
    if (location.hash === state.written) return;
    stopRunning();
    openAddress();
  });
  $("restart").addEventListener("click", () => {
    stopRunning();
    state.addressKept = false;
    state.written = "";
    note("");
    history.replaceState(null, "", location.pathname + location.search);
    start();
  });
  $("download-session").addEventListener("click",
    () => download("session.txt", state.run ? state.run.session : []));
  // The diagram as drawn last, made into a file only when it is asked for.
  $("download-diagram").addEventListener("click", (event) => {
    event.preventDefault();
    download("run.svg", state.drawing, "image/svg+xml");
  });
  $("download-run").addEventListener("click",
    () => download("run.txt", state.run ? state.run.output.view() : []));
  $("open-session").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    stopRunning();
    state.shown = null;
    const bytes = Array.from(new Uint8Array(await file.arrayBuffer()));
    pipe.stepThrough(state, bytes, changed);
    // How many cycles the file holds, to say "cycle 12 of 81" while stepping through it.
    const stepped = state.run;
    pipe.cyclesOf(state.texts, bytes).then((cycles) => {
      stepped.fileCycles = cycles;
      if (state.run === stepped) renderState(state);
    });
    event.target.value = "";
  });
  $("transcript").addEventListener("keydown", (event) => {
    // Ctrl-D ends the input, as at a terminal.
    if (event.ctrlKey && event.key === "d") pipe.endInput(state, changed);
    else if (event.ctrlKey || event.metaKey || event.altKey) return;
    else if (event.key === "Enter") typeAtTheTranscript("\n");
    else if ([...event.key].length === 1) typeAtTheTranscript([...new TextEncoder().encode(event.key)]);
    else return;
    event.preventDefault();
  });
}

// The reader first: the program's texts, and with them the building, come from it.
globalThis.createTrace().then((reader) => {
  state.reader = reader;
  state.texts = JSON.parse(reader.UTF8ToString(reader._program_texts()));
  buildBuilding(state.texts, press);
  buildWhy(JSON.parse(reader.UTF8ToString(reader._rule_tables())));
  wire();
  openAddress();
});
