// The playground's wiring: one state object holds the run, the timer and the trace
// tool's reader; the controls change it through the pipe, the reader follows it
// (reading.js), and the view shows it.

import { fingerprint } from "./fingerprint.js";
import { addressKey, linkOf, readLink } from "./link.js";
import * as pipe from "./pipe.js";
import * as reading from "./reading.js";
import { rulesInForce } from "./rules_in_force.js";
import { rulesPage } from "./rules_page.js";
import { buildBuilding, drawingShown, render, renderState } from "./view.js";
import { $ } from "./dom.js";


const state = {
  run: null,         // the program's run, as the pipe keeps it
  timer: 0,          // "run" or the passengers: the interval that answers each question
  reader: null,      // the trace tool's code (trace.js)
  texts: null,       // the program's texts, from the reader
  runRead: null,     // the run the reader follows (reading.js)
  fed: 0,            // how much of its output the reader has been given
  status: null,      // what the last status report the reader read shows
  passengers: null,  // the crowd's run and arguments, while passengers are at the panel
  addressTimer: 0,   // a long session's address waits for it
  writtenAt: -Infinity,  // when the address was last written
  frame: 0,          // the animation frame a render waits for
  addressKept: false,  // a link that was not read stays in the address
  written: "",       // the address as the page last wrote it
  held: [],          // the keys of the last addresses the page held, the latest last
  writtenFor: "",    // the session, its end and the cycle the address was written for
  holdAddress: false,  // a link being replayed: its address stays until the replay is through
  inForce: rulesInForce(),  // the rules in force, their rows and their verdict
  programBounds: null,  // the program's own proven bounds
  comparing: null,   // the run shown before the rules changed, until the new one is there
  proof: {},         // the proof that runs or ran last (proof.js)
  requirements: null,  // the text of the requirements the link carries (requirements.js)
  exercise: null,    // the exercise they set, when they open with a heading (exercises.js)
};

// The cycles the run has completed.
const completed = () => (state.run ? state.run.questions : 0);

// Goes to the end of cycle k of the session and the bytes ahead of it (a file stepped
// through, or the cycles stepped back from): all of them replayed from the start and held
// there (a file at its question, a branch at the panel after it), the rest still ahead.
function goTo(k) {
  const r = state.run;
  const whole = pipe.wholeSession(r);
  const ahead = r.ahead === "file" ? "file" : "branch";
  const cycles = Math.max(r.cyclesAhead ?? 0, completed());
  stopRunning();
  // The address stays as it is until the replay stands at the cycle.
  state.holdAddress = true;
  stepAhead(whole, { ahead, holdFrom: Math.max(0, Math.min(k, cycles)), cycles });
}

// A new run with the bytes ahead, which the passengers do not type.
function stepAhead(bytes, options) {
  leavePassengers();
  return pipe.stepThrough(state, bytes, changed, options);
}

// A new run begins without the passengers, and without what was said of them.
function leavePassengers() {
  state.passengers = null;
  state.writtenFor = "";
  passengersNote("");
}

function note(text) {
  $("link-note").hidden = !text;
  $("link-note").textContent = text;
}

const writtenAtOnce = 1 << 16;

// What a link of the run holds: every byte read, and the bytes still ahead with the cycle
// the page stands at in them; and a version that changes when any of it does, cheap to
// ask at every write: the session itself is put together only when it is to be written.
function whereTheRunStands(r) {
  // Bytes ahead: those still to be stepped through, or those a run that failed never read.
  const ahead = r.ended ? pipe.beyondEnd(r) > 0 : pipe.stepping(r);
  const length = r.session.length + (ahead ? r.pending.length - r.pendingAt : 0);
  // On its way to the cycle it is held at, the run stands there already for a link.
  const at = ahead && !r.ended ? { cycle: Math.max(completed(), r.holdFrom), file: r.ahead === "file" } : null;
  const version = `${length}${r.inputEnded ? "&end" : ""}${at ? `@${at.cycle}${at.file}` : ""}r${state.inForce.version}x${state.exercise?.id ?? ""}q${state.requirements?.length ?? ""}`;
  return { session: () => (ahead ? pipe.wholeSession(r) : r.session), at, version };
}

