// Waiting without sleeping a fixed time: a condition polled until it holds or
// a bound passes, as the web tests, their drivers and the benchmark wait.
'use strict';

// Resolves after `ms`.
const pause = (ms) => new Promise((done) => setTimeout(done, ms));

// Polls `condition()` (it may return a promise) every `every_ms` until it is truthy, and
// resolves to its value; to false if `bound_ms` passes first. A condition that throws ends
// the wait with its error.
async function poll(bound_ms, condition, every_ms = 20) {
  const deadline = Date.now() + bound_ms;
  for (;;) {
    const value = await condition();
    if (value) {
      return value;
    }
    if (Date.now() > deadline) {
      return false;
    }
    await pause(every_ms);
  }
}

module.exports = {pause, poll};
