// A worker of the proof: elevator-verify's explorer (prove.js) on the rules it is sent,
// off the page's thread, working out the waits of the buttons it is given. It tells the
// page how far it has come and then its answer; sent the waits another worker worked out,
// it answers the whole verdict. The page ends it to cancel.

importScripts("prove.js");

let prover = null;

// Copies the text into the explorer's memory; calls answer(address, length).
function withText(text, answer) {
  const bytes = new TextEncoder().encode(text);
  const at = prover._malloc(bytes.length + 1);
  prover.HEAPU8.set(bytes, at);
  const result = JSON.parse(prover.UTF8ToString(answer(at, bytes.length)));
  prover._free(at);
  return result;
}

onmessage = async ({ data }) => {
  try {
    if (data.waits !== undefined) {
      postMessage({ answer: withText(data.waits, prover._prove_with_waits) });
      return;
    }
    prover = await createProver({
      progress: (phase, states) => postMessage({ progress: { phase, states } }),
    });
    const answer = withText(data.rules, (at, length) => prover._prove(at, length, data.first, data.end));
    postMessage({ answer, memory: prover.HEAPU8.length });
  } catch (failure) {
    postMessage({ answer: { error: `the proof stopped: ${failure}` } });
  }
};
