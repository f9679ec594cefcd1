// The playground's wiring: one state object holds the run, the timer and the trace
// tool's reader; the controls change it through the pipe, and the view shows it.

import * as pipe from "./pipe.js";
import { buildBuilding, buildWhy, render, renderState } from "./view.js";

const $ = (id) => document.getElementById(id);

const state = {
  run: null,         // the program's run, as the pipe keeps it
  timer: 0,          // "run": the interval that answers each question
  reader: null,      // the trace tool's code (trace.js)
  texts: null,       // the program's texts, from the reader
  shown: null,       // the last status the building showed
  drawnCycles: -1,   // the cycles the diagram holds
  frame: 0,          // the animation frame a render waits for
};

function keepSessionInAddress() {
  if (state.run) history.replaceState(null, "", `#s=${pipe.toBase64url(state.run.session)}`);
}

// Shows the state: at once when asked to, and in the next frame otherwise.
function changed(now) {
  if (state.run && state.run.ended) stopRunning();
  if (state.run && state.run.waiting) keepSessionInAddress();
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
const start = () => {
  state.shown = null;
  state.drawnCycles = -1;
  return pipe.start(state, changed);
};

function nextCycle() {
  const r = state.run;
  if (!r || r.ended) return;
  if (pipe.stepping(r)) pipe.release(state, changed);
  else type(`${state.texts.end_selection}\n${state.texts.continue_answer}\n`);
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

function download(name, bytes) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([new Uint8Array(bytes)], { type: "text/plain" }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// The whole session at once, then the end of the input, as a pipe gives it.
function replay(bytes) {
  start();
  type(bytes);
  pipe.endInput(state, changed);
}

function wire() {
  $("next").addEventListener("click", nextCycle);
  $("run").addEventListener("click", startRunning);
  $("pause").addEventListener("click", stopRunning);
  $("rate").addEventListener("change", () => { if (state.timer) startRunning(); });
  $("end-input").addEventListener("click", () => pipe.endInput(state, changed));
  $("restart").addEventListener("click", () => {
    stopRunning();
    history.replaceState(null, "", location.pathname + location.search);
    start();
  });
  $("download-session").addEventListener("click",
    () => download("session.txt", state.run ? state.run.session : []));
  $("download-run").addEventListener("click",
    () => download("run.txt", state.run ? state.run.output : []));
  $("open-session").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    stopRunning();
    state.shown = null;
    state.drawnCycles = -1;
    pipe.stepThrough(state, Array.from(new Uint8Array(await file.arrayBuffer())), changed);
    event.target.value = "";
  });
  $("transcript").addEventListener("keydown", (event) => {
    // Ctrl-D ends the input, as at a terminal.
    if (event.ctrlKey && event.key === "d") pipe.endInput(state, changed);
    else if (event.ctrlKey || event.metaKey || event.altKey) return;
    else if (event.key === "Enter") type("\n");
    else if (event.key.length === 1) type(event.key);
    else return;
    event.preventDefault();
  });
}

// The reader first: the program's texts, and with them the building, come from it.
globalThis.createTrace().then((reader) => {
  state.reader = reader;
  state.texts = JSON.parse(reader.UTF8ToString(reader._program_texts()));
  buildBuilding(state.texts, type);
  buildWhy(JSON.parse(reader.UTF8ToString(reader._rule_tables())));
  wire();
  const address = /^#s=([A-Za-z0-9_-]*)$/.exec(location.hash);
  if (address) replay(pipe.fromBase64url(address[1]));
  else start();
});
