// One browser test from start to end: its own server and browser, the test's
// body, then the check that no page had a console error or an uncaught
// exception, and both ended whatever happened. A failure ends the process
// with 1, for CTest.
'use strict';

const assert = require('node:assert/strict');
const {launch_browser} = require('./browser.cjs');
const {start_server} = require('./server.cjs');

const web_dir = process.env.COMBSWEEP_WEB_DIR;

// Runs `body({url, browser})` against a server of the browser build; `server` options as start_server's.
function run_test(name, body, server_options = {}) {
  (async () => {
    assert.ok(web_dir, 'COMBSWEEP_WEB_DIR names no browser build');
    const server = await start_server(web_dir, server_options);
    let browser;
    try {
      browser = await launch_browser();
      await body({url: server.url, browser});
      assert.deepEqual(browser.problems, [], 'the page had console errors or uncaught exceptions');
    } finally {
      if (browser) {
        await browser.close();
      }
      await server.stop();
    }
  })().then(() => console.log(`passed: ${name}`), (error) => {
    console.error(`FAILED: ${name}\n${error.stack || error}`);
    process.exitCode = 1;
  });
}

module.exports = {run_test, web_dir};
