// Exercises are requirements files (elevator-requirements(5)) whose opening comment lines
// are a title and a task: the page's own, built from web/exercises, which a link names as
// "&x=ID", and a teacher's, which a link carries as "&q=" beside its starting rules as
// "&r=". What an exercise asks follows from its requirements:
//   fires ROW, alone                    make the row fire in the run, in as few cycles as
//                                       the proof's shortest session;
//   wait BUTTON ..., alone              keep the button waiting in the run as long as the
//                                       proof's worst wait;
//   (proof holds beside either of those changes nothing: a run's rules are the program's)
//   any others                          rules that meet every requirement on their proof,
//                                       with rows changed from own.rules <= N no more rows
//                                       changed than N.
// Of the page's own, one that allows a row changed carries the best figure its change can
// reach, proven over every such change when the page was built.

import { builtExercises } from "./exercises_built.js";
import { $ } from "./dom.js";

// The lines of a requirements file as judged: without comments, their words parted by one
// blank.
const requirementLines = (text) => text.split("\n")
  .map((line) => line.replace(/#.*/, "").trim().split(/[ \t]+/).join(" "))
  .filter((line) => line !== "");

// The title and task of a requirements file: its opening comment lines, up to the first
// blank line or requirement. None when it opens with neither.
function headingOf(text) {
  const comments = [];
  for (const line of text.split("\n")) {
    const comment = /^\s*#(.*)$/.exec(line);
    if (!comment) break;
    comments.push(comment[1].trim());
  }
  const words = comments.filter((line) => line !== "");
  return words.length === 0 ? null : { title: words[0], task: words.slice(1).join(" ") };
}

// The exercise a requirements file sets, or null when it has no heading; id names one of
// the page's own.
export function exerciseOfText(text, id = null, best = null) {
  const heading = text === null ? null : headingOf(text);
  if (!heading) return null;
  const lines = requirementLines(text);
  const exercise = { id, text, ...heading, best };
  for (const line of lines) {
    const changed = /^rows changed from (\S+) <= (\d+)$/.exec(line);
    if (changed) return { ...exercise, kind: "rules", rows: Number(changed[2]), button: buttonOf(lines) };
  }
  // A lone row to fire or button to keep waiting asks for a run, whose rules are the
  // program's: that their proof holds goes without saying.
  const asked = lines.filter((line) => line !== "proof holds");
  const fires = asked.length === 1 ? /^fires (\S+)$/.exec(asked[0]) : null;
  if (fires) return { ...exercise, kind: "fire", rule: fires[1] };
  const button = buttonOf(lines);
  if (asked.length === 1 && button) return { ...exercise, kind: "wait", button };
  return { ...exercise, kind: "rules", rows: null, button };
}

// The button of the first wait the lines bound, as the proof's table names it.
function buttonOf(lines) {
  for (const line of lines) {
    const wait = /^wait ((?:floor|up|down) \d+)( without presses)? <= \d+$/.exec(line);
    if (wait) return wait[1];
  }
  return null;
}

export const exercises = builtExercises.map((x) => exerciseOfText(x.text, x.id, x.best));

export const exerciseOf = (id) => exercises.find((x) => x.id === id) ?? null;

// The page's own exercise these requirements are, or null.
export const ownExerciseOf = (text) => exercises.find((x) => x.text === text) ?? null;

const plural = (n, one, many) => (n === 1 ? one : many);

// How the exercise stands: {done, text}. figures: what the run read so far shows (first
// cycle each rule fired, longest wait of each button); bounds: the proof of the rules in
// force when known; judged: the verdicts of their proof on the exercise's requirements, or
// null; changed: the names of the rows changed from the program's.
export function standing(exercise, { figures, bounds, judged, changed, programBounds }) {
  if (exercise.kind === "fire") {
    const best = bounds?.rules?.find((r) => r.rule === exercise.rule);
    const at = figures?.first_fired?.[exercise.rule];
    const bestText = best
      ? best.states === 0
        ? `under these rules it never fires in any reachable state`
        : `the shortest session that makes it fire has ${best.shortest_session_cycles} cycles`
      : "prove these rules to know the best possible";
    if (at === undefined) return { done: false, text: `${exercise.rule} has not fired yet in this run; ${bestText}.` };
    if (!best) return { done: true, text: `${exercise.rule} fired in cycle ${at}; ${bestText}.` };
    const from = at - best.shortest_session_cycles;
    return {
      done: true,
      text: `${exercise.rule} fired in cycle ${at}; ${bestText}: ${from === 0 ? "yours is the best possible." : `you are ${from} cycle${from === 1 ? "" : "s"} from the best possible.`}`,
    };
  }
  if (exercise.kind === "wait") {
    const worst = bounds?.buttons?.find((b) => b.button === exercise.button)?.worst_wait;
    const longest = figures?.longest_wait?.[exercise.button];
    const bestText = worst === undefined ? "prove these rules to know the most possible" : `the proof's worst wait is ${worst} cycles`;
    if (longest === undefined) return { done: false, text: `No request of ${exercise.button} has been served yet in this run; ${bestText}.` };
    if (worst === undefined) return { done: true, text: `The longest wait of ${exercise.button} in this run: ${longest} cycles; ${bestText}.` };
    return {
      done: true,
      text: `The longest wait of ${exercise.button} in this run: ${longest} cycles; ${bestText}${longest >= worst ? ": yours is the most possible." : `: ${worst - longest} to go.`}`,
    };
  }
  return rulesStanding(exercise, { bounds, judged, changed, programBounds });
}

// An exercise of the rules themselves: as many rows changed as it allows, and every
// requirement held on their proof.
function rulesStanding({ rows, button }, { bounds, judged, changed, programBounds }) {
  const theirs = button ? programBounds.buttons.find((b) => b.button === button)?.worst_wait : undefined;
  const waitOf = (proof) => proof?.buttons?.find((b) => b.button === button)?.worst_wait;
  const allowed = rows === 1 ? "one row" : `up to ${rows} rows`;
  if (rows !== null && changed.length === 0) {
    return { done: false, text: `These are the program's own rules: change ${allowed}.${theirs === undefined ? "" : ` ${button} waits ${theirs} cycles at worst under them.`}` };
  }
  if (rows !== null && changed.length > rows) {
    return { done: false, text: `Your rules change ${changed.length} rows (${changed.join(", ")}): change ${rows === 1 ? "one only" : `${rows} at most`}.` };
  }
  const prefix = changed.length === 1
    ? `Your rules change one row (${changed[0]})` : `Your rules change ${changed.length} rows (${changed.join(", ")})`;
  if (!judged) {
    const what = button ? `still hold and how long ${button} waits` : "meet the requirements";
    return { done: false, text: rows === null ? `Their proof tells whether these rules ${what}.` : `${prefix}: their proof tells whether they ${what}.` };
  }
  if (!bounds?.all_checks_hold) {
    return { done: false, text: rows === null ? "These rules break the proof: see its verdict." : `${prefix}, but they break the proof: see its verdict.` };
  }
  const held = judged.filter((r) => r.verdict === "held").length;
  const mine = waitOf(bounds);
  const compared = mine !== undefined && theirs !== undefined;
  if (held === judged.length) {
    const rowsSaid = rows === null ? "" : changed.length === 1
      ? `one row changed (${changed[0]}), ` : `${changed.length} rows changed (${changed.join(", ")}), `;
    const against = compared ? `, and ${button} waits ${mine} cycles at worst against the program's ${theirs}` : ", and every requirement holds";
    return { done: true, text: `Done: ${rowsSaid}the proof holds${against}.` };
  }
  const failing = judged.length - held;
  const why = `${failing} of the ${judged.length} requirements ${plural(failing, "fails", "fail")}${compared ? `: ${button} waits ${mine} cycles at worst (the program's: ${theirs})` : ""}`;
  return { done: false, text: rows === null ? `The proof holds, but ${why}.` : `${prefix} and the proof holds, but ${why}.` };
}

// The best the exercise's change can reach, as proven when the page was built; empty for
// an exercise that states none.
function bestText(best) {
  if (!best) return "";
  if (!best.found) return `No change of one row meets the other requirements: proven over ${best.changes} changes when the page was built.`;
  return `The best one row can do: ${best.button} waits ${best.figure} cycles at worst, against ${best.unchanged} under the rules it starts from (${best.change}; proven over every change of one row by one edit, ${best.changes} of them, when the page was built).`;
}

// The list of the page's exercises, each a link that carries it; the exercise set, the
// page's or a teacher's, with how it stands.
export function showExercises(chosen, stand, choose) {
  const list = $("exercise-list");
  if (!list.childElementCount) {
    for (const exercise of exercises) {
      const item = document.createElement("li");
      const link = document.createElement("a");
      link.href = `#x=${exercise.id}`;
      link.textContent = exercise.title;
      link.dataset.exercise = exercise.id;
      link.addEventListener("click", (event) => {
        event.preventDefault();
        choose(exercise.id);
      });
      item.append(link);
      list.append(item);
    }
  }
  for (const link of list.querySelectorAll("a")) {
    link.setAttribute("aria-current", String(link.dataset.exercise === chosen?.id));
  }
  const shown = $("exercise");
  shown.hidden = !chosen;
  if (!chosen) return;
  const { done, text } = stand(chosen);
  shown.dataset.exercise = chosen.id ?? "";
  shown.dataset.done = done ? "yes" : "no";
  $("exercise-title").textContent = chosen.title;
  $("exercise-task").textContent = chosen.task;
  $("exercise-best").hidden = !chosen.best;
  $("exercise-best").textContent = bestText(chosen.best);
  $("exercise-standing").textContent = text;
}
