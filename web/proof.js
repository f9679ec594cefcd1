// The proof of the rules in force, started by each change applied or by "prove these
// rules": elevator-verify's explorer in a worker (prover.js), with its progress, a cancel,
// and the verdict as a learner reads it. #proof
// carries data-state (running, done, cancelled) and, when done, data-json: what
// elevator-verify --rules FILE --json prints.

import { $ } from "./dom.js";

// A count with its thousands apart, "42,692,024": by hand, since the browser's first
// number format loads its locale data, which holds the page's thread at the first
// progress of a proof.
const count = (n) => String(Number(n)).replace(/\B(?=(\d{3})+(?!\d))/g, ",");

function element(tag, text, className) {
  const made = document.createElement(tag);
  if (text !== undefined) made.textContent = text;
  if (className) made.className = className;
  return made;
}

// The proof's progress: the phase, the states found, the round or the button.
function progressText(proof, phase, states) {
  const seconds = ((performance.now() - proof.started) / 1000).toFixed(1);
  if (phase === "reaching") {
    proof.rounds += 1;
    return `Reaching the states: round ${proof.rounds}, ${count(states)} states found (${seconds} s).`;
  }
  if (phase.startsWith("waiting for ")) {
    proof.buttons += 1;
    return `${count(states)} states. The worst wait of ${phase.slice(12)}: button ${proof.buttons} of ${proof.buttonCount} (${seconds} s).`;
  }
  return `${count(states)} states. The way to rest from each (${seconds} s).`;
}

// The verdict: the checks that hold and those that fail, each failure with its session,
// the worst waits beside the program's own, and the rules that never fire.
function verdict(proof, answer, programBounds, openSession) {
  const result = JSON.parse(answer.json);
  const seconds = (proof.seconds ?? (performance.now() - proof.started) / 1000).toFixed(1);
  const parts = [];
  const rules = proof.own ? "the program's own rules" : "these rules";
  parts.push(element("p", result.all_checks_hold
    ? `All checks hold for ${rules}: ${count(result.reachable_states)} states reached; the worst wait is ${result.worst_wait} cycles, the worst case to rest ${result.worst_case_to_rest} cycles. Proven in ${seconds} s.`
    : `${rules[0].toUpperCase()}${rules.slice(1)} break ${answer.violation_count === 1 ? "a check" : "checks"}: ${count(answer.violation_count)} violation${answer.violation_count === 1 ? "" : "s"} among ${count(result.reachable_states)} states reached. Found in ${seconds} s.`,
  result.all_checks_hold ? "verdict holds" : "verdict fails"));

  // The checks as the proof names them, each with its verdict.
  const list = element("ul", undefined, "checks");
  for (const { check, verdict: said } of result.checks) {
    const state = { held: "holds", failed: "fails", "not checked": "unchecked" }[said];
    const mark = { fails: "\u2717", holds: "\u2713", unchecked: "\u2013" }[state];
    list.append(element("li", `${mark} ${check}${state === "unchecked" ? ": not checked, since an earlier check fails" : ""}`, state));
  }
  parts.push(list);

  if (answer.violations.length > 0) {
    const shown = element("ol", undefined, "violations");
    for (const v of answer.violations) {
      const item = element("li");
      item.append(element("span", v.what, "what"), element("span", ` in the cycle from: ${v.from}`, "from"));
      const open = element("button", "open it");
      open.type = "button";
      open.addEventListener("click", () => openSession(v.session, proof.rules, `the violation "${v.what}"`));
      item.append(" ", open);
      shown.append(item);
    }
    parts.push(element("p", answer.violation_count > answer.violations.length
      ? `The first ${answer.violations.length}, nearest the start; "open it" steps through the session that leads there, under the same rules:`
      : `"open it" steps through the session that leads there, under the same rules:`), shown);
  }

  if (result.worst_wait !== null || result.unbounded === true) {
    const own = new Map(programBounds.buttons.map((b) => [b.button, b.worst_wait]));
    const table = element("table", undefined, "waits");
    const caption = element("caption", "The worst wait of each button, in cycles, whatever is pressed meanwhile");
    table.append(caption);
    const head = table.createTHead().insertRow();
    for (const title of ["button", proof.own ? "this proof" : "these rules", proof.own ? "the program's rules, as carried" : "the program's rules"]) {
      const cell = element("th", title);
      cell.scope = "col";
      head.append(cell);
    }
    const body = table.createTBody();
    result.buttons.forEach((b) => {
      const row = body.insertRow();
      row.insertCell().textContent = b.button;
      const theirs = own.get(b.button);
      const mine = row.insertCell();
      mine.textContent = b.unbounded ? "for ever" : String(b.worst_wait);
      if (b.unbounded || b.worst_wait !== theirs) {
        row.classList.add("changed");
        mine.textContent += !b.unbounded && b.worst_wait < theirs ? " \u2193" : " \u2191";
      }
      row.insertCell().textContent = String(theirs);
    });
    parts.push(table);
  }

  if (result.rules !== null) {
    const never = result.rules.filter((r) => r.states === 0).map((r) => r.rule);
    parts.push(element("p", never.length ? `Rules that never fire: ${never.join(", ")}.` : "Every rule fires in some reachable state.", "never"));
  }
  return parts;
}

