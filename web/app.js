// The playground: runs the elevator program (elevator.js) in the page, types into it what
// its control panel reads, shows what it writes, and draws the run with the trace tool's
// code (trace.js). The page is the program's pipe: every byte typed is kept, so that the
// session can be downloaded, put in the address and replayed.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);
  const floors = [0, 1, 2, 3, 4, 5, 6];
  const hasUp = (floor) => floor < 6;
  const hasDown = (floor) => floor > 0;
  const announcement = /=(?:Controller|Elevator|User)= /;
  const question = " Continue? ";  // asked once a cycle

  // --- Bytes and text: the program reads and writes bytes; text here is one char a byte.
  const bytesOf = (text) => Array.from(text, (c) => c.charCodeAt(0) & 0xff);
  const textOf = (bytes) => {
    let text = "";
    for (let at = 0; at < bytes.length; at += 8192) {
      text += String.fromCharCode.apply(null, bytes.slice(at, at + 8192));
    }
    return text;
  };
  const toBase64url = (bytes) =>
    btoa(textOf(bytes)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  const fromBase64url = (text) =>
    bytesOf(atob(text.replace(/-/g, "+").replace(/_/g, "/")));

  // --- The run -----------------------------------------------------------------------
  let run = null;
  let trace = null;

  function newRun() {
    return {
      session: [],     // every byte typed, in order
      queue: [],       // bytes typed that the program has not read yet
      next: 0,         // the next byte of the queue to read
      pending: [],     // a session file being stepped through, not typed yet
      pendingAt: 0,
      releasedAt: -1,  // stepping: the length of output at the question let through
      output: [],      // standard output
      errors: [],      // standard error: the fatal report
      inputEnded: false,
      waiting: null,   // the read that waits for the page
      ended: false,
      status: null,
    };
  }

  function setState(state) {
    document.body.dataset.state = state;
  }

  function start() {
    const mine = newRun();
    run = mine;
    setState("running");
    render(true);
    // The program's own main, run so that its end is seen whether main returns or the
    // fatal end calls exit.
    createElevator({
      takeByte: () => takeByte(mine),
      readByte: () => readByte(mine),
      write: (descriptor, bytes) => write(mine, descriptor, bytes),
      print: () => {},
      printErr: () => {},
    })
      .then((program) => program.ccall("main", "number", [], [], { async: true }))
      .then(
        (status) => finish(mine, status),
        (failure) => {
          if (failure && failure.name === "ExitStatus") finish(mine, failure.status);
          else throw failure;
        });
    return mine;
  }

  function atQuestion(r) {
    const n = r.output.length;
    return n >= question.length && textOf(r.output.slice(n - question.length)) === question;
  }

  // The byte the program reads next, at once: from what was typed, or from the session
  // being stepped through (up to the next " Continue? " unless released); -1 at the end
  // of the input, -2 when the page has nothing for it yet.
  function takeByte(r) {
    if (r !== run) return -2;
    if (r.next < r.queue.length) return r.queue[r.next++];
    const held = atQuestion(r) && r.releasedAt !== r.output.length;
    if (r.pendingAt < r.pending.length && !held) {
      const byte = r.pending[r.pendingAt++];
      r.session.push(byte);
      return byte;
    }
    return r.inputEnded ? -1 : -2;
  }

  // The program's read when the page has nothing for it: waits until the page types.
  function readByte(r) {
    if (r !== run) return new Promise(() => {});  // a run left behind never goes on
    const byte = takeByte(r);
    if (byte !== -2) return Promise.resolve(byte);
    return new Promise((resolve) => {
      r.waiting = resolve;
      setState("waiting");
      keepSessionInAddress();
      render(true);
    });
  }

  function wake(r) {
    if (!r.waiting) return;
    const byte = takeByte(r);
    if (byte === -2) return;
    const resolve = r.waiting;
    r.waiting = null;
    setState("running");
    resolve(byte);
  }

  function type(text) {
    if (!run || run.ended) return;
    const bytes = typeof text === "string" ? bytesOf(text) : text;
    for (const byte of bytes) {
      run.session.push(byte);
      run.queue.push(byte);
    }
    keepSessionInAddress();
    wake(run);
  }

  function endInput() {
    if (!run || run.ended) return;
    run.inputEnded = true;
    run.pending = [];
    wake(run);
  }

  function write(r, descriptor, bytes) {
    if (r !== run) return;
    const into = descriptor === 2 ? r.errors : r.output;
    for (let i = 0; i < bytes.length; ++i) into.push(bytes[i]);
    render(false);
  }

  function finish(r, status) {
    if (r !== run || r.ended) return;
    r.ended = true;
    r.status = status;
    setState("ended");
    stopRunning();
    render(true);
  }

  // --- What is shown -----------------------------------------------------------------
  let frame = 0;
  function render(now) {
    if (now) {
      cancelAnimationFrame(frame);
      frame = 0;
      draw();
    } else if (!frame) {
      frame = requestAnimationFrame(() => {
        frame = 0;
        draw();
      });
    }
  }

  let drawnCycles = -1;
  function draw() {
    const r = run;
    if (!r) return;
    const text = textOf(r.output);
    const transcript = $("transcript");
    const pieces = document.createDocumentFragment();
    let plain = "";
    // An announcement is highlighted from its "=Controller=", "=Elevator=" or "=User="
    // on: it may follow a prompt on the same line.
    for (const line of text.split(/(?<=\n)/)) {
      const found = announcement.exec(line);
      if (found) {
        plain += line.slice(0, found.index);
        if (plain) pieces.append(plain);
        plain = "";
        const span = document.createElement("span");
        span.className = "announce";
        span.textContent = line.slice(found.index);
        pieces.append(span);
      } else {
        plain += line;
      }
    }
    if (plain) pieces.append(plain);
    transcript.replaceChildren(pieces);
    transcript.scrollTop = transcript.scrollHeight;
    $("report").textContent = textOf(r.errors);
    showEnd(r);
    showBuilding(text);
    const cycles = text.split(question).length - 1;
    if (cycles !== drawnCycles || r.ended) {
      drawnCycles = cycles;
      showDiagram(r.output);
    }
    const idle = r.ended || !r.waiting;
    for (const id of ["next", "run"]) $(id).disabled = idle;
    $("end-input").disabled = r.ended;
  }

  function showEnd(r) {
    const ended = $("ended");
    ended.hidden = !r.ended;
    if (!r.ended) return;
    if (r.status === 0) {
      ended.textContent = "The run has ended: the answer to \u201c Continue? \u201d was not y (status 0).";
    } else {
      const report = /raised (\S+)(?: : (.*))?/.exec(textOf(r.errors));
      ended.textContent = report
        ? `The run has ended with ${report[1]}${report[2] ? ` (${report[2]})` : ""}, status ${r.status}.`
        : `The run has ended with status ${r.status}.`;
    }
  }

  // The last status report the program wrote.
  function lastStatus(text) {
    const at = text.lastIndexOf("** System status **\n");
    if (at < 0) return null;
    const lines = text.slice(at).split("\n");
    const state = /^Floor -> +(-?\d+), Motor -> (\w+), Direction -> (\w+), Door -> (\w+)$/.exec(lines[1] || "");
    if (!state) return null;
    const pressed = (line) => new Set((line || "").split("->")[1]?.match(/\d+/g)?.map(Number) ?? []);
    return {
      floor: Number(state[1]), motor: state[2], direction: state[3], door: state[4],
      floorButtons: pressed(lines[2]), upButtons: pressed(lines[3]), downButtons: pressed(lines[4]),
    };
  }

  function showBuilding(text) {
    const s = lastStatus(text);
    for (const floor of floors) {
      const cabin = $(`cabin-${floor}`);
      cabin.hidden = !s || s.floor !== floor;
      if (s) {
        cabin.dataset.door = s.door;
        cabin.querySelector(".motor").textContent =
          s.motor === "WINDING" ? "\u25b2" : s.motor === "UNWINDING" ? "\u25bc" : "";
      }
      $(`floor-${floor}`).classList.toggle("lit", !!s && s.floorButtons.has(floor));
      if (hasUp(floor)) $(`up-${floor}`).classList.toggle("lit", !!s && s.upButtons.has(floor));
      if (hasDown(floor)) $(`down-${floor}`).classList.toggle("lit", !!s && s.downButtons.has(floor));
    }
    $("machine").textContent = s
      ? `Floor ${s.floor}, motor ${s.motor}, direction ${s.direction}, door ${s.door}`
      : "";
  }

  function callTrace(name, bytes) {
    const at = trace._malloc(bytes.length + 1);
    trace.HEAPU8.set(bytes, at);
    const result = trace.UTF8ToString(trace[name](at, bytes.length));
    trace._free(at);
    return result;
  }

  function showDiagram(output) {
    if (!trace) return;
    $("diagram").innerHTML = callTrace("_trace_svg", output);
    $("summary").textContent = callTrace("_trace_summary", output);
  }

  // --- The building and the panel ----------------------------------------------------
  function button(id, label, title, keys) {
    const b = document.createElement("button");
    b.type = "button";
    b.id = id;
    b.textContent = label;
    b.setAttribute("aria-label", title);
    b.addEventListener("click", () => type(keys));
    return b;
  }

  function buildBuilding() {
    const building = $("building");
    for (const floor of [...floors].reverse()) {
      const storey = document.createElement("div");
      storey.className = "storey";
      const number = document.createElement("span");
      number.className = "number";
      number.textContent = floor;
      storey.append(number);
      storey.append(hasUp(floor)
        ? button(`up-${floor}`, "\u25b2", `up button at floor ${floor}`, `u\n${floor}\n`)
        : document.createElement("span"));
      storey.append(hasDown(floor)
        ? button(`down-${floor}`, "\u25bc", `down button at floor ${floor}`, `d\n${floor}\n`)
        : document.createElement("span"));
      const shaft = document.createElement("div");
      shaft.className = "shaft";
      const cabin = document.createElement("div");
      cabin.className = "cabin";
      cabin.id = `cabin-${floor}`;
      cabin.hidden = true;
      cabin.innerHTML = '<span class="door"></span><span class="motor"></span>';
      shaft.append(cabin);
      storey.append(shaft);
      building.append(storey);
    }
    const panel = $("cabin-panel");
    for (const floor of floors) {
      panel.append(button(`floor-${floor}`, String(floor), `floor button ${floor} in the cabin`, `f\n${floor}\n`));
    }
  }

  // --- Controls ----------------------------------------------------------------------
  let running = 0;
  function nextCycle() {
    if (!run || run.ended) return;
    if (run.pendingAt < run.pending.length) {
      run.releasedAt = run.output.length;
      wake(run);
    } else {
      type("e\ny\n");
    }
  }
  function stopRunning() {
    clearInterval(running);
    running = 0;
  }
  function startRunning() {
    stopRunning();
    running = setInterval(() => {
      if (run && run.waiting && !run.ended) nextCycle();
    }, 1000 / Number($("rate").value));
  }

  function download(name, bytes) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([new Uint8Array(bytes)], { type: "text/plain" }));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  function keepSessionInAddress() {
    if (!run) return;
    history.replaceState(null, "", `#s=${toBase64url(run.session)}`);
  }

  // The whole session at once, then the end of the input, as a pipe gives it.
  function replay(bytes) {
    start();
    type(bytes);
    endInput();
  }

  function stepThrough(bytes) {
    const r = start();
    r.pending = bytes;
    wake(r);
  }

  function wire() {
    $("next").addEventListener("click", nextCycle);
    $("run").addEventListener("click", startRunning);
    $("pause").addEventListener("click", stopRunning);
    $("rate").addEventListener("change", () => { if (running) startRunning(); });
    $("end-input").addEventListener("click", endInput);
    $("restart").addEventListener("click", () => {
      stopRunning();
      history.replaceState(null, "", location.pathname + location.search);
      start();
    });
    $("download-session").addEventListener("click", () => download("session.txt", run ? run.session : []));
    $("download-run").addEventListener("click", () => download("run.txt", run ? run.output : []));
    $("open-session").addEventListener("change", async (event) => {
      const file = event.target.files[0];
      if (!file) return;
      stopRunning();
      stepThrough(Array.from(new Uint8Array(await file.arrayBuffer())));
      event.target.value = "";
    });
    $("transcript").addEventListener("keydown", (event) => {
      // Ctrl-D ends the input, as at a terminal.
      if (event.ctrlKey && event.key === "d") endInput();
      else if (event.ctrlKey || event.metaKey || event.altKey) return;
      else if (event.key === "Enter") type("\n");
      else if (event.key.length === 1) type(event.key);
      else return;
      event.preventDefault();
    });
  }

  buildBuilding();
  wire();
  createTrace().then((module) => {
    trace = module;
    render(true);
    if (run) showDiagram(run.output);
  });
  const address = /^#s=([A-Za-z0-9_-]*)$/.exec(location.hash);
  if (address) replay(fromBase64url(address[1]));
  else start();
})();
