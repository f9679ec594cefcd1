// The program's bytes in and out. The program (elevator.js) runs in the page, and the
// page is its pipe: what is typed waits in a queue for the program's reads, bytes ahead
// (a session file stepped through, or the rest of a run stepped back from) are let
// through up to each " Continue? ", and what the program writes is kept byte for byte. Every byte the program is given is kept as the
// run's session, to download and to put in the address.

// Text here is one character a byte.
export const bytesOf = (text) => Array.from(text, (c) => c.charCodeAt(0) & 0xff);
export const textOf = (bytes) => {
  // A typed array's pieces are windows on it, an array's copies.
  const piece = bytes.subarray ? (at) => bytes.subarray(at, at + 8192) : (at) => bytes.slice(at, at + 8192);
  let text = "";
  for (let at = 0; at < bytes.length; at += 8192) text += String.fromCharCode.apply(null, piece(at));
  return text;
};

// What the program writes, kept in one typed array that grows: bytes.length is how much
// there is, bytes.view(from, to) a window on it; bytes.endsWith(text) says whether the
// last bytes are the text's, asked at every write, so without making a string.
function byteStore() {
  const store = {
    data: new Uint8Array(1 << 16),
    length: 0,
    view: (from = 0, to = store.length) => store.data.subarray(Math.max(0, from), to),
    endsWith(text) {
      const from = store.length - text.length;
      if (from < 0) return false;
      for (let at = 0; at < text.length; ++at) {
        if (store.data[from + at] !== text.charCodeAt(at)) return false;
      }
      return true;
    },
    append(bytes) {
      if (store.length + bytes.length > store.data.length) {
        let size = store.data.length;
        while (size < store.length + bytes.length) size *= 2;
        const larger = new Uint8Array(size);
        larger.set(store.data.subarray(0, store.length));
        store.data = larger;
      }
      // The program writes a few bytes at a time: copied one by one, they take less time
      // than a copy of a window.
      if (bytes.length <= 16) {
        for (let at = 0; at < bytes.length; ++at) store.data[store.length + at] = bytes[at];
      } else {
        store.data.set(bytes, store.length);
      }
      store.length += bytes.length;
    },
  };
  return store;
}

// The program gives the browser back its thread after running this long, so that the
// page stays live during a long replay; and a run that writes more than the page can
// hold is stopped.
const yieldAfterMs = 40;
export const largestOutput = 64 << 20;

function newRun() {
  return {
    since: performance.now(),  // when the program last got the thread
    yielding: false,  // the program's next read gives the thread back first
    tooLarge: false,  // stopped: more output than the page holds
    read: 0,         // bytes the program has read
    questions: 0,    // " Continue? " asked so far: the cycles completed
    answered: [],    // answered[k]: the bytes read once question k + 1 was answered
    session: [],     // every byte typed, in order
    queue: [],       // bytes typed that the program has not read yet
    next: 0,         // the next byte of the queue to read
    pending: [],     // the bytes ahead, not read yet: a file, or the rest of a branch
    pendingAt: 0,
    ahead: null,     // what the bytes ahead are: "file" or "branch"
    cyclesAhead: undefined,  // the cycles that the session and the bytes ahead complete
    holdFrom: 1,     // the bytes ahead wait at each question from this many cycles on
    releasedAt: -1,  // stepping: the length of output at the hold let through
    releasedCycle: -1,  // a branch: the questions asked when its hold was let through
    output: byteStore(),  // standard output
    errors: [],      // standard error: the fatal report
    inputEnded: false,
    waiting: null,   // the read that waits for the page
    ended: false,
    status: null,
  };
}

// True when the program has just asked " Continue? ".
export function atQuestion(state, r = state.run) {
  return r.output.endsWith(state.texts.continue_prompt);
}

// The byte the program reads next, at once: from what was typed, or from the session
// being stepped through (up to the next " Continue? " unless released); -1 at the end
// of the input, -2 when the page has nothing for it yet.
function takeByte(state, r, mayYield = true) {
  if (r !== state.run || r.ended) return -2;
  if (mayYield && performance.now() - r.since > yieldAfterMs) {
    r.yielding = true;
    return -2;
  }
  if (r.next < r.queue.length) return handed(state, r, r.queue[r.next++]);
  const held = heldAhead(state, r);
  if (r.pendingAt < r.pending.length && !held) {
    const byte = r.pending[r.pendingAt++];
    r.session.push(byte);
    return handed(state, r, byte);
  }
  return r.inputEnded ? -1 : -2;
}

