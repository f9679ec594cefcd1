// The rules editor's reckoning in node, without a browser: where a run under new rules
// departs from the one shown, and which rows an exercise counts as changed.
import { test } from "node:test";
import assert from "node:assert/strict";
import { departure } from "../rules.js";
import { rowsChanged } from "../exercises.js";

const bytes = (text) => new TextEncoder().encode(text);
const question = " Continue? ";

test("a run under new rules departs in the cycle of its first differing byte, or where it stops short", () => {
  const shown = bytes("ab Continue? cd Continue? ef");
  const cases = [
    { now: "ab Continue? cd Continue? ef", cycle: null },
    { now: "ab Continue? cX Continue? ef", cycle: 2 },
    { now: "aX", cycle: 1 },
    // The same so far, but ended sooner or going on further: it departs all the same.
    { now: "ab Continue? cd", cycle: 2 },
    { now: "ab Continue? cd Continue? ef Continue? gh", cycle: 3 },
  ];
  for (const { now, cycle } of cases) assert.equal(departure(shown, bytes(now), question), cycle, now);
});

test("rows added, changed, deleted or moved are the rows changed", () => {
  const row = (rule, event = "nothing", conditions = []) => ({ rule, conditions, event });
  const program = [row("a"), row("b"), row("c")];
  const names = (rows) => [...rowsChanged(rows, program)].sort();
  assert.deepEqual(names(program), []);
  assert.deepEqual(names([row("a"), row("c")]), ["b"], "a row deleted");
  assert.deepEqual(names([row("a"), row("b", "motorwinds"), row("c")]), ["b"], "a row's event changed");
  assert.deepEqual(names([row("a"), row("b", "nothing", [{ term: "going_up", holds: true }]), row("c")]), ["b"]);
  assert.deepEqual(names([row("a"), row("b"), row("c"), row("d")]), ["d"], "a row added");
  assert.deepEqual(names([row("b"), row("a"), row("c")]).length, 1, "a row moved");
});
