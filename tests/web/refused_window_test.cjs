// A window that cannot be opened, in the browser, for each way the page can
// refuse it: the page's side failing, its canvas throwing when asked for a
// context, or giving none. (A canvas that allegro.cfg names and the page
// lacks is port_test.cjs's: combsweep reads no files in the browser.) The
// library's error text shows, as it is, in a modal message box with an OK
// button (the program waits for OK: half a second on, it still has not ended
// and its workers still run), or, where the page cannot show its box either,
// in the browser's own alert; then the program ends with status -1 and every
// worker stops.
'use strict';

const assert = require('node:assert/strict');
const page_of = require('./page.cjs');
const {run_test} = require('./run.cjs');

// Run in the page's first script, each on its own: the ways for the window to be refused.
function canvas_gives_no_context() {
  HTMLCanvasElement.prototype.getContext = () => null;
}
function canvas_throws() {
  HTMLCanvasElement.prototype.getContext = () => {
    throw new Error('no context for this test');
  };
}
function canvas_and_dialogs_throw() {
  HTMLCanvasElement.prototype.getContext = () => {
    throw new Error('no context for this test');
  };
  HTMLDialogElement.prototype.showModal = () => {
    throw new Error('no modal dialogs for this test');
  };
}

const cases = [
  {what: 'the canvas gives no context to draw with', before: canvas_gives_no_context, shown_in: 'box',
   text: 'The canvas cannot be drawn on'},
  {what: 'the canvas throws when asked to draw', before: canvas_throws, shown_in: 'box',
   text: 'The canvas cannot be drawn on'},
  {what: 'the canvas throws and the page cannot open its box', before: canvas_and_dialogs_throw, shown_in: 'alert',
   text: 'The canvas cannot be drawn on'},
];

run_test('a refused window shows the library text, waits for OK, then ends with status -1', async (test) => {
  let tab;
  for (const c of cases) {
    const {url} = await test.serve({before: c.before});
    if (tab) {
      await test.visit(tab, url);
    } else {
      tab = await test.open(test.browser, url);
    }
    let text;
    if (c.shown_in === 'box') {
      await page_of.wait_for(tab, `${c.what}: the message box`, 30000,
                             () => document.querySelector('dialog.allegro-message[open]') !== null);
      const box = await tab.evaluate(() => {
        const dialog = document.querySelector('dialog.allegro-message');
        const ok = dialog.querySelector('button').getBoundingClientRect();
        return {text: dialog.querySelector('p').textContent, modal: dialog.matches(':modal'),
                button: dialog.querySelector('button').textContent,
                x: ok.left + ok.width / 2, y: ok.top + ok.height / 2};
      });
      assert.ok(box.modal, `${c.what}: the message box is not modal`);
      assert.equal(box.button, 'OK', c.what);
      text = box.text;
      // The program waits for OK: half a second on, it has not ended (nor got as far as its
      // keyboard), and its workers still run; the Escape button, which would reach no one, is off.
      await page_of.pause(500);
      assert.match(await page_of.status_of(tab), /^Starting combsweep/, `${c.what}: the program did not wait for OK`);
      assert.equal(await tab.evaluate(() => document.getElementById('escape').disabled), true,
                   `${c.what}: the Escape button is enabled before the program's keyboard listens`);
      assert.ok(await page_of.workers_running(tab) > 0, `${c.what}: the program's workers ended before OK`);
      await tab.press_at(box.x, box.y);
    } else {
      // The alert holds the page up until it is accepted, and the program with it.
      text = await tab.accept_alert(30000);
    }
    assert.equal(text, c.text, c.what);

    assert.equal(await page_of.wait_for_status(tab, /combsweep ended with status/, 30000),
                 'combsweep ended with status -1', c.what);
    assert.ok(await page_of.workers_gone(tab, 10000), `${c.what}: workers of the program still run after its end`);
    console.log(`ok: ${c.what}: "${text}" in the ${c.shown_in}, then status -1`);
  }
});