// The bytes ahead wait at the end of each cycle from holdFrom on, until they are let
// through there: at the first panel for cycle 0; a file at each question; the rest of a
// branch where the run stood, at the panel after the answer and its line feeds.
function heldAhead(state, r) {
  if (r.questions < r.holdFrom || r.releasedAt === r.output.length) return false;
  if (r.read === 0 && r.questions === 0) return true;
  if (r.ahead === "file") return atQuestion(state, r);
  // Let through, the branch's cycle goes on to the next question, whatever the panel
  // writes on the way.
  if (r.releasedCycle === r.questions) return false;
  const answered = r.answered[r.questions - 1];
  return answered !== undefined && r.read >= answered && r.pending[r.pendingAt] !== 10;
}

// Counts a byte the program reads, and where in the session each question was answered.
function handed(state, r, byte) {
  ++r.read;
  // The answer is the first byte read at the question that is not a line feed, which the
  // program skips there.
  const q = r.questions - 1;
  if (q >= 0 && byte !== 10 && r.answered[q] === undefined && atQuestion(state, r)) r.answered[q] = r.read;
  return byte;
}

// The program's read when the page has nothing for it: waits until the page types.
function readByte(state, r, changed) {
  // A run left behind, or stopped, never goes on.
  if (r !== state.run || r.ended) return new Promise(() => {});
  if (r.yielding) {
    r.yielding = false;
    return new Promise((resolve) => setTimeout(() => {
      r.since = performance.now();
      changed(false);
      resolve(readByte(state, r, changed));
    }, 0));
  }
  const byte = takeByte(state, r, false);
  if (byte !== -2) return Promise.resolve(byte);
  return new Promise((resolve) => {
    r.waiting = resolve;
    changed(true);
  });
}

// Gives the waiting read its byte, when there is one now.
function wake(state, changed) {
  const r = state.run;
  if (!r || !r.waiting) return;
  const byte = takeByte(state, r, false);
  if (byte === -2) return;
  r.since = performance.now();
  const resolve = r.waiting;
  r.waiting = null;
  changed(true);
  resolve(byte);
}

// What the program writes, copied at once: the bytes are a window on its memory.
function write(state, r, descriptor, bytes, changed) {
  if (r !== state.run || r.ended) return;
  if (descriptor !== 2 && r.output.length + bytes.length > largestOutput) {
    r.tooLarge = true;
    r.ended = true;
    changed(true);
    return;
  }
  if (descriptor === 2) {
    for (let i = 0; i < bytes.length; ++i) r.errors.push(bytes[i]);
  } else {
    r.output.append(bytes);
  }
  if (descriptor !== 2 && atQuestion(state, r)) ++r.questions;
  changed(false);
}

function finish(state, r, status, changed) {
  if (r !== state.run || r.ended) return;
  r.ended = true;
  r.status = status;
  changed(true);
}

// The program follows the rules of the text before its main runs; the program's own when
// there is none.
function runMain(program, rulesText) {
  if (rulesText) {
    const bytes = new TextEncoder().encode(rulesText);
    const at = program._malloc(bytes.length + 1);
    program.HEAPU8.set(bytes, at);
    const refused = program._follow_rules(at, bytes.length);
    program._free(at);
    if (refused) throw new Error("the program refused rules that the page had read");
  }
  return program.ccall("main", "number", [], [], { async: true });
}

// The rules of the runs: null for the program's own, or the text of a rules file.
export const rulesOf = (state) => state.inForce.file();

