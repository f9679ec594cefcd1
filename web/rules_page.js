// The rules in force, their proof and the exercises, as the page wires them: the editor
// and the text view change the rules, a change replays the run under them and says where
// it departs, the link carries them, and the proof and the exercises answer for them. The
// run itself is driven through the page's own functions, given as `run`.

import { exerciseOf, exerciseOfText, ownExerciseOf, showExercises, standing } from "./exercises.js";
import * as pipe from "./pipe.js";
import { cancelProof, rulesChanged, showVerdict, startProof } from "./proof.js";
import * as reading from "./reading.js";
import { buildEditor, departure, rowsText, showRulesError } from "./rules.js";
import { textOfFile } from "./link.js";
import { showRequirements } from "./requirements.js";
import { buildWhy } from "./view.js";
import { $ } from "./dom.js";


// run: {start, type, endInput, goToCycle, stepAhead, stopRunning, renderState, download,
// keepSessionInAddress, passengersPlay, completed}.
export function rulesPage(state, run) {
  const { start, type, goToCycle, stepAhead, stopRunning, download, keepSessionInAddress,
          passengersPlay, completed } = run;

  // The exercise against the run read so far, the rules in force and their proof.
  function showExercise() {
    if (!state.reader) return;
    const { inForce } = state;
    const verdict = inForce.verdict();
    const proven = verdict ? JSON.parse(verdict.answer.json) : null;
    const bounds = inForce.own ? state.programBounds : proven;
    const judged = verdict && verdict.requirements === state.requirements ? verdict.answer.requirements ?? null : null;
    showExercises(state.exercise, (exercise) => standing(exercise, {
      figures: state.exercise && state.exercise.kind !== "rules" ? reading.exerciseFigures(state) : null,
      bounds, judged, changed: inForce.tables.changed, programBounds: state.programBounds,
    }), chooseExercise);
  }

  function chooseExercise(id) {
    requirementsOfLink(null, id);
    keepSessionInAddress(true);
  }

  // The requirements a link carries ("&q=") or a file opened gives, or else those of the
  // page's exercise a link names ("&x="), or none; unreadable ones and an exercise the page
  // does not have are said. Requirements with a heading set an exercise.
  function requirementsOfLink(carried, id) {
    const own = id === undefined || id === null ? null : exerciseOf(id);
    exerciseNote(id !== undefined && id !== null && !own
      ? `This link's exercise "${id.slice(0, 40)}" is not one of the page's: pick one from the list.` : "");
    state.requirements = carried?.text ?? own?.text ?? null;
    // A requirement that compares with another rules file than the program's own cannot
    // be judged here: said at once, and set as no exercise.
    const elsewhere = state.requirements === null ? null : otherFileOf(state.requirements);
    state.exercise = elsewhere ? null : ownExerciseOf(state.requirements) ?? exerciseOfText(state.requirements);
    const from = carried?.from ?? "This link's requirements";
    requirementsNote(carried?.reason ? `${from} cannot be read: ${carried.reason}.`
      : elsewhere ? `${from} name ${elsewhere}: the page knows own.rules, the program's own rules, and no other file, so it cannot judge them; elevator-verify --require can.`
      : "");
    showJudged();
    showExercise();
  }

  // The first rules file other than own.rules that a requirement compares with, or null.
  function otherFileOf(text) {
    for (const line of text.split("\n")) {
      const named = /^\s*(?:same\s+as|rows\s+changed\s+from)\s+(\S+)/.exec(line.replace(/#.*/, ""));
      if (named && named[1] !== "own.rules") return named[1];
    }
    return null;
  }

  function requirementsNote(text) {
    $("requirements-note").hidden = !text;
    $("requirements-note").textContent = text;
  }

  // The requirements, judged when the verdict on the rules in force judged these.
  function showJudged() {
    const verdict = state.inForce.verdict();
    const judged = verdict && verdict.requirements === state.requirements ? verdict.answer : null;
    showRequirements(state.requirements, judged, (session, what) => openViolation(session, pipe.rulesOf(state), what));
  }

  // A run started afresh is compared with nothing.
  function forgetComparison() {
    state.comparing = null;
  }

  // The rules in force: the program's own, or a rules file's. A file that is not a rules
  // file changes nothing, and its error is shown on the line it names. A change starts the
  // run again under the new rules, with every byte read so far (replay).
  let builtFor = -1;  // the change of the rules that the editor and the why panel show
  function showRules() {
    const { tables } = state.inForce;
    // The same rules keep their editor: every edit is applied as it is made.
    if (builtFor !== state.inForce.version) {
      builtFor = state.inForce.version;
      buildWhy(tables);
      // The control changed keeps the focus in the editor made again: the same control of
      // the same row, or the one at its place when its row went.
      const editor = $("rules-editor");
      const focused = editor.contains(document.activeElement) ? document.activeElement : null;
      const label = focused?.getAttribute("aria-label");
      const place = focused ? [...editor.querySelectorAll("button, select")].indexOf(focused) : -1;
      buildEditor(tables, state.inForce.programRows, (rows, flags) => useRules(rowsText(rows, flags), "rules"));
      if (focused) {
        const controls = [...editor.querySelectorAll("button, select")];
        const same = controls.find((c) => c.getAttribute("aria-label") === label && !c.disabled);
        (same ?? controls.slice(place).find((c) => !c.disabled) ?? editor).focus();
      }
    }
    $("rules").value = tables.text;
    $("rules-state").textContent = tables.own
      ? "The program's own rules are in force."
      : "Rules of your own are in force: the runs, the why panel, the link and the proof follow them.";
  }

  function useRules(text, name, replay = true) {
    const before = state.inForce.version;
    const error = state.inForce.use(name, text);
    showRulesError(error, text);
    state.rulesError = error;
    if (error) {
      builtFor = -1;  // an edit refused: the editor is made again from the rules in force
      return error;
    }
    showRules();
    if (state.inForce.version === before) return "";
    rulesChanged(state.proof, pipe.rulesOf(state));
    showJudged();
    if (replay) {
      // A change applied here is proven as it is made: the proof of the rules before is
      // cancelled, and theirs starts.
      prove();
      runAgain();
    }
    return "";
  }

  // The rules a link carries, or the program's own: a plain word when they cannot be used.
  function useLinkRules(carried) {
    rulesNote("");
    if (!carried) {
      useRules("", "rules", false);
      return "";
    }
    if (carried.reason) {
      useRules("", "rules", false);
      return `This link's rules cannot be read: ${carried.reason}.`;
    }
    const error = useRules(carried.text, "rules", false);
    if (!error) return "";
    showRulesError("", "");
    useRules("", "rules", false);
    return `This link's rules are not a rules file: ${error}.`;
  }

  function exerciseNote(text) {
    $("exercise-note").hidden = !text;
    $("exercise-note").textContent = text;
  }

  function rulesNote(text) {
    $("rules-note").hidden = !text;
    $("rules-note").textContent = text;
  }

  // The run so far again under the rules now in force: the same bytes, to the same cycle;
  // the page then says whether it is the run that was shown.
  function runAgain() {
    const r = state.run;
    if (!r) return;
    const cycles = completed();
    state.comparing = { output: r.output.view().slice(), cycles };
    rulesNote("The run so far is replayed under the new rules\u2026");
    if (r.ended) {
      // Every byte typed, those the run did not read before it failed included.
      const session = pipe.beyondEnd(r) > 0 ? pipe.wholeSession(r) : r.session;
      const { inputEnded } = r;
      start();
      type(session);
      if (inputEnded) run.endInput();
    } else if (pipe.wholeSession(r).length === 0 && !passengersPlay()) {
      start();  // nothing read yet: nothing to replay
    } else {
      goToCycle(cycles);
    }
  }

  // Once the run replayed under new rules stands where the one shown stood: the cycle from
  // which the two part, if they do.
  function compareWithShown() {
    const c = state.comparing;
    const r = state.run;
    if (!c || !r || pipe.replaying(r) || !(r.ended || (r.waiting && completed() >= c.cycles))) return;
    if (!r.ended && pipe.stepping(r) && completed() < c.cycles) return;
    state.comparing = null;
    const cycle = departure(c.output, r.output.view(), state.texts.continue_prompt);
    const beyond = pipe.beyondEnd(r);
    const kept = beyond > 0
      ? ` The run ends before ${beyond} of the bytes typed: they are kept, in the link too, and rules under which the run goes on replay them.`
      : "";
    if (cycle === null) {
      rulesNote((c.cycles === 0
        ? "The new rules are in force; no cycle has run yet."
        : `Under the new rules the run is the one shown, byte for byte, to cycle ${c.cycles}.`) + kept);
      return;
    }
    rulesNote(`Under the new rules the run departs from the one shown in cycle ${cycle}: from there on the transcript, the building and the diagram are the new rules' own.${kept}`);
  }

  // A violation's session, stepped through under the rules it was found with; what: the
  // violation or requirement it shows, said above the controls that step through it.
  function openViolation(session, rulesText, what = "") {
    if ((rulesText ?? "") !== (pipe.rulesOf(state) ?? "")) useRules(rulesText ?? "", "rules", false);
    stopRunning();
    state.comparing = null;
    rulesNote("");
    const bytes = pipe.bytesOf(session);
    stepAhead(bytes, { ahead: "file", holdFrom: 1 });
    const opened = $("opened-note");
    opened.hidden = !what;
    opened.textContent = what ? `Opened: the session of ${what}; it shows it in its last cycle. "next cycle" steps to it.` : "";
    // "next cycle", which steps through it, stays in view, on a phone too.
    $("next").scrollIntoView({ block: "center" });
  }

  function wireRules() {
    $("rules").addEventListener("change", () => useRules($("rules").value, "rules"));
    // The link past the editor's many controls: the address is the run's, so the link
    // moves the focus and leaves the address alone.
    $("skip-to-rules").addEventListener("click", (event) => {
      event.preventDefault();
      $("rules").focus();
    });
    // The text as it stands, applied: after a reload brought it back, say.
    $("apply-rules").addEventListener("click", () => useRules($("rules").value, "rules"));
    $("rules").addEventListener("keydown", (event) => {
      if (event.key !== "Enter" || !(event.ctrlKey || event.metaKey)) return;
      event.preventDefault();
      useRules($("rules").value, "rules");
    });
    $("program-rules").addEventListener("click", () => useRules("", "rules"));
    $("download-rules").addEventListener("click", () => download("mine.rules", state.inForce.text));
    $("open-rules").addEventListener("change", async (event) => {
      const file = event.target.files[0];
      if (!file) return;
      const read = textOfFile(new Uint8Array(await file.arrayBuffer()), "a rules file");
      event.target.value = "";
      if (read.reason) {
        rulesNote(`${file.name} cannot be read: ${read.reason}.`);
        return;
      }
      $("rules").value = read.text;
      useRules(read.text, file.name);
    });
    // A requirements file opened is the page's requirements, which the link then carries.
    $("open-requirements").addEventListener("change", async (event) => {
      const file = event.target.files[0];
      if (!file) return;
      const read = textOfFile(new Uint8Array(await file.arrayBuffer()), "a requirements file");
      event.target.value = "";
      requirementsOfLink({ ...read, from: file.name });
      keepSessionInAddress(true);
      // Opened, they are judged at once, as the rules are proven at every change.
      if (read.text !== undefined) proveNow();
    });
    $("prove").addEventListener("click", prove);
    $("cancel-proof").addEventListener("click", () => cancelProof(state.proof));
  }

  function prove() {
    startProof(state.proof, { text: pipe.rulesOf(state), own: state.inForce.own, requirements: state.requirements },
      state.programBounds, openViolation, proven);
  }

  // A proof of the rules in force with the requirements now: the one running is of other
  // requirements, or of none, so it gives way.
  function proveNow() {
    if (state.proof.worker) cancelProof(state.proof);
    prove();
  }

  // A link opened is proven at once when what it carries needs a proof: rules of its own,
  // or requirements to judge; a verdict the reload kept stands.
  function proveOnOpen() {
    if (state.proof.worker) return;
    const verdict = state.inForce.verdict();
    if (verdict && verdict.requirements === state.requirements) return;
    if (state.inForce.own && state.requirements === null) return;
    if (state.requirements !== null && otherFileOf(state.requirements)) return;
    prove();
  }

  // A verdict, made now or kept over a reload: the exercises and the requirements follow it.
  function proven(proof, answer) {
    state.inForce.proven({ rules: proof.rules ?? null, answer, seconds: proof.seconds, requirements: proof.requirements ?? null });
    showExercise();
    showJudged();
  }

  // What a reload must not lose of the rules, kept for this tab under the address the
  // page comes back to: the text typed but not in force, with its error; the verdict of
  // the rules in force; and a proof cut short by the reload.
  const keptRules = "elevator-rules-kept";

  function keepForReload(address) {
    const typed = $("rules").value;
    const draft = typed !== state.inForce.text ? { text: typed, error: state.rulesError ?? "" } : null;
    const verdict = $("proof").dataset.state === "done" ? state.inForce.verdict() : null;
    const proving = state.proof.worker ? { rules: state.proof.rules ?? null } : null;
    try {
      sessionStorage.setItem(keptRules, JSON.stringify({ address, draft, verdict, proving }));
    } catch {
      // no storage, or too little: the reload starts from the link alone
    }
  }

  function restoreAfterReload() {
    let kept = null;
    try {
      kept = JSON.parse(sessionStorage.getItem(keptRules) ?? "null");
      sessionStorage.removeItem(keptRules);
    } catch {
      return;
    }
    if (!kept || kept.address !== location.hash) return;
    const inForce = pipe.rulesOf(state);
    if (kept.draft) {
      $("rules-editing").open = true;
      $("rules").value = kept.draft.text;
      state.rulesError = kept.draft.error;
      showRulesError(kept.draft.error, kept.draft.text);
      if (!kept.draft.error) rulesNote("The rules typed before the reload are back in the text view; they are not in force until they are applied.");
    }
    if (kept.verdict && kept.verdict.rules === inForce) {
      showVerdict(state.proof, kept.verdict, state.programBounds, openViolation);
      proven(state.proof, kept.verdict.answer);
    } else if (kept.proving && kept.proving.rules === inForce) {
      prove();
      rulesNote("The proof cut short by the reload is started again.");
    }
  }

  return { showRules, useRules, useLinkRules, rulesNote, requirementsOfLink, forgetComparison, compareWithShown,
           showExercise, wireRules, proveOnOpen,
           keepForReload, restoreAfterReload };
}