// The address of the run: its link, or the page's own address while nothing has been
// read and nothing chosen, which a reload opens as a new run.
function addressOf(session, ended, at) {
  const rules = pipe.rulesOf(state);
  // The page's own exercise is named; other requirements are carried whole.
  const exercise = state.exercise?.id ?? null;
  const requirements = exercise ? null : state.requirements;
  if (session.length === 0 && !ended && !at && !rules && !exercise && requirements === null) return location.pathname + location.search;
  return linkOf(session, ended, fingerprint, at, rules, exercise, requirements);
}

// The address follows the run: every byte the program was given, and whether the input
// was ended on purpose; never over a link that was not read, nor past what a link holds.
function keepSessionInAddress(now = false) {
  const r = state.run;
  if (!r || state.addressKept) return;
  // Writing a long address costs in proportion to its length: past a length, it is
  // written at most twice a second; a page left in between keeps its latest link for a
  // reload (keepLatestLink).
  // A link being replayed keeps its address until the replay has written it again; a
  // run that waits for its first byte has read all a link held, none at all perhaps, and
  // from then on whatever changes (the rules in force too) reaches the address.
  if (state.holdAddress) {
    const stillOnItsWay = pipe.replaying(r) || (pipe.stepping(r) && !r.waiting && !r.ended);
    if (stillOnItsWay || (r.session.length === 0 && !r.ended && !r.waiting)) return;
    state.holdAddress = false;
  }
  const { session, at, version } = whereTheRunStands(r);
  if (version === state.writtenFor) return;  // nothing new was read
  // The rules carried make the address long too.
  const long = r.session.length + (pipe.rulesOf(state)?.length ?? 0) > writtenAtOnce;
  if (!now && long && performance.now() - state.writtenAt < 500) {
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
  const link = addressOf(session(), r.inputEnded, at);
  if (link === null) {
    note("The run is too long for a link: the address keeps its start. Download the session to keep it all.");
    return;
  }
  if (link === state.written) return;
  state.written = link;
  writeAddress(link);
}

// The browser may be told of an address a moment after it is written: a reload just
// then comes back to the one before, so the page remembers the last few it held.
function writeAddress(address) {
  history.replaceState(null, "", address);
  state.held = [...state.held.slice(-3), addressKey(location.hash)];
}

// The reader follows the run, and the view shows both, and how the exercise stands.
function show() {
  reading.follow(state);
  render(state);
  rules.showExercise();
}

// Shows the state: at once when asked to, and in the next frame otherwise.
function changed(now) {
  if (state.run && state.run.ended) stopRunning();
  rules.compareWithShown();
  keepSessionInAddress();
  if (now) {
    cancelAnimationFrame(state.frame);
    state.frame = 0;
    show();
  } else if (!state.frame) {
    renderState(state);
    state.frame = requestAnimationFrame(() => {
      state.frame = 0;
      show();
    });
  }
}

const type = (keys) => pipe.type(state, keys, changed);
// Keys typed at the transcript start a new branch, as a press does; while a file is
// stepped through, its bytes come first and the keys are not taken.
const typeAtTheTranscript = (keys) => {
  const r = state.run;
  if (!r || r.ahead === "file") return;
  pipe.dropAhead(r);
  passengersStopped("keys of yours went to the program");
  type(keys);
};

// A building button: at " Continue? " it first answers y, so that its keys reach the
// panel they are meant for.
function press(keys) {
  const r = state.run;
  if (!r || r.ended || (pipe.stepping(r) && r.ahead === "file")) return;
  pipe.dropAhead(r);  // a press starts a new branch: the later cycles are dropped
  passengersStopped("a press of yours took the panel");
  if (r.waiting && pipe.atQuestion(state)) type(`${state.texts.continue_answer}\n`);
  type(keys);
}

// "stop": answers n at the next " Continue? ", ending the panel first if it is open.
function stop() {
  const r = state.run;
  if (!r || r.ended) return;
  stopRunning();
  passengersStopped("stop ends the run");
  const no = `${state.texts.stop_answer}\n`;
  type(pipe.atQuestion(state) ? no : `${state.texts.end_selection}\n${no}`);
}
const start = () => {
  leavePassengers();
  return pipe.start(state, changed);
};

function nextCycle() {
  const r = state.run;
  if (!r || r.ended) return;
  if (passengersPlay()) {
    passengerStep();
  } else if (pipe.stepping(r)) {
    pipe.release(state, changed);  // the next cycle of the bytes ahead
  } else {
    // At " Continue? ", as after a link that ends there, the answer y comes first.
    const yes = `${state.texts.continue_answer}\n`;
    type(`${r.waiting && pipe.atQuestion(state) ? yes : ""}${state.texts.end_selection}\n${yes}`);
  }
}

function previousCycle() {
  if (state.run && completed() > 0) goToCycle(completed() - 1);
}

// The timeline, previous and next move within the cycles known: with the passengers, the
// crowd plays them again.
function goToCycle(k) {
  if (passengersPlay()) passengersTo(k);
  else goTo(k);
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

// Passengers: elevator-traffic's crowd at the panel, a cycle at a time. At the first
// panel they type their presses; at each question the end of the cycle says whether the
// run goes on, and the answer comes with the next panel. "next cycle", "run" at any rate
// and going back keep them at the panel; a press or keys of the user's own stop them,
// and the page says so.
const passengerArguments = (profile) => ({ profile, rate: 30, count: 20, seed: 1 });

function beginPassengers(args) {
  const r = start();
  reading.beginPassengers(state.reader, args);
  state.passengers = { run: r, args, typedFirst: false };
  passengersNote("");
  return r;
}

function startPassengers() {
  stopRunning();
  beginPassengers(passengerArguments(Number($("profile").value)));
  startRunning();
}

// True while the passengers are at this run's panel.
const passengersPlay = () => !!state.passengers && state.passengers.run === state.run;

function passengerStep() {
  const r = state.run;
  const crowd = state.passengers;
  if (!passengersPlay() || r.ended || !r.waiting) return;
  if (!pipe.atQuestion(state)) {
    if (!crowd.typedFirst) type(reading.passengersPanel(state));
    crowd.typedFirst = true;
  } else if (reading.passengersEndCycle(state)) {
    type(`${state.texts.continue_answer}\n${reading.passengersPanel(state)}`);
  } else {
    type(`${state.texts.stop_answer}\n`);
    passengersNote("The passengers have all alighted: they ended the run.");
  }
}

// Back to cycle k with the passengers: the same crowd anew, played through to there. The
// same arguments type the same bytes, so these are the very cycles seen before.
function passengersTo(k) {
  stopRunning();
  const r = beginPassengers(state.passengers.args);
  const arrived = () => (k === 0 ? r.read === 0 : completed() >= k && pipe.atQuestion(state));
  const tick = () => {
    if (state.run !== r || r.ended || !passengersPlay()) return;
    if (r.waiting && arrived()) return;
    if (r.waiting) passengerStep();
    setTimeout(tick, 0);
  };
  tick();
}

// Where the user takes the panel from the passengers.
function passengersStopped(why) {
  if (!passengersPlay()) return;
  state.passengers = null;
  passengersNote(`The passengers stopped: ${why}. Click "passengers" to start them again.`);
}

function passengersNote(text) {
  $("passengers-note").hidden = !text;
  $("passengers-note").textContent = text;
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
// the link says the input was ended. A link that stood at a cycle of its session comes
// back there, the rest ahead. The address stays as it came until the replay is through.
function replay(bytes, ended, at) {
  state.holdAddress = true;
  if (at) {
    stepAhead(bytes, { ahead: at.file ? "file" : "branch", holdFrom: at.cycle });
    return;
  }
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
  if (!r || state.addressKept) {
    rules.keepForReload(location.hash);
    return;
  }
  const { session, at } = whereTheRunStands(r);
  const latest = addressOf(session(), r.inputEnded, at);
  rules.keepForReload(latest !== null && latest.startsWith("#") ? latest : location.hash);
  try {
    if (latest !== null) {
      sessionStorage.setItem(keptLink, JSON.stringify({ address: addressKey(location.hash), held: state.held, latest }));
    }
  } catch {
    // no storage: the address as last written is what comes back
  }
}

// The latest link the page left kept for this tab, when this page comes back to its
// address: the one it was left at, or on a reload one it held just before; else null.
function latestLinkFor(address) {
  try {
    const kept = JSON.parse(sessionStorage.getItem(keptLink) ?? "null");
    sessionStorage.removeItem(keptLink);
    if (!kept) return null;
    const key = addressKey(address);
    const reloaded = performance.getEntriesByType("navigation")[0]?.type === "reload";
    return kept.address === key || (reloaded && kept.held.includes(key)) ? kept.latest : null;
  } catch {
    return null;
  }
}

function openAddress() {
  const opened = location.hash;
  const latest = latestLinkFor(opened);
  state.held = [addressKey(opened)];
  if (latest !== null) writeAddress(latest);
  const link = readLink(location.hash);
  state.addressKept = false;
  note("");
  rules.requirementsOfLink(link.requirements, link.exercise);
  if (link.kind === "bad") {
    rules.useRules("", "rules", false);
    state.addressKept = true;
    note(`This link does not hold a session: ${link.reason}. A new run starts; the address is kept as it was until you start again.`);
    if (link.rules?.reason) rules.rulesNote(`This link's rules cannot be read: ${link.rules.reason}. The program's own rules run.`);
    start();
    return;
  }
  if (link.kind === "none") {
    rules.useRules("", "rules", false);
    start();
    return;
  }
  state.written = location.hash;
  const rulesRefused = rules.useLinkRules(link.rules);
  if (rulesRefused) {
    state.addressKept = true;
    rules.rulesNote(`${rulesRefused} The program's own rules run; the address is kept as it was until you start again.`);
  }
  if (link.fingerprint !== null && link.fingerprint !== fingerprint) {
    note(`This link was made by another build of the program (${link.fingerprint}; this page is ${fingerprint}): it is replayed under this page's rules.`);
  }
  replay(link.bytes, link.ended, link.at);
}

function wire() {
  $("next").addEventListener("click", nextCycle);
  $("previous").addEventListener("click", previousCycle);
  $("timeline").addEventListener("change", (event) => goToCycle(Number(event.target.value)));
  document.addEventListener("keydown", (event) => {
    // Keys typed into the transcript go to the program, and those of a control or of the
    // rules' editor to it; a space on a button presses that button, never "run".
    if (event.target.closest?.("#transcript, input, select, textarea, #rules-editor")) return;
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.key === "n") nextCycle();
    else if (event.key === "p") previousCycle();
    else if (event.key === " " && !event.target.closest?.("button, summary, a")) (state.timer ? stopRunning : startRunning)();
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
    rules.proveOnOpen();
  });
  $("restart").addEventListener("click", () => {
    stopRunning();
    rules.rulesNote("");
    rules.forgetComparison();
    state.addressKept = false;
    state.holdAddress = false;
    state.written = "";
    note("");
    $("opened-note").hidden = true;
    writeAddress(location.pathname + location.search);
    start();
  });
  $("download-session").addEventListener("click",
    () => download("session.txt", state.run ? state.run.session : []));
  // The diagram as drawn last, made into a file only when it is asked for.
  $("download-diagram").addEventListener("click", (event) => {
    event.preventDefault();
    download("run.svg", drawingShown(), "image/svg+xml");
  });
  $("download-run").addEventListener("click",
    () => download("run.txt", state.run ? state.run.output.view() : []));
  $("open-session").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    stopRunning();
    const bytes = Array.from(new Uint8Array(await file.arrayBuffer()));
    // Stepped through, it says "cycle 12 of 81" once its cycles are counted.
    stepAhead(bytes, { ahead: "file", holdFrom: 1 });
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

// The rules in force, their proof and the exercises, driving the run as the controls do.
const rules = rulesPage(state, {
  start, type, endInput: () => pipe.endInput(state, changed), goToCycle, stepAhead, stopRunning,
  renderState, download, keepSessionInAddress, passengersPlay, completed,
});

// The reader first: the program's texts, and with them the building, come from it.
globalThis.createTrace().then((reader) => {
  state.reader = reader;
  state.texts = reading.programTexts(reader);
  state.programBounds = reading.programBounds(reader);
  state.inForce.attach(reader);
  buildBuilding(state.texts, press);
  rules.showRules();
  wire();
  rules.wireRules();
  openAddress();
  rules.restoreAfterReload();
  rules.proveOnOpen();
});
