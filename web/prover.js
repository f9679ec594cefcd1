// A worker of the proof: elevator-verify's explorer (prove.js, its code compiled by the
// page and sent along) on the rules it is sent, and the requirements to judge them on, off
// the page's thread, working out the waits of the buttons it is given. It tells the page
// how far it has come and then its answer; sent the waits another worker worked out, it
// answers the whole verdict. The page ends it to cancel.

importScripts("prove.js");

let prover = null;

// Copies the text into the explorer's memory for the call use(address, length), and
// frees it after.
function withText(text, use) {
  const bytes = new TextEncoder().encode(text);
  const at = prover._malloc(bytes.length + 1);
  prover.HEAPU8.set(bytes, at);
  try {
    return use(at, bytes.length);
  } finally {
    prover._free(at);
  }
}

onmessage = async ({ data }) => {
  try {
    if (data.waits !== undefined) {
      for (const w of data.waits) {
        withText(w.witness, (witness, witnessLength) => withText(w.endless_session, (endless, endlessLength) =>
          prover._add_wait(w.bit, w.without_presses, w.worst_wait, w.worst_state, w.loop_first_cycle,
                           w.loop_last_cycle, witness, witnessLength, endless, endlessLength)));
      }
      postMessage({ answer: JSON.parse(prover.UTF8ToString(prover._prove_with_waits())) });
      return;
    }
    prover = await createProver({
      progress: (phase, states) => postMessage({ progress: { phase, states } }),
      instantiateWasm: (imports, received) => {
        WebAssembly.instantiate(data.module, imports).then((instance) => received(instance, data.module),
          (failure) => postMessage({ answer: { error: `the proof stopped: ${failure}` } }));
        return {};
      },
    });
    const answer = JSON.parse(prover.UTF8ToString(
      withText(data.rules, (at, length) => withText(data.requirements, (asked, askedLength) =>
        prover._prove(at, length, data.first, data.end, asked, askedLength)))));
    postMessage({ answer, memory: prover.HEAPU8.length });
  } catch (failure) {
    postMessage({ answer: { error: `the proof stopped: ${failure}` } });
  }
};
