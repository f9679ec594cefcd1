// Exercises a teacher can hand out, each checked by the page against the proof: make a
// rule fire (the proof's shortest session is the best possible), keep a button waiting
// (the proven worst wait is the best possible), and change one row so that the proof
// still holds and a button's worst wait falls. A link carries one as "&x=ID".

import { $ } from "./dom.js";

export const exercises = [
  {
    id: "fire-turn_up_for_here", kind: "fire", rule: "turn_up_for_here",
    title: "Make turn_up_for_here fire",
    task: "Going down, the cabin stops at a floor with nothing below and a request to go up there: the controller turns up. Press the buttons that bring it about, in as few cycles as you can.",
  },
  {
    id: "fire-reopen_going_down", kind: "fire", rule: "reopen_going_down",
    title: "Make reopen_going_down fire",
    task: "Going down, the door is closing when a request comes for the floor it is at: it opens again. Make it happen, in as few cycles as you can.",
  },
  {
    id: "wait-up-0", kind: "wait", button: "up 0",
    title: "Keep up 0 waiting as long as you can",
    task: "Press up 0, then press whatever keeps the cabin away from it, until it is served. The proof's worst wait is the most anybody can make it wait.",
  },
  {
    id: "faster-up-0", kind: "improve", button: "up 0",
    title: "Change one row so that up 0 waits less",
    task: "Change, move, add or delete one row so that the proof still holds and the worst wait of up 0 falls below the program's: each change is proven as you make it. (It can be done.)",
  },
];

export const exerciseOf = (id) => exercises.find((x) => x.id === id) ?? null;

// How the exercise stands: {done, text}. figures: what the run read so far shows (first
// cycle each rule fired, longest wait of each button); proven: the last proof of the rules
// in force, or null; bounds: the proof of the rules in force when known; changed: the
// names of the rows changed from the program's.
export function standing(exercise, { figures, bounds, proven, changed, programBounds }) {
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
  const theirs = programBounds.buttons.find((b) => b.button === exercise.button).worst_wait;
  if (changed.length === 0) return { done: false, text: `These are the program's own rules: change one row. ${exercise.button} waits ${theirs} cycles at worst under them.` };
  if (changed.length > 1) return { done: false, text: `Your rules change ${changed.length} rows (${changed.join(", ")}): change one only.` };
  if (!proven) return { done: false, text: `Your rules change one row (${changed[0]}): their proof tells whether they still hold and how long ${exercise.button} waits.` };
  const result = JSON.parse(proven.json);
  if (!result.all_checks_hold) return { done: false, text: `Your rules change one row (${changed[0]}), but they break the proof: see its verdict.` };
  const mine = result.buttons.find((b) => b.button === exercise.button).worst_wait;
  return mine < theirs
    ? { done: true, text: `Done: one row changed (${changed[0]}), the proof holds, and ${exercise.button} waits ${mine} cycles at worst against the program's ${theirs}.` }
    : { done: false, text: `One row changed (${changed[0]}) and the proof holds, but ${exercise.button} still waits ${mine} cycles at worst (the program's: ${theirs}).` };
}

// The list of exercises, each a link that carries it; the chosen one with how it stands.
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
  shown.dataset.exercise = chosen.id;
  shown.dataset.done = done ? "yes" : "no";
  $("exercise-title").textContent = chosen.title;
  $("exercise-task").textContent = chosen.task;
  $("exercise-standing").textContent = text;
}
