// The requirements a link carries ("&q=", a requirements file as elevator-verify --require
// reads it), judged on the proof of the rules in force: each held, failed or not checked,
// with its figure and why, and a failure's "open it", which steps through the session
// that shows it. #requirements carries data-state: waiting (no verdict on these rules and
// requirements yet), judged, or unreadable.

import { $ } from "./dom.js";

// The requirements of the text as written, a line each, without comments or blank lines.
const linesOf = (text) => text.split("\n").map((line) => line.replace(/#.*/, "").trim()).filter((line) => line !== "");

function item(mark, text, state) {
  const made = document.createElement("li");
  made.dataset.verdict = state;
  made.textContent = `${mark} ${text}`;
  return made;
}

// Shows the requirements (text null: none) and, when the proof judged them, its verdicts;
// openSession(session) steps through a failure's session.
export function showRequirements(text, judged, openSession) {
  const shown = $("requirements");
  shown.hidden = text === null;
  if (text === null) return;
  const list = $("requirement-list");
  const note = $("requirements-standing");
  if (judged?.requirements_error) {
    shown.dataset.state = "unreadable";
    list.replaceChildren(...linesOf(text).map((line) => item("\u2013", line, "unread")));
    note.textContent = `These requirements cannot be read: ${judged.requirements_error}.`;
    return;
  }
  if (!judged?.requirements) {
    shown.dataset.state = "waiting";
    list.replaceChildren(...linesOf(text).map((line) => item("\u2013", line, "waiting")));
    note.textContent = "Prove these rules to judge them on their proof.";
    return;
  }
  shown.dataset.state = "judged";
  const marks = { held: "\u2713", failed: "\u2717", "not checked": "\u2013" };
  list.replaceChildren(...judged.requirements.map((r) => {
    const said = `${r.requirement}: ${r.verdict}${r.figure ? ` (${r.figure})` : ""}${r.why ? `: ${r.why}` : ""}`;
    const made = item(marks[r.verdict], said, r.verdict.replace(" ", "-"));
    if (r.session) {
      const open = document.createElement("button");
      open.type = "button";
      open.textContent = "open it";
      open.addEventListener("click", () => openSession(r.session, `the requirement "${r.requirement}", ${r.verdict}${r.why ? `: ${r.why}` : ""}`));
      made.append(" ", open);
    }
    return made;
  }));
  const holding = judged.requirements.filter((r) => r.verdict === "held").length;
  const all = judged.requirements.length;
  // Requirements that do not ask for the whole proof can all hold while it fails.
  const proofFails = judged.json ? JSON.parse(judged.json).all_checks_hold === false : false;
  note.textContent = holding === all
    ? `These rules meet every requirement (${all})${proofFails ? ", but their proof fails: see its verdict" : ""}.`
    : `These rules meet ${holding} of the ${all} requirements; "open it" steps through the session that shows a failure, under the same rules.`;
}
