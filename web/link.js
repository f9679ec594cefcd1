// The address as a link to a session: "#s=" and the bytes typed in base64url, "&end" when
// the input was ended on purpose, "&c=K" when the page stands at cycle K of them, stepped
// back, with the rest ahead ("&f=K" when they are a file stepped through), and "&v=" with
// the fingerprint of the build that made it; "&k=" with the length and checksum of a rules
// file and "&r=" with the file in base64url when the run follows rules other than the
// program's own, "&qk=" and "&q=" the same of a requirements file, "&x=" and an exercise's
// id. A link is read as leniently as links are pasted (padding, the standard alphabet,
// %-escapes) and refused with a plain reason when it holds no session.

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

// What lets a file a link carries be told whole: its length in bytes and its CRC-32,
// "&k=LENGTH-CRC" before the rules, "&qk=LENGTH-CRC" before the requirements, so that a
// link cut short keeps it.
const fileKey = (bytes) => `${bytes.length}-${crc32(bytes)}`;

// An address told by its length and CRC-32, so that a page may remember the addresses
// it held without keeping copies of long ones.
export const addressKey = (address) => fileKey(new TextEncoder().encode(address));

// The file a link carries under the mark given, held to its key: {text}, or {reason}
// when it cannot be read or is not whole; undefined when the link carries none. A link
// made before the files were keyed has no key, and is read as it was.
function keyedFile(marks, mark, keyMark, tooLong, kind) {
  const carried = marks.find((m) => m.startsWith(`${mark}=`));
  const key = marks.find((m) => m.startsWith(`${keyMark}=`))?.slice(keyMark.length + 1);
  if (carried === undefined) return key === undefined ? undefined : { reason: "the link is cut short before them" };
  const read = bytesOfDigits(carried.slice(mark.length + 1), largestRules, tooLong);
  if (!read.bytes) return read;
  if (key !== undefined && fileKey(read.bytes) !== key) {
    return { reason: "they are cut short or altered: their length or checksum is not the link's" };
  }
  return textOfFile(read.bytes, kind);
}

// The text of a file's bytes, {text}, or {reason} when it starts with a byte order mark,
// which the tools refuse and a decoder would drop without a word; kind: "a rules file".
export function textOfFile(bytes, kind) {
  if (bytes.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) {
    return { reason: `it starts with a byte order mark: ${kind} is plain text; save it without one` };
  }
  return { text: new TextDecoder().decode(new Uint8Array(bytes)) };
}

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
  const carried = keyedFile(marks, "r", "k", "it holds more than a rules file may: 1 MiB", "a rules file");
  const rules = carried === undefined ? {} : { rules: carried };
  const asked = keyedFile(marks, "q", "qk", "it holds more than a requirements file may: 1 MiB",
    "a requirements file");
  if (asked !== undefined) given.requirements = asked;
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

// A file's key and digits, "KEY_MARK=KEY&MARK=DIGITS", kept for the text last asked for.
function keyedMarks(mark, keyMark) {
  const kept = { text: null, marks: "" };
  return (text) => {
    if (kept.text !== text) {
      const bytes = Array.from(new TextEncoder().encode(text));
      Object.assign(kept, { text, marks: `${keyMark}=${fileKey(bytes)}&${mark}=${base64url(bytes)}` });
    }
    return kept.marks;
  };
}
const rulesMarks = keyedMarks("r", "k");
const requirementsMarks = keyedMarks("q", "qk");

// The link of a session, or null when the session is too long for one; at: {cycle, file}
// where the page stands at a cycle of it; rules, the text of the rules followed when
// they are not the program's own; exercise, the id of the exercise chosen.
export function linkOf(session, ended, fingerprint, at = null, rules = null, exercise = null, requirements = null) {
  if (session.length > longestSession) return null;
  const stood = at ? `&${at.file ? "f" : "c"}=${at.cycle}` : "";
  const carried = rules ? `&${rulesMarks(rules)}` : "";
  const asked = requirements !== null ? `&${requirementsMarks(requirements)}` : "";
  const chosen = exercise ? `&x=${exercise}` : "";
  return `#s=${digitsOf(session)}${ended ? "&end" : ""}${stood}${carried}${asked}${chosen}&v=${fingerprint}`;
}
