// The rules in force: the one owner of their text, their rows, how often they changed and
// the verdict of their proof. The trace tool's reader reads a rules file (rules_use) and
// gives back its rows (rule_tables); the program and the proof's worker follow the same
// text, each module reading it with the same code. Every other part of the page asks here.
import * as reading from "./reading.js";

export function rulesInForce() {
  let reader = null;
  let tables = null;   // {own, text, tables, terms, events, rules}, as the reader gives them
  let programRows = [];
  let version = 0;     // counts the changes, for the address
  let verdict = null;  // the last proof's: {rules, answer, seconds}

  return {
    // The reader, and with it the program's own rules, in force at first.
    attach(traceReader) {
      reader = traceReader;
      tables = reading.ruleTables(reader);
      programRows = tables.rules;
    },
    // Puts the rules of the text in force, read as the file of that name; the program's
    // own when the text is empty. The answer is "" or the error, which changes nothing.
    use(name, text) {
      const error = reading.useRules(reader, name, text);
      if (error) return error;
      const before = tables.text;
      tables = reading.ruleTables(reader);
      if (tables.text !== before) ++version;
      return "";
    },
    get own() { return tables.own; },
    get text() { return tables.text; },
    get tables() { return tables; },
    get rows() { return tables.rules; },
    get programRows() { return programRows; },
    get version() { return version; },
    // What the runs and the proof follow: null for the program's own, or the rules file.
    file() { return tables.own ? null : tables.text; },
    // The verdict of a proof of the rules it names (null for the program's own).
    proven(found) { verdict = found; },
    // The last verdict when it is about the rules in force, or null.
    verdict() { return verdict && verdict.rules === this.file() ? verdict : null; },
  };
}
