// The proof's worker: elevator-verify's explorer (prove.js) on the rules it is sent, off
// the page's thread. It tells the page how far it has come and then the answer; the page
// ends it to cancel.

importScripts("prove.js");

onmessage = async ({ data }) => {
  try {
    const prover = await createProver({
      progress: (phase, states) => postMessage({ progress: { phase, states } }),
    });
    const bytes = new TextEncoder().encode(data.rules);
    const at = prover._malloc(bytes.length + 1);
    prover.HEAPU8.set(bytes, at);
    const answer = JSON.parse(prover.UTF8ToString(prover._prove(at, bytes.length)));
    postMessage({ answer, memory: prover.HEAPU8.length });
  } catch (failure) {
    postMessage({ answer: { error: `the proof stopped: ${failure}` } });
  }
};
