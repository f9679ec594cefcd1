// The rules editor: the rules in force a row each, every condition a choice (required,
// required false, or not looked at), the event a choice, and the row moved, added or
// deleted; every change is a new rules file, which the page then follows as it follows
// a file typed or opened in the text view.

import { $ } from "./dom.js";

const looks = [
  { value: "", label: "\u00b7", title: "not looked at" },
  { value: "yes", label: "\u2713", title: "must hold" },
  { value: "not", label: "\u2717", title: "must not hold" },
];

const changes = [
  { value: "", label: "\u00b7", title: "left as it is" },
  { value: "set", label: "set", title: "set after the event" },
  { value: "clear", label: "clear", title: "cleared after the event" },
];

// The rows as a rules file: the flags declared above them, each sentence on the line
// above its row, and the flags a row sets and clears after its event.
export function rowsText(rows, flags = []) {
  const declared = flags.map((f) => `flag ${f}\n`).join("");
  const text = rows
    .map((r) => {
      const conditions = r.conditions.map((c) => `${c.holds ? "" : "not "}${c.term}`).join(", ");
      const sentence = r.sentence ? `# ${r.sentence}\n` : "";
      const changed = [...(r.sets ?? []).map((f) => `, set ${f}`), ...(r.clears ?? []).map((f) => `, clear ${f}`)];
      return `${sentence}${r.rule}:${conditions ? ` ${conditions}` : ""} -> ${r.event}${changed.join("")}\n`;
    })
    .join("\n");
  return declared ? `${declared}\n${text}` : text;
}

// The cycle in which the output written under new rules first differs from what was
// shown, counted by the questions before it; null when the two are the same.
export function departure(shown, now, question) {
  const shorter = Math.min(now.length, shown.length);
  let at = 0;
  while (at < shorter && now[at] === shown[at]) ++at;
  if (at === now.length && at === shown.length) return null;
  let cycle = 1;
  const text = new TextDecoder("latin1").decode(shown.subarray(0, at));
  for (let found = text.indexOf(question); found >= 0; found = text.indexOf(question, found + 1)) ++cycle;
  return cycle;
}

const copyOf = (rows) => rows.map((r) => ({
  ...r,
  conditions: r.conditions.map((c) => ({ ...c })),
  sets: [...(r.sets ?? [])],
  clears: [...(r.clears ?? [])],
}));

// What a row does to a flag after its event: "set", "clear" or "" (nothing).
const changeOf = (row, flag) => (row.sets.includes(flag) ? "set" : row.clears.includes(flag) ? "clear" : "");
function withChange(row, flag, change) {
  row.sets = row.sets.filter((f) => f !== flag);
  row.clears = row.clears.filter((f) => f !== flag);
  if (change === "set") row.sets.push(flag);
  if (change === "clear") row.clears.push(flag);
}

function freshFlag(terms) {
  for (let n = 1; ; ++n) {
    const name = `flag_${n}`;
    if (!terms.includes(name)) return name;
  }
}

// A condition's choice changed: a new condition goes last, a changed one stays in place.
function withCondition(row, term, look) {
  const at = row.conditions.findIndex((c) => c.term === term);
  if (look === "") {
    if (at >= 0) row.conditions.splice(at, 1);
  } else if (at >= 0) {
    row.conditions[at].holds = look === "yes";
  } else {
    row.conditions.push({ term, holds: look === "yes" });
  }
}

function freshName(rows) {
  for (let n = 1; ; ++n) {
    const name = `new_row_${n}`;
    if (!rows.some((r) => r.rule === name)) return name;
  }
}

function choice(options, value, label, onChange) {
  const select = document.createElement("select");
  select.setAttribute("aria-label", label);
  for (const option of options) {
    const element = document.createElement("option");
    element.value = option.value;
    element.textContent = option.label;
    if (option.title) element.title = option.title;
    select.append(element);
  }
  select.value = value;
  select.addEventListener("change", () => onChange(select.value));
  return select;
}

function action(text, label, disabled, onClick) {
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = text;
  button.setAttribute("aria-label", label);
  button.disabled = disabled;
  button.addEventListener("click", onClick);
  return button;
}

