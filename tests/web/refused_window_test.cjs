// A window the library refuses, in the browser: forced through the library's
// own allegro.cfg, put into the program's file system before it starts (it
// names a canvas that the page does not have). The library's error text
// shows, as it is, in a modal message box with an OK button; the program
// waits for OK, then ends with status -1.
'use strict';

const assert = require('node:assert/strict');
const page_of = require('./page.cjs');
const {run_test} = require('./run.cjs');

// Runs in the page before its scripts: the configuration file beside the program, in its working directory.
function add_configuration() {
  window.Module = {
    preRun: [() => window.Module.FS.writeFile('/allegro.cfg', '[graphics]\ncanvas = #no-such-canvas\n')],
  };
}

run_test('a refused window shows the library text in a message box, then ends with status -1', async ({url, browser}) => {
  const page = await browser.open(url, add_configuration);
  await page.waitForSelector('dialog.allegro-message[open]', {timeout: 30000});
  const box = await page.$eval('dialog.allegro-message', (dialog) => ({
    text: dialog.querySelector('p').textContent,
    modal: dialog.matches(':modal'),
    button: dialog.querySelector('button').textContent,
  }));
  assert.equal(box.text, 'No canvas #no-such-canvas on the page');
  assert.ok(box.modal, 'the message box is not modal');
  assert.equal(box.button, 'OK');
  // The program waits for the box: no status yet.
  assert.match(await page.$eval('#status', (status) => status.textContent), /^Running combsweep/);

  await page.click('dialog.allegro-message button');
  assert.equal(await page_of.wait_for_status(page, /combsweep ended with status/, 30000),
               'combsweep ended with status -1');
  assert.ok(await page_of.workers_gone(page, 10000), 'workers of the program still run after its end');
});
