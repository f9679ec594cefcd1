// Links in node, without a browser: what the page writes into the address, and what it
// reads back from links as they are pasted.
import { test } from "node:test";
import assert from "node:assert/strict";
import { linkOf, longestSession, readLink } from "../link.js";

// Sessions of every length modulo 3 whose bytes, taken together, give every base64 digit
// in every place of a group: each byte value at each offset.
function sessions() {
  const all = [];
  for (let length = 1; length <= 6; ++length) {
    for (let shift = 0; shift < 3; ++shift) {
      all.push(Array.from({ length: 256 + length }, (_, i) => (i * 7 + shift * 85) % 256));
      all.push(Array.from({ length }, (_, i) => (255 - i * 51 - shift) & 0xff));
    }
  }
  return all;
}

const digitsOf = (link) => link.slice(3).split("&")[0];

test("a link holds every byte typed and reads back the same, at every length", () => {
  const seen = new Set();
  for (const session of sessions()) {
    for (const ended of [false, true]) {
      const link = linkOf(session, ended, "0123abcd");
      const digits = digitsOf(link);
      assert.match(digits, /^[A-Za-z0-9_-]*$/, "base64url, without padding");
      for (const digit of digits) seen.add(digit);
      assert.deepEqual(readLink(link), { kind: "session", bytes: session, ended, fingerprint: "0123abcd" });
    }
  }
  assert.equal(seen.size, 64, "every digit of the alphabet was written and read");
  assert.ok(seen.has("-") && seen.has("_"));
});

test("links pasted with padding, the standard alphabet or %-escapes read as the same session", () => {
  for (const session of sessions()) {
    const standard = Buffer.from(session).toString("base64");
    const expected = { kind: "session", bytes: session, ended: false, fingerprint: null };
    for (const digits of [standard, standard.replace(/=+$/, ""), encodeURIComponent(standard),
                          Buffer.from(session).toString("base64url")]) {
      assert.deepEqual(readLink(`#s=${digits}`), expected, digits);
    }
  }
});

test("a session that grows gives, cycle after cycle, the link of the whole session", () => {
  const session = [];
  for (const byte of sessions()[0]) {
    session.push(byte);
    assert.equal(linkOf(session, false, "f"), `#s=${Buffer.from(session).toString("base64url")}&v=f`);
  }
});

test("a link says where the page stood in its session: a cycle stepped back to, or of a file", () => {
  const session = [...Buffer.from("f\n3\ne\ny\ne\ny\n")];
  for (const at of [{ cycle: 0, file: false }, { cycle: 1, file: false }, { cycle: 2, file: true }]) {
    const link = linkOf(session, false, "f", at);
    assert.match(link, at.file ? /&f=2&v=f$/ : new RegExp(`&c=${at.cycle}&v=f$`));
    assert.deepEqual(readLink(link), { kind: "session", bytes: session, ended: false, fingerprint: "f", at });
  }
  assert.match(readLink("#s=ZQo&c=x").reason, /"x" is not a number of cycles/);
  assert.match(readLink("#s=ZQo&f=-1").reason, /not a number of cycles/);
});

test("what is not a session is refused with its reason", () => {
  const cases = [
    ["#s=", /empty/],
    ["#s=Z", /length/],
    ["#s=ab*d", /not base64/],
    ["#s=%zz", /%-escapes/],
    ["#s=ab===", /length/],
    ["#s=" + "A".repeat((1 << 22) + 4), /more than a link may/],
  ];
  for (const [hash, reason] of cases) {
    const read = readLink(hash);
    assert.equal(read.kind, "bad", hash.slice(0, 20));
    assert.match(read.reason, reason);
  }
  assert.deepEqual(readLink("#other"), { kind: "none" });
});

test("the longest session a link holds is written and read back; one byte more is not written", () => {
  const longest = Array.from({ length: longestSession }, (_, i) => (i * 31) & 0xff);
  const link = linkOf(longest, true, "0123abcd");
  assert.deepEqual(readLink(link), { kind: "session", bytes: longest, ended: true, fingerprint: "0123abcd" });
  assert.equal(linkOf([...longest, 10], false, "0123abcd"), null);
  assert.match(readLink(`#s=${Buffer.from([...longest, 10]).toString("base64url")}`).reason,
               /more than a link may/);
});

