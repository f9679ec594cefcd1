// The address as a link to a session: "#s=" and the bytes typed in base64url, "&end" when
// the input was ended on purpose, "&c=K" when the page stands at cycle K of them, stepped
// back, with the rest ahead ("&f=K" when they are a file stepped through), and "&v=" with
// the fingerprint of the build that made it; "&k=" with the length and checksum of a rules
// file and "&r=" with the file in base64url when the run follows rules other than the
// program's own, "&q=" with a requirements file in base64url, "&x=" and an exercise's id. A link is read as leniently as links
// are pasted (padding, the standard alphabet, %-escapes) and refused with a plain reason
// when it holds no session.

import { bytesOf, textOf } from "./pipe.js";

// A session longer than this makes an address that browsers refuse.
export const longestSession = 1 << 20;

// Bytes from base64url digits, read as leniently as links are pasted: {bytes} or
// {reason}; more than `largest` bytes is too long.
function bytesOfDigits(data, largest, tooLong) {
  if (data.length > largest * 4) return { reason: tooLong };
  let text;
  try {
    text = decodeURIComponent(data);
  } catch {
    return { reason: "its %-escapes are not valid" };
  }
  if (text.length === 0) return { reason: "it is empty" };
  const padding = /=*$/.exec(text)[0].length;
  const digits = text.slice(0, text.length - padding).replace(/-/g, "+").replace(/_/g, "/");
  if (!/^[A-Za-z0-9+/]*$/.test(digits)) return { reason: "it holds characters that are not base64" };
  if (padding > 2 || digits.length % 4 === 1 || (padding > 0 && (digits.length + padding) % 4 !== 0)) {
    return { reason: "its length is not that of base64" };
  }
  const padded = digits + "=".repeat((4 - (digits.length % 4)) % 4);
  let bytes;
  try {
    bytes = bytesOf(atob(padded));
  } catch {
    return { reason: "it is not base64" };
  }
  return bytes.length > largest ? { reason: tooLong } : { bytes };
}

// An exercise's id as the link spells it, its %-escapes undone where they are whole: a
// malformed one is kept as typed, and said to be no exercise of the page's.
function exerciseOf(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

// The CRC-32 of bytes (the one of zlib and PNG), as eight hex digits.
const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
  return ((crc ^ 0xffffffff) >>> 0).toString(16).padStart(8, "0");
}

// What lets a link's rules be told whole: their length in bytes and their CRC-32, "&k=LENGTH-CRC",
// which stands before them, so that a link cut short keeps it.
const rulesKey = (bytes) => `${bytes.length}-${crc32(bytes)}`;

// The largest rules file a link carries, as the tools read one.
export const largestRules = 1 << 20;

