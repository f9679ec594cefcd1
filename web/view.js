// What the page shows, drawn from the state alone: render(state) makes the page show the
// run as it stands. The building, the diagram and the summary are what the trace tool's
// reader made of what the program wrote, as the page follows the run (reading.js); the
// view renders and only renders.

import { largestOutput, replaying, textOf } from "./pipe.js";
import * as reading from "./reading.js";
import { $ } from "./dom.js";


// What the view keeps of its own: how much of which run's output the transcript shows,
// and the diagram's frame and what it drew last.
const shown = {
  run: null,
  bytes: 0,
  drawFrame: 0,
  drawnEnded: false,
  drawing: "",
};

// The diagram as drawn last, for its download.
export const drawingShown = () => shown.drawing;

// The kinds of button and their floors: "floor", "up" and "down", from the program.
const kind = (texts, name) => texts.buttons.find((k) => k.name === name);
const floorsOf = (k) => Array.from({ length: k.last - k.first + 1 }, (_, i) => k.first + i);

// The building: at each floor its landing buttons and the shaft, and the cabin's floor
// buttons beneath; a button types what the control panel reads for it.
export function buildBuilding(texts, press) {
  const button = (k, floor, label, title) => {
    const b = document.createElement("button");
    b.type = "button";
    b.id = `${k.name}-${floor}`;
    b.textContent = label;
    b.setAttribute("aria-label", title);
    b.addEventListener("click", () => press(`${k.selection}\n${floor}\n`));
    return b;
  };
  const cabinButtons = kind(texts, "floor");
  const landing = [[kind(texts, "up"), "\u25b2"], [kind(texts, "down"), "\u25bc"]];
  const building = $("building");
  for (const floor of floorsOf(cabinButtons).reverse()) {
    const storey = document.createElement("div");
    storey.className = "storey";
    const number = document.createElement("span");
    number.className = "number";
    number.textContent = floor;
    storey.append(number);
    for (const [k, arrow] of landing) {
      storey.append(floor >= k.first && floor <= k.last
        ? button(k, floor, arrow, `${k.name} button at floor ${floor}`)
        : document.createElement("span"));
    }
    const shaft = document.createElement("div");
    shaft.className = "shaft";
    const cabin = document.createElement("div");
    cabin.className = "cabin";
    cabin.id = `cabin-${floor}`;
    cabin.hidden = true;
    cabin.innerHTML = '<span class="leaf"></span><span class="motor"></span><span class="leaf"></span>';
    const words = document.createElement("span");
    words.className = "words";
    words.id = `words-${floor}`;
    // The passengers waiting at the landing, and those riding when the cabin is here.
    const crowd = document.createElement("span");
    crowd.className = "crowd";
    crowd.id = `crowd-${floor}`;
    const riders = document.createElement("span");
    riders.className = "riders";
    riders.id = `riders-${floor}`;
    cabin.append(riders);
    shaft.append(cabin, words, crowd);
    storey.append(shaft);
    building.append(storey);
  }
  const panel = $("cabin-panel");
  for (const floor of floorsOf(cabinButtons)) {
    panel.append(button(cabinButtons, floor, String(floor), `floor button ${floor} in the cabin`));
  }
}

// The controller's rules in force in their order, a row each: its name, what it does, and
// the conditions on its path; the rows that follow one another in one of the five tables
// stand under its name, the others under a name of their own.
export function buildWhy(tables) {
  const why = $("why");
  why.replaceChildren();
  let table = null;
  let shownTable = -1;
  for (const rule of tables.rules) {
    if (!table || rule.table !== shownTable) {
      shownTable = rule.table;
      table = document.createElement("table");
      table.className = "rules";
      const caption = document.createElement("caption");
      caption.textContent = tables.tables[rule.table] ?? "in none of the five tables";
      table.append(caption);
      why.append(table);
    }
    const row = table.insertRow();
    row.id = `rule-${rule.rule}`;
    const name = row.insertCell();
    name.className = "name";
    name.textContent = rule.rule;
    const sentence = document.createElement("span");
    sentence.className = "sentence";
    sentence.textContent = rule.sentence;
    name.append(sentence);
    const conditions = row.insertCell();
    conditions.className = "conditions";
    const changed = [...(rule.sets ?? []).map((f) => `set ${f}`), ...(rule.clears ?? []).map((f) => `clear ${f}`)];
    const then = changed.length ? `; then ${changed.join(", ")}` : "";
    const path = (rule.path.length ? rule.path.join(", ") : "always") + then;
    conditions.textContent = path;
    row.dataset.then = then;
    row.dataset.path = path;
  }
}

// The flags of the rules as a step found and left them: "express set, now clear".
function flagsOfStep(step) {
  const on = (value) => (value ? "set" : "clear");
  const flags = (step.flags ?? []).map((f) =>
    f.before === f.after ? `${f.flag} ${on(f.after)}` : `${f.flag} ${on(f.before)}, now ${on(f.after)}`);
  return flags.length ? ` Flags: ${flags.join("; ")}.` : "";
}

