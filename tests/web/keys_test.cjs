// The page's keys and the program's kept apart, once the sweep has finished:
// Escape typed into a text field of the page stays the field's (the program
// runs on); the wheel over the canvas is the program's (the page does not
// scroll) and elsewhere the page's (it does); the right button over the
// canvas opens no context menu, elsewhere the page keeps its own; Tab moves
// the focus from the page to its Escape button rather than being swallowed;
// and Space on that button presses Escape, through the same keyboard driver as
// the key itself, which ends the program with status 0.
'use strict';

const assert = require('node:assert/strict');
const page_of = require('./page.cjs');
const {run_test} = require('./run.cjs');

// Run in the page's first script: a text field of the page's own, below everything, a page tall
// enough to scroll, and a note of whether each context menu was kept from opening.
function add_a_field_and_room() {
  window.combsweep_menus = [];
  // Read once the event has been handled everywhere.
  window.addEventListener('contextmenu', (event) => {
    setTimeout(() => window.combsweep_menus.push(event.defaultPrevented), 0);
  });
  document.addEventListener('DOMContentLoaded', () => {
    const field = document.createElement('input');
    field.id = 'note';
    document.querySelector('main').appendChild(field);
    document.body.style.minHeight = '400vh';
  });
}

// The point in the middle of an element, in viewport coordinates.
function middle_of(id) {
  const box = document.getElementById(id).getBoundingClientRect();
  return {x: box.left + box.width / 2, y: box.top + box.height / 2};
}

// Holds `key` down for 300 ms on whatever has the focus.
async function tap_key(tab, key) {
  await tab.key(key, true);
  await page_of.pause(300);
  await tab.key(key, false);
}

run_test('the page keeps its own keys, the wheel and the menu, and Space on its Escape button ends it',
         async (test) => {
  const {url} = await test.serve({before: add_a_field_and_room});
  const tab = await test.open(test.browser, url);
  await page_of.wait_for_row(tab, 60000);

  await tab.evaluate(() => document.getElementById('note').focus());
  await tap_key(tab, 'Escape');
  await page_of.pause(300);
  assert.match(await page_of.status_of(tab), /^Running combsweep/, 'Escape in the page\'s text field ended it');
  console.log('ok: Escape typed into a text field of the page stays the field\'s');
  await tab.evaluate(() => {
    document.activeElement.blur();
    window.scrollTo(0, 0);  // where focusing the field took the page
  });

  const canvas = await tab.evaluate(middle_of, 'canvas');
  await tab.wheel_at(canvas.x, canvas.y, 400);
  await page_of.pause(300);
  assert.equal(await tab.evaluate(() => window.scrollY), 0, 'the page scrolled for the wheel over the canvas');
  const heading = await tab.evaluate(() => {
    const box = document.querySelector('h1').getBoundingClientRect();
    return {x: box.left + 10, y: box.top + box.height / 2};
  });
  await tab.wheel_at(heading.x, heading.y, 400);
  await page_of.wait_for(tab, 'the page scrolling for the wheel over its heading', 5000, () => window.scrollY > 0);
  await tab.evaluate(() => window.scrollTo(0, 0));
  console.log('ok: the wheel over the canvas is the program\'s, elsewhere the page\'s');

  await tab.press_at(canvas.x, canvas.y, {button: 2});
  await tab.press_at(heading.x, heading.y, {button: 2});
  assert.deepEqual(await page_of.wait_for(tab, 'two context menus', 5000,
                                          () => window.combsweep_menus.length >= 2 && window.combsweep_menus),
                   [true, false], 'the context menu: kept from opening over the canvas, and only there');
  console.log('ok: no context menu over the canvas, the page\'s own elsewhere');

  await tap_key(tab, 'Tab');
  assert.equal(await tab.evaluate(() => document.activeElement.id), 'escape',
               'Tab did not move the focus to the page\'s Escape button');
  console.log('ok: Tab moves the focus to the Escape button');
  await tap_key(tab, 'Space');
  assert.equal(await page_of.wait_for_status(tab, /combsweep ended with status/, 30000),
               'combsweep ended with status 0', 'Space on the Escape button');
  console.log('ok: Space on the Escape button ends it with status 0');
});