// What the address holds: {kind: "none"}, {kind: "bad", reason}, or {kind: "session",
// bytes, ended, fingerprint}, with at: {cycle, file} when the page stood at a cycle of them,
// rules: {text} or {reason} when the link carries rules ("&r="), requirements: {text} or
// {reason} when it carries them ("&q="), and exercise: its id when it carries one ("&x=",
// or "#x=" alone).
export function readLink(hash) {
  // A link to an exercise alone, as the page's list of them gives it.
  if (hash.startsWith("#x=")) return { kind: "none", exercise: exerciseOf(hash.slice(3).split("&")[0]) };
  if (!hash.startsWith("#s=")) return { kind: "none" };
  const [data, ...marks] = hash.slice(3).split("&");
  const marked = marks.find((mark) => mark.startsWith("x="));
  const exercise = marked === undefined ? undefined : exerciseOf(marked.slice(2));
  const given = exercise === undefined ? {} : { exercise };
  const ended = marks.includes("end");
  const fingerprint = marks.find((mark) => mark.startsWith("v="))?.slice(2) ?? null;
  const stood = marks.find((mark) => mark.startsWith("c=") || mark.startsWith("f="));
  if (stood !== undefined && !/^[cf]=\d{1,9}$/.test(stood)) {
    return { kind: "bad", reason: `its cycle "${stood.slice(2, 20)}" is not a number of cycles` };
  }
  const at = stood === undefined ? {} : { at: { cycle: Number(stood.slice(2)), file: stood[0] === "f" } };
  const carried = marks.find((mark) => mark.startsWith("r="));
  const key = marks.find((mark) => mark.startsWith("k="))?.slice(2);
  let rules = {};
  if (carried !== undefined) {
    const read = bytesOfDigits(carried.slice(2), largestRules, "it holds more than a rules file may: 1 MiB");
    // A link made before rules were keyed has none; one that has a key is held to it.
    const whole = !read.bytes || key === undefined || rulesKey(read.bytes) === key;
    rules = { rules: !whole ? { reason: "they are cut short or altered: their length or checksum is not the link's" }
      : read.bytes ? { text: new TextDecoder().decode(new Uint8Array(read.bytes)) } : read };
  } else if (key !== undefined) {
    rules = { rules: { reason: "the link is cut short before them" } };
  }
  const asked = marks.find((mark) => mark.startsWith("q="));
  if (asked !== undefined) {
    const read = bytesOfDigits(asked.slice(2), largestRules, "it holds more than a requirements file may: 1 MiB");
    given.requirements = read.bytes ? { text: new TextDecoder().decode(new Uint8Array(read.bytes)) } : read;
  }
  // A link of rules, requirements or an exercise alone holds an empty session.
  if (data.length === 0 && (rules.rules?.text !== undefined || exercise !== undefined || given.requirements?.text !== undefined)) {
    return { kind: "session", bytes: [], ended, fingerprint, ...at, ...rules, ...given };
  }
  // A bad session is said, and so are bad rules beside it: each part its own note.
  const session = bytesOfDigits(data, longestSession, "it holds more than a link may: 1 MiB of session");
  if (!session.bytes) return { kind: "bad", reason: session.reason, ...rules, ...given };
  return { kind: "session", bytes: session.bytes, ended, fingerprint, ...at, ...rules, ...given };
}

// The base64url digits of a session that only grows, kept from one link to the next: the
// whole groups of three bytes are encoded once, and only the bytes after them again.
const encoded = { session: null, bytes: 0, digits: "" };
const base64url = (bytes) => btoa(textOf(bytes)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");

function digitsOf(session) {
  if (encoded.session !== session || encoded.bytes > session.length) {
    Object.assign(encoded, { session, bytes: 0, digits: "" });
  }
  const whole = session.length - (session.length % 3);
  if (whole > encoded.bytes) {
    encoded.digits += base64url(session.slice(encoded.bytes, whole));
    encoded.bytes = whole;
  }
  return encoded.digits + base64url(session.slice(whole));
}

// The rules' key and digits, "k=KEY&r=DIGITS", kept for the rules last asked for.
const rulesEncoded = { text: null, mark: "" };
function rulesMark(text) {
  if (rulesEncoded.text !== text) {
    const bytes = Array.from(new TextEncoder().encode(text));
    Object.assign(rulesEncoded, { text, mark: `k=${rulesKey(bytes)}&r=${base64url(bytes)}` });
  }
  return rulesEncoded.mark;
}

// The link of a session, or null when the session is too long for one; at: {cycle, file}
// where the page stands at a cycle of it; rules, the text of the rules followed when
// they are not the program's own; exercise, the id of the exercise chosen.
export function linkOf(session, ended, fingerprint, at = null, rules = null, exercise = null, requirements = null) {
  if (session.length > longestSession) return null;
  const stood = at ? `&${at.file ? "f" : "c"}=${at.cycle}` : "";
  const carried = rules ? `&${rulesMark(rules)}` : "";
  const asked = requirements !== null ? `&q=${base64url(Array.from(new TextEncoder().encode(requirements)))}` : "";
  const chosen = exercise ? `&x=${exercise}` : "";
  return `#s=${digitsOf(session)}${ended ? "&end" : ""}${stood}${carried}${asked}${chosen}&v=${fingerprint}`;
}