// The last controller step: its rule highlighted with its conditions as they held, and
// the rows above it in its table marked with the first condition that failed.
function showWhy(state) {
  const step = reading.lastStep(state);
  const why = $("why");
  for (const row of why.querySelectorAll("tr")) {
    row.classList.remove("fired", "passed-over");
    row.querySelector(".conditions").textContent = row.dataset.path;
  }
  why.dataset.rule = step?.rule ?? "";
  if (!step) {
    $("why-step").textContent = "No controller step yet: the first runs when the panel ends.";
    return;
  }
  const passedOver = () => {
    for (const above of step.above) {
      const row = $(`rule-${above.rule}`);
      if (!row) continue;
      row.classList.add("passed-over");
      row.querySelector(".conditions").textContent = `\u2717 ${above.failed}`;
    }
  };
  if (step.rule === null) {
    // The step that ended the run: no row holds; the rows nearest to holding are marked.
    passedOver();
    const nearest = step.above.map((above) => above.rule).join(", ");
    $("why-step").textContent = `Cycle ${step.cycle}: no row holds, and the run ends there. The terms that held: ${step.held.join("; ")}. Nearest to holding: ${nearest}.${flagsOfStep(step)}`;
    return;
  }
  const fired = $(`rule-${step.rule}`);
  if (!fired) return;  // a run read by rules no longer shown
  fired.classList.add("fired");
  fired.querySelector(".conditions").textContent = step.held.map((c) => `\u2713 ${c}`).join("; ") + fired.dataset.then;
  passedOver();
  const sentence = fired.querySelector(".sentence").textContent;
  $("why-step").textContent = `Cycle ${step.cycle}: ${step.rule}${sentence ? `, ${sentence}` : ""}.${flagsOfStep(step)}`;
}

// What the page is doing, for the page and its tests: loading, running, waiting for the
// page's next byte, or ended.
function phase(state) {
  const r = state.run;
  if (!r || !state.reader) return "loading";
  if (r.ended) return "ended";
  return r.waiting ? "waiting" : "running";
}

// What the program waits for, from the prompt it wrote last.
function waitingFor(state) {
  const r = state.run;
  if (!r || r.ended || !r.waiting) return "";
  const text = textOf(r.output.view(r.output.length - 64));
  if (text.endsWith(state.texts.continue_prompt)) {
    return `The program waits for the answer to \u201c${state.texts.continue_prompt}\u201d: ${state.texts.continue_answer} goes on, anything else ends the run.`;
  }
  if (text.endsWith(state.texts.selection_prompt)) {
    const selections = state.texts.buttons.map((k) => k.selection).join(", ");
    return `The program waits for a selection at the panel: ${selections}, or ${state.texts.end_selection} to end the panel.`;
  }
  const kind = state.texts.buttons.find((k) => text.endsWith(k.prompt));
  return kind ? `The program waits for a ${kind.name} button's number, ${kind.first} to ${kind.last}.` : "";
}

// The state and the controls that follow it; cheap enough to show at once.
export function renderState(state) {
  const r = state.run;
  document.body.dataset.state = phase(state);
  $("waiting-for").textContent = state.texts ? waitingFor(state) : "";
  const idle = !r || r.ended || !r.waiting;
  for (const id of ["next", "run"]) $(id).disabled = idle;
  for (const id of ["end-input", "stop", "pause"]) $(id).disabled = !r || r.ended;
  // The cycle the run stands at, "of" those of the bytes ahead while there are some.
  const cycle = r ? r.questions : 0;
  const ahead = !!r && !r.ended && r.pendingAt < r.pending.length;
  const of = ahead ? r.cyclesAhead : undefined;
  document.body.dataset.cycle = String(cycle);
  $("cycle-shown").textContent = of !== undefined ? `${cycle} of ${of}` : String(cycle);
  $("timeline").max = String(Math.max(of ?? 0, cycle));
  $("timeline").value = String(cycle);
  $("previous").disabled = !r || cycle === 0 || (!r.waiting && !r.ended);
  // The building takes no press once the run has ended, nor while a file is stepped
  // through, whose bytes come first.
  const stepping = ahead && r.ahead === "file";
  $("stepping-note").hidden = !stepping;
  // Asked of the two panels, not of the document, whose transcript may hold many elements.
  for (const panel of [$("building"), $("cabin-panel")]) {
    for (const b of panel.querySelectorAll("button")) b.disabled = !r || r.ended || stepping;
  }
}

// The transcript grows by what the program wrote since it was last shown, in blocks of
// a bounded number of lines that the browser lays out only when they are in view. Only
// the last block, still filling, is made again with what is added to it.
const linesABlock = 500;
const blocksAGroup = 32;

