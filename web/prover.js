// The worker of the proof: elevator-verify's explorer (prove.js, its code compiled by the
// page and sent along) on the rules it is sent, and the requirements to judge them on, off
// the page's thread. It tells the page how far it has come and then its answer. The page
// ends it to cancel.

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
        prover._prove(at, length, asked, askedLength)))));
    postMessage({ answer });
  } catch (failure) {
    postMessage({ answer: { error: `the proof stopped: ${failure}` } });
  }
};
