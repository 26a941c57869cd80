// A crash of the engine's own page process (WebKit's, now and then, on a busy
// machine) is the browser's fault, not the page's: what the web tests and the
// benchmark do about it.
'use strict';

// Runs `attempt()`, once more if it ended with an error that says its browser's page process had
// crashed by itself (mark_crashed), saying so with `say`: a crash is the engine's fault, not the
// page's. A crash that the attempt made on purpose (kill_page_process) does not use up that one
// more attempt: it is followed by one of its own.
async function again_if_crashed(engine, say, attempt) {
  const more = {by_itself: 1, on_purpose: 1};  // the attempts still to be had after each kind
  for (;;) {
    try {
      return await attempt();
    } catch (error) {
      const kind = error.crashed_on_purpose ? 'on_purpose' : 'by_itself';
      if (!error.engine_crashed || more[kind] === 0) {
        throw error;
      }
      more[kind] -= 1;
      const how = kind === 'on_purpose' ? 'was killed by the test' : 'crashed';
      say(`${engine}'s page process ${how} (${error.message.split('\n')[0]}): running it again in a new browser`);
    }
  }
}

// Marks `error` with whether one of `browsers` says its page process crashed, and whether that
// was a kill_page_process of the attempt's own; the error.
function mark_crashed(error, browsers) {
  error.engine_crashed = browsers.some((browser) => browser.crashed && browser.crashed());
  error.crashed_on_purpose = error.engine_crashed && browsers.some((browser) => browser.killed_on_purpose);
  return error;
}

module.exports = {again_if_crashed, mark_crashed};