function appendTranscript(state, text) {
  const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  // An announcement is highlighted from its actor's name to the end of its line: it may
  // follow a prompt on the same line.
  const announcements = new RegExp(`(?:${state.texts.actors.map(escaped).join("|")})[^\n]*\n?`, "g");
  const piece = (text) => {
    const block = document.createElement("div");
    let at = 0;
    for (const found of text.matchAll(announcements)) {
      if (found.index > at) block.append(text.slice(at, found.index));
      const span = document.createElement("span");
      span.className = "announce";
      span.textContent = found[0];
      block.append(span);
      at = found.index + found[0].length;
    }
    if (at < text.length) block.append(text.slice(at));
    return block;
  };
  const transcript = $("transcript");
  const last = transcript.lastElementChild;
  const filling = last && (Number(last.dataset.lines) < linesABlock || !last.textContent.endsWith("\n"));
  const all = (filling ? last.textContent : "") + text;
  if (filling) last.remove();
  // A block at a time: its lines, the last perhaps not ended yet, found without splitting
  // the text into lines, which a long replay writes by the hundred thousand.
  for (let at = 0; at < all.length;) {
    let end = at;
    let lines = 0;
    for (; lines < linesABlock && end < all.length; ++lines) {
      const feed = all.indexOf("\n", end);
      end = feed < 0 ? all.length : feed + 1;
    }
    const block = piece(all.slice(at, end));
    block.dataset.lines = String(lines);
    block.style.containIntrinsicBlockSize = `auto calc(${lines} * 1lh)`;
    transcript.append(block);
    at = end;
  }
  // Blocks long past are gathered in groups, so that the browser, which asks of every
  // block shown on demand whether it has come into view, asks it of a few.
  // The loose blocks are the last children: walking back to the newest group finds them
  // without visiting the blocks inside the groups.
  const loose = [];
  for (let child = transcript.lastElementChild; child && !child.classList.contains("group");
       child = child.previousElementSibling) {
    loose.unshift(child);
  }
  for (let at = 0; loose.length - at > 2 * blocksAGroup; at += blocksAGroup) {
    const group = document.createElement("div");
    group.className = "group";
    const gathered = loose.slice(at, at + blocksAGroup);
    const lineCount = gathered.reduce((sum, b) => sum + Number(b.dataset.lines), 0);
    group.style.containIntrinsicBlockSize = `auto calc(${lineCount} * 1lh)`;
    transcript.insertBefore(group, gathered[0]);
    group.append(...gathered);
  }
  transcript.scrollTop = transcript.scrollHeight;
}

function showEnd(state) {
  const r = state.run;
  const ended = $("ended");
  ended.hidden = !r.ended;
  if (!r.ended) return;
  if (r.status === 0) {
    ended.textContent = `The run has ended: the answer to \u201c${state.texts.continue_prompt}\u201d was not ${state.texts.continue_answer} (status 0).`;
  } else {
    const report = /raised (\S+)(?: : (.*))?/.exec(textOf(r.errors));
    ended.textContent = report
      ? `The run has ended with ${report[1]}${report[2] ? ` (${report[2]})` : ""}, status ${r.status}.`
      : `The run has ended with status ${r.status}.`;
  }
}

// The building as the last status report shows it: the cabin at its floor with its door
// and motor, and the lit buttons. Kept as it was while the output stands mid-report.
function showBuilding(state) {
  const s = state.status?.now;
  const before = state.status && state.status.cycles > 0 ? state.status.before : null;
  for (const floor of floorsOf(kind(state.texts, "floor"))) {
    const cabin = $(`cabin-${floor}`);
    cabin.hidden = !s || s.floor !== floor;
    // Beside the cabin, its motor and direction in words.
    $(`words-${floor}`).textContent = !cabin.hidden
      ? `motor ${s.motor.toLowerCase()}, going ${s.direction.toLowerCase()}`
      : "";
    if (!s) continue;
    cabin.dataset.door = s.door;
    cabin.querySelector(".motor").textContent =
      s.motor === "WINDING" ? "\u25b2" : s.motor === "UNWINDING" ? "\u25bc" : "";
  }
  for (const k of state.texts.buttons) {
    for (const floor of floorsOf(k)) {
      const lit = !!s && s.pressed[k.name].includes(floor);
      const button = $(`${k.name}-${floor}`);
      button.classList.toggle("lit", lit);
      // Lit or cleared since the end of the cycle before.
      button.classList.toggle("changed", !!before && before.pressed[k.name].includes(floor) !== lit);
    }
  }
  $("machine").textContent = s
    ? `Floor ${s.floor}, motor ${s.motor}, direction ${s.direction}, door ${s.door}`
    : "";
  // What the last cycle changed, and the presses since.
  const changes = before
    ? ["floor", "motor", "direction", "door"].filter((what) => s[what] !== before[what])
      .map((what) => `${what} ${before[what]} \u2192 ${s[what]}`)
    : [];
  $("changes").textContent = changes.length ? `Since the cycle before: ${changes.join(", ")}.` : "";
}