test("a link carries the rules followed and the exercise chosen, with or without a session", () => {
  const rules = "# a sentence with \u00e9 and \"quotes\"\nalways: -> nothing\n";
  for (const session of [[], [102, 10, 51, 10]]) {
    const link = linkOf(session, false, "f", null, rules, "wait-up-0");
    assert.match(link, /&k=\d+-[0-9a-f]{8}&r=[A-Za-z0-9_-]+&x=wait-up-0&v=f$/);
    assert.deepEqual(readLink(link), {
      kind: "session", bytes: session, ended: false, fingerprint: "f", rules: { text: rules }, exercise: "wait-up-0",
    });
  }
  // The program's own rules are never carried.
  assert.doesNotMatch(linkOf([102], false, "f"), /&r=/);
  // An exercise alone, as the page's list links it.
  assert.deepEqual(readLink("#x=fire-reopen_going_down"), { kind: "none", exercise: "fire-reopen_going_down" });
  // Rules that cannot be read leave the session; the page says why.
  assert.deepEqual(readLink("#s=ZQo&r=ab*d").rules, { reason: "it holds characters that are not base64" });
  assert.deepEqual(readLink("#s=ZQo&r=").rules, { reason: "it is empty" });
});

// A link of rules or requirements cut at every length, or with one character changed, is
// never taken for another file: it is refused, or it is the file whole.
test("a cut or altered link of rules or requirements is refused, never taken as another file", async () => {
  const { readFileSync } = await import("node:fs");
  const rules = readFileSync(new URL("../../tests/rules/no_reopening.rules", import.meta.url), "latin1");
  const requirements = readFileSync(new URL("../../tests/requirements/park_at_home.req", import.meta.url), "latin1");
  for (const { name, made, mark, keyMark, text } of [
    { name: "rules", made: () => linkOf([102, 10, 51, 10], false, "f", null, rules, null), mark: "r", keyMark: "k", text: rules },
    { name: "requirements", made: () => linkOf([102, 10, 51, 10], false, "f", null, null, null, requirements),
      mark: "q", keyMark: "qk", text: requirements },
  ]) {
    const link = made();
    assert.equal(readLink(link)[name].text, text);
    const start = link.indexOf(`&${keyMark}=`);
    let refused = 0;
    for (let length = start; length < link.length; length += 1) {
      const read = readLink(link.slice(0, length))[name];
      if (read === undefined) continue;  // cut before the file's key: no file, said nowhere
      assert.ok(read.text === undefined || read.text === text, `${name} cut at ${length}: taken as another file`);
      if (read.reason) refused += 1;
    }
    assert.ok(refused > text.length, `${name}: ${refused} cuts refused`);
    assert.deepEqual(readLink(link.slice(0, link.indexOf(`&${mark}=`)))[name], { reason: "the link is cut short before them" });
    const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    for (let at = link.indexOf(`&${mark}=`) + mark.length + 2; at < link.indexOf("&v="); at += 7) {
      const other = digits[(digits.indexOf(link[at]) + 1) % digits.length];
      const read = readLink(link.slice(0, at) + other + link.slice(at + 1))[name];
      assert.ok(read.text === undefined || read.text === text, `${name}: a change at ${at} is taken as another file`);
    }
    // A link from before the files were keyed is read as it was.
    assert.equal(readLink(link.replace(new RegExp(`&${keyMark}=[^&]*`), ""))[name].text, text);
  }
});

test("a malformed escape is read as what it is, and each bad part of a link is said on its own", () => {
  // A lone or cut %-escape is no exercise of the page's, and throws nothing.
  assert.deepEqual(readLink("#x=%"), { kind: "none", exercise: "%" });
  assert.deepEqual(readLink("#x=%E0%A4%A"), { kind: "none", exercise: "%E0%A4%A" });
  assert.equal(readLink("#s=ZQo&x=%E0%A4%A").exercise, "%E0%A4%A");
  assert.deepEqual(readLink("#s=%E0%A4%A"), { kind: "bad", reason: "its %-escapes are not valid" });
  // An empty session with bad rules: the session is said to be empty, and the rules bad.
  assert.deepEqual(readLink("#s=&r=!!!!"), {
    kind: "bad", reason: "it is empty", rules: { reason: "it holds characters that are not base64" },
  });
});

test("a link of an exercise alone holds an empty session, with or without its #s=", () => {
  assert.deepEqual(readLink("#s=&x=faster-up-0"),
    { kind: "session", bytes: [], ended: false, fingerprint: null, exercise: "faster-up-0" });
  assert.deepEqual(readLink("#x=faster-up-0"), { kind: "none", exercise: "faster-up-0" });
});
