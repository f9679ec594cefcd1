// The rules editor's reckoning in node, without a browser: where a run under new rules
// departs from the one shown.
import { test } from "node:test";
import assert from "node:assert/strict";
import { departure } from "../rules.js";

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