// Starts a new run of the program's own main, so that its end is seen whether main
// returns or the fatal end calls exit; changed(now) is told whenever there is more to
// show, now when it cannot wait for the next frame.
export function start(state, changed) {
  const mine = newRun();
  mine.rules = rulesOf(state);  // the rules this run follows
  state.run = mine;
  changed(true);
  globalThis.createElevator({
    takeByte: () => takeByte(state, mine),
    readByte: () => readByte(state, mine, changed),
    write: (descriptor, bytes) => write(state, mine, descriptor, bytes, changed),
    print: () => {},
    printErr: () => {},
  })
    .then((program) => runMain(program, mine.rules))
    .then(
      (status) => finish(state, mine, status, changed),
      (failure) => {
        if (failure && failure.name === "ExitStatus") finish(state, mine, failure.status, changed);
        else throw failure;
      });
  return mine;
}

// Types the bytes (or the text) into the program.
export function type(state, text, changed) {
  const r = state.run;
  if (!r || r.ended) return;
  const bytes = typeof text === "string" ? bytesOf(text) : text;
  for (const byte of bytes) {
    r.session.push(byte);
    r.queue.push(byte);
  }
  wake(state, changed);
}

// Ends the input, as Ctrl-D at a terminal does; what was being stepped through is dropped.
export function endInput(state, changed) {
  const r = state.run;
  if (!r || r.ended) return;
  r.inputEnded = true;
  dropAhead(r);
  wake(state, changed);
}

// Steps through bytes ahead: a session file ("file"), or a run's session stepped back to
// an earlier cycle ("branch"). They go to the program up to each " Continue? " from the
// cycle holdFrom on (0: the program waits at its first panel); cycles is how many the
// whole completes, when known, and otherwise counted by a run of their own under the
// same rules, after which the page is told again.
export function stepThrough(state, bytes, changed, { ahead = "file", holdFrom = 1, cycles } = {}) {
  const r = start(state, changed);
  Object.assign(r, { pending: bytes, ahead, holdFrom, cyclesAhead: cycles });
  wake(state, changed);
  if (cycles === undefined) {
    cyclesOf(state.texts, bytes, r.rules).then((counted) => {
      r.cyclesAhead = counted;
      if (state.run === r) changed(true);
    });
  }
  return r;
}

// Every byte of the run's session and the bytes still ahead of it.
export const wholeSession = (r) => r.session.concat(r.pending.slice(r.pendingAt));

// The bytes typed that a run which ended in a failure did not read: the user's all the
// same, kept for a run under other rules that goes on further. After an answer that ends
// the run, what follows it is not the run's.
export const beyondEnd = (r) =>
  (r.ended && r.status !== 0 ? r.pending.length - r.pendingAt + r.queue.length - r.next : 0);

// Drops the bytes ahead: a press on the way back starts a new branch.
export function dropAhead(r) {
  r.pending = [];
  r.pendingAt = 0;
  r.ahead = null;
  r.cyclesAhead = undefined;
}

// True while the program still has typed bytes to read, as in a replay.
export const replaying = (r) => !!r && !r.ended && !r.waiting && r.next < r.queue.length;

// True while a session file is being stepped through.
export const stepping = (r) => r.pendingAt < r.pending.length;

// Lets the session being stepped through go on past the question it waits at.
export function release(state, changed) {
  state.run.releasedAt = state.run.output.length;
  state.run.releasedCycle = state.run.questions;
  wake(state, changed);
}

// The cycles a session completes, from a run of its own that the page does not show: its
// bytes, then the end of the input. It gives the thread back as a replay does.
export function cyclesOf(texts, bytes, rulesText = null) {
  let at = 0;
  let questions = 0;
  let errors = "";
  let since = performance.now();
  const nextByte = () => (at < bytes.length ? bytes[at++] : -1);
  return globalThis.createElevator({
    takeByte: () => (performance.now() - since > yieldAfterMs ? -2 : nextByte()),
    readByte: () => new Promise((resolve) => setTimeout(() => {
      since = performance.now();
      resolve(nextByte());
    }, 0)),
    write: (descriptor, written) => {
      // The question is written whole, by one write.
      if (descriptor === 1) questions += textOf(written).split(texts.continue_prompt).length - 1;
      if (descriptor === 2) errors += textOf(written);
    },
    print: () => {},
    printErr: () => {},
  })
    .then((program) => runMain(program, rulesText))
    .then(() => 0, () => 0)
    // A check that fails ends the run in a cycle of its own, which asks no question; the
    // report of it comes a piece at a time.
    .then(() => questions + (errors.includes("FAILED_CHECK") ? 1 : 0));
}
