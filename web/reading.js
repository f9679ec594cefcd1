// The trace tool's reader (trace.js) as the page follows the run: the one module that
// calls the reader's exports. It is given what the program wrote since it was last given
// anything, begins again with a new run, and answers what the page asks of the run as
// read so far: the status shown, the diagram, the summary, the last step's rule, and the
// passengers at the panel. It writes state.runRead, state.fed and state.status.

import { replaying } from "./pipe.js";

const ask = (reader, name, ...args) => reader.UTF8ToString(reader[name](...args));
const json = (text) => (text ? JSON.parse(text) : null);

// The program's texts and the controller's rules in force, which the building and the
// why panel are built from; the program's own proven bounds.
export const programTexts = (reader) => json(ask(reader, "_program_texts"));
export const ruleTables = (reader) => json(ask(reader, "_rule_tables"));
export const programBounds = (reader) => json(ask(reader, "_program_bounds"));

// Reads the runs from the next one on by the rules of the text, a rules file of that
// name (the program's own when the text is empty): "" when they were read, or the
// error as the tools say it, the rules in force unchanged.
export function useRules(reader, name, text) {
  const bytes = new TextEncoder().encode(text);
  const strings = [new TextEncoder().encode(`${name}\0`), bytes];
  const at = strings.map((b) => {
    const where = reader._malloc(b.length + 1);
    reader.HEAPU8.set(b, where);
    return where;
  });
  const error = reader.UTF8ToString(reader._rules_use(at[0], at[1], bytes.length));
  at.forEach((where) => reader._free(where));
  return error;
}

function feed(reader, bytes) {
  const at = reader._malloc(bytes.length + 1);
  reader.HEAPU8.set(bytes, at);
  reader._trace_feed(at, bytes.length);
  reader._free(at);
}

// Gives the reader what the program wrote since, and keeps what the last status report
// shows; kept as it was while the output stands mid-report. A replay is read once it is
// through, and a run too large for the page not at all.
export function follow(state) {
  const r = state.run;
  if (!r || !state.reader || replaying(r) || r.tooLarge) return;
  if (state.runRead !== r) {
    state.runRead = r;
    state.fed = 0;
    state.status = null;
    state.reader._trace_restart();
  }
  if (r.output.length === state.fed) return;
  feed(state.reader, r.output.view(state.fed));
  state.fed = r.output.length;
  state.status = json(ask(state.reader, "_trace_status")) ?? state.status;
}

// The reader speaks of what is pending now while the run goes on, at the end once it has
// ended.
const goingOn = (state) => (state.run && !state.run.ended ? 1 : 0);
export const diagram = (state) => ask(state.reader, "_trace_svg", goingOn(state));
export const summary = (state) => ask(state.reader, "_trace_summary", goingOn(state));
export const lastStep = (state) => json(ask(state.reader, "_trace_why"));
export const exerciseFigures = (state) => {
  follow(state);
  return json(ask(state.reader, "_trace_exercises"));
};

// Passengers: elevator-traffic's crowd, which reads the reports the reader followed.
export const beginPassengers = (reader, { profile, rate, count, seed }) =>
  reader._traffic_begin(profile, rate, count, seed);
export function passengersPanel(state) {
  follow(state);
  return ask(state.reader, "_traffic_panel");
}
export function passengersEndCycle(state) {
  follow(state);
  return state.reader._traffic_end_cycle() === 1;
}
// The passengers' figures beside the proven bounds of the rules in force: the program's
// own, or the JSON of their proof ("" when it has not been made).
export function passengersReport(state, bounds) {
  const text = new TextEncoder().encode(`${bounds}\0`);
  const at = state.reader._malloc(text.length);
  state.reader.HEAPU8.set(text, at);
  const report = json(ask(state.reader, "_traffic_report", at));
  state.reader._free(at);
  return report;
}