// The buttons, as many as the program's own proof lists.
const buttonCountOf = (programBounds) => programBounds.buttons.length;

// The explorer compiled once, for the worker of every proof: each proof's worker shares its
// code, and the code made faster as it runs stays so for the next proof.
let explorer = null;
function compiledExplorer() {
  explorer ??= WebAssembly.compileStreaming(fetch("prove.wasm"))
    .catch(() => fetch("prove.wasm").then((response) => response.arrayBuffer()).then((bytes) => WebAssembly.compile(bytes)))
    .catch((failure) => {
      explorer = null;
      throw failure;
    });
  return explorer;
}

// Starts the proof of the rules given (text null: the program's own) unless one runs;
// done(proofState, answer) is told the verdict.
export function startProof(proofState, rules, programBounds, openSession, done) {
  if (proofState.worker) return;
  const proof = $("proof");
  const worker = new Worker("prover.js");
  Object.assign(proofState, {
    worker, started: performance.now(), seconds: undefined, rounds: 0, buttons: 0,
    buttonCount: buttonCountOf(programBounds), rules: rules.text, own: rules.own,
    requirements: rules.requirements ?? null,
  });
  proof.dataset.state = "running";
  delete proof.dataset.json;
  proof.replaceChildren(element("p", "Starting the explorer\u2026"));
  $("prove").disabled = true;
  $("cancel-proof").disabled = false;
  const failed = (why) => {
    finish(proofState);
    proof.dataset.state = "failed";
    proof.replaceChildren(element("p", `The proof could not be made: ${why}.`, "verdict fails"));
  };
  worker.onmessage = ({ data }) => {
    if (proofState.worker !== worker) return;
    if (data.progress) {
      proof.replaceChildren(element("p", progressText(proofState, data.progress.phase, data.progress.states)));
      return;
    }
    const answer = data.answer;
    finish(proofState);
    if (answer.error) {
      failed(answer.error);
      return;
    }
    proofState.seconds = (performance.now() - proofState.started) / 1000;
    proof.dataset.json = answer.json;
    proof.dataset.state = "done";
    proof.replaceChildren(...verdict(proofState, answer, programBounds, openSession));
    done(proofState, answer);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    if (proofState.worker === worker) failed(event.message || "its worker failed to start");
  };
  compiledExplorer().then((module) => {
    if (proofState.worker !== worker) return;
    worker.postMessage({ module, rules: rules.text ?? "", requirements: rules.requirements ?? "" });
  }, (failure) => {
    if (proofState.worker === worker) failed(`the explorer could not be loaded: ${failure}`);
  });
}

function finish(proofState) {
  proofState.worker?.terminate();
  proofState.worker = null;
  $("prove").disabled = false;
  $("cancel-proof").disabled = true;
}

// A verdict kept over a reload, {rules, answer, seconds, requirements}, shown as it was made.
export function showVerdict(proofState, kept, programBounds, openSession) {
  Object.assign(proofState, {
    rules: kept.rules, own: kept.rules === null, started: performance.now() - kept.seconds * 1000, seconds: kept.seconds,
    requirements: kept.requirements ?? null,
  });
  const proof = $("proof");
  proof.dataset.json = kept.answer.json;
  proof.dataset.state = "done";
  proof.replaceChildren(...verdict(proofState, kept.answer, programBounds, openSession));
}

// Cancels the proof that runs: its worker ends at once.
export function cancelProof(proofState, why = "") {
  if (!proofState.worker) return;
  const seconds = ((performance.now() - proofState.started) / 1000).toFixed(1);
  finish(proofState);
  const proof = $("proof");
  proof.dataset.state = "cancelled";
  proof.replaceChildren(element("p", `The proof was cancelled after ${seconds} s${why}.`));
}

// The rules in force changed: a proof of other rules is cancelled, and a verdict on other
// rules is taken down, since a verdict stands only beside the rules it is about.
export function rulesChanged(proofState, text) {
  if (proofState.worker) {
    if (proofState.rules === text) return;
    cancelProof(proofState, ", since the rules changed");
    return;
  }
  const proof = $("proof");
  if (!["done", "failed"].includes(proof.dataset.state) || proofState.rules === text) return;
  proof.dataset.state = "idle";
  delete proof.dataset.json;
  proof.replaceChildren(element("p", "The rules changed since the last verdict: prove these rules for theirs."));
}