// The editor of the rules in force; edit(rows, flags) is told each change as the new
// rows and flags. Rows that differ from the program's row of the same name are marked.
// A flag is a term's column, and a column of its own for what each row does to it.
export function buildEditor(tables, programRules, edit) {
  const rows = copyOf(tables.rules);
  const flags = tables.flags ?? [];
  const program = new Map(programRules.map((r) => [r.rule, JSON.stringify([r.conditions, r.event])]));
  const table = document.createElement("table");
  table.className = "rules-editor";
  const head = table.createTHead().insertRow();
  for (const title of ["", "row", ...tables.terms, "event", ...flags.map((f) => `then ${f}`)]) {
    const cell = document.createElement("th");
    cell.scope = "col";
    cell.textContent = title.replace(/_/g, " ");
    if (tables.terms.includes(title)) cell.className = "term";
    head.append(cell);
  }
  const body = table.createTBody();
  rows.forEach((r, index) => {
    const changeTo = (change) => {
      const next = copyOf(rows);
      change(next);
      edit(next, flags);
    };
    const row = body.insertRow();
    row.dataset.rule = r.rule;
    const same = program.get(r.rule) === JSON.stringify([r.conditions, r.event]);
    if (!same) row.classList.add("changed");
    const moves = row.insertCell();
    moves.className = "moves";
    moves.append(
      action("\u2191", `move ${r.rule} up`, index === 0, () =>
        changeTo((next) => next.splice(index - 1, 0, ...next.splice(index, 1)))),
      action("\u2193", `move ${r.rule} down`, index === rows.length - 1, () =>
        changeTo((next) => next.splice(index + 1, 0, ...next.splice(index, 1)))),
      action("\u2715", `delete ${r.rule}`, rows.length === 1, () => changeTo((next) => next.splice(index, 1))));
    const name = row.insertCell();
    name.className = "name";
    name.textContent = r.rule;
    if (!same) name.title = program.has(r.rule) ? "changed from the program's row" : "not one of the program's rows";
    for (const term of tables.terms) {
      const condition = r.conditions.find((c) => c.term === term);
      const look = condition ? (condition.holds ? "yes" : "not") : "";
      const cell = row.insertCell();
      cell.className = `look look-${look || "any"}`;
      cell.dataset.term = term;
      cell.append(choice(looks, look, `${r.rule}: ${term.replace(/_/g, " ")}`, (value) =>
        changeTo((next) => withCondition(next[index], term, value))));
    }
    const event = row.insertCell();
    event.className = "event";
    event.append(choice(tables.events.map((e) => ({ value: e, label: e })), r.event, `${r.rule}: event`,
      (value) => changeTo((next) => { next[index].event = value; })));
    for (const flag of flags) {
      const change = changeOf(r, flag);
      const cell = row.insertCell();
      cell.className = `change change-${change || "none"}`;
      cell.dataset.flag = flag;
      cell.append(choice(changes, change, `${r.rule}: then ${flag.replace(/_/g, " ")}`,
        (value) => changeTo((next) => withChange(next[index], flag, value))));
    }
  });
  const editor = $("rules-editor");
  editor.replaceChildren(table);
  $("add-rule").onclick = () => {
    const next = copyOf(rows);
    next.push({ rule: freshName(rows), sentence: "", conditions: [], event: "nothing", sets: [], clears: [] });
    edit(next, flags);
  };
  // A file declares four flags at most; a new one is named in the text view.
  const addFlag = $("add-flag");
  addFlag.disabled = flags.length >= 4;
  addFlag.onclick = () => edit(copyOf(rows), [...flags, freshFlag(tables.terms)]);
}

// An error of a rules file, "NAME:LINE:COLUMN: what", with the line it names beneath it,
// and that line selected in the text view.
export function showRulesError(message, text) {
  const shown = $("rules-error");
  shown.hidden = !message;
  if (!message) {
    shown.textContent = "";
    return;
  }
  const where = /^[^:]*:(\d+):(\d+):/.exec(message);
  let quoted = "";
  if (where) {
    const lines = text.split("\n");
    const number = Number(where[1]);
    const line = lines[number - 1] ?? "";
    quoted = `\n${String(number).padStart(4)} | ${line}\n       ${" ".repeat(Math.max(0, Number(where[2]) - 1))}^`;
    const start = lines.slice(0, number - 1).reduce((sum, l) => sum + l.length + 1, 0);
    const area = $("rules");
    area.setSelectionRange(start, start + line.length);
  }
  shown.textContent = `These rules were not taken: ${message}${quoted}`;
}