// As many figures as there are passengers, a few drawn and the rest counted.
function figures(element, count) {
  if (Number(element.dataset.count ?? 0) === count) return;
  element.dataset.count = String(count);
  const drawn = Array.from({ length: Math.min(count, 5) }, () => {
    const figure = document.createElement("span");
    figure.className = "figure";
    return figure;
  });
  element.replaceChildren(...drawn, count > 5 ? `+${count - 5}` : "");
  element.title = count ? `${count} passenger${count === 1 ? "" : "s"}` : "";
}

// The passengers at the panel: who waits where, who rides, and their figures so far.
function showPassengers(state) {
  const playing = state.passengers && state.passengers.run === state.run;
  // Under rules of the user's own, the bounds are those of their proof once it is made;
  // until then the program's rules' stand beside the waits, and the page says so.
  const { own } = state.inForce;
  const proof = own ? "" : state.inForce.verdict()?.answer.json ?? "";
  const holds = proof !== "" && JSON.parse(proof).all_checks_hold;
  const report = playing ? reading.passengersReport(state, holds ? proof : "") : null;
  $("traffic-summary").hidden = !report;
  if (report) {
    const command = own ? report.command : `${report.command} --rules=mine.rules`;
    const bounds = own || holds ? ""
      : proof ? "\nThese rules violate a check: they have no proven bounds; the program's own rules' stand beside the waits."
      : "\nThe bounds beside the waits are the program's own rules': prove these rules for theirs.";
    $("traffic-summary").textContent = `${command}${bounds}\n${report.table}`;
  }
  const at = state.status?.now?.floor;
  for (const floor of floorsOf(kind(state.texts, "floor"))) {
    figures($(`crowd-${floor}`), report ? report.waiting[floor] : 0);
    figures($(`riders-${floor}`), report && floor === at ? report.riding : 0);
  }
}

// The diagram, the summary and the why panel: drawn at most once an animation frame,
// from the run as the reader follows it then; data-drawn is "yes" once they show it.
function showDiagram(state) {
  const cycles = state.status ? state.status.cycles : 0;
  showWhy(state);
  const link = $("download-diagram");
  if (cycles === 0) {
    $("diagram").textContent = "The diagram begins with the first cycle: it draws the cabin's way, cycles across and floors up.";
    $("summary").textContent = "";
    link.hidden = true;
    return;
  }
  const drawing = reading.diagram(state);
  const diagram = $("diagram");
  diagram.innerHTML = drawing;
  // Drawn to fit the pane, down to a width where it still reads; scrolled there.
  const svg = diagram.querySelector("svg");
  svg?.setAttribute("viewBox", `0 0 ${svg.getAttribute("width")} ${svg.getAttribute("height")}`);
  diagram.scrollLeft = diagram.scrollWidth;  // the newest cycle in view
  shown.drawing = drawing;
  link.hidden = false;
  $("summary").textContent = reading.summary(state);
}

function drawSoon(state) {
  document.body.dataset.drawn = "";
  if (shown.drawFrame) return;
  shown.drawFrame = requestAnimationFrame(() => {
    shown.drawFrame = 0;
    if (state.run && state.reader) showDiagram(state);
    document.body.dataset.drawn = "yes";
  });
}

export function render(state) {
  renderState(state);
  const r = state.run;
  if (!r || !state.reader) return;
  // A replay shows how far it has come, and the rest once it is through.
  const progress = $("progress");
  progress.hidden = !replaying(r);
  if (replaying(r)) {
    progress.textContent = `Replaying: ${r.next} of ${r.queue.length} bytes read, ${r.output.length} written.`;
    return;
  }
  if (r.tooLarge) {
    $("transcript").textContent = "";
    $("ended").hidden = false;
    $("ended").textContent = `This run is too large for the page: it writes more than ${largestOutput >> 20} MiB. Download the session and run it natively: elevator < session.txt`;
    return;
  }
  // A new run begins with nothing shown; then the transcript grows by what was written
  // since.
  if (shown.run !== r) {
    shown.run = r;
    shown.bytes = 0;
    $("transcript").textContent = "";
  }
  const fresh = r.output.view(shown.bytes);
  shown.bytes = r.output.length;
  if (fresh.length > 0) appendTranscript(state, textOf(fresh));
  $("report").textContent = textOf(r.errors);
  showEnd(state);
  showBuilding(state);
  showPassengers(state);
  if (fresh.length > 0 || r.ended !== shown.drawnEnded) {
    shown.drawnEnded = r.ended;
    drawSoon(state);
  }
}
