// The page on any screen. On a phone (360x740 CSS pixels at a device pixel
// ratio of 3, touch, no keyboard) the canvas fits the width with its 4:3
// shape, nothing scrolls sideways, the canvas still holds 640x480 pixels and
// every one of them as the sweep draws it, and a tap on the page's Escape
// button, big enough for a finger, ends the program with status 0. On a large
// screen the canvas grows by a whole multiple of its pixels, never smoothed,
// and every pixel is as the sweep draws it.
'use strict';

const assert = require('node:assert/strict');
const page_of = require('./page.cjs');
const {run_test} = require('./run.cjs');

// How the page lays the canvas and the Escape button out, in CSS pixels.
function layout() {
  const canvas = document.getElementById('canvas');
  const box = canvas.getBoundingClientRect();
  const escape = document.getElementById('escape').getBoundingClientRect();
  return {
    viewport: {width: document.documentElement.clientWidth, height: window.innerHeight},
    scrolls_sideways: document.documentElement.scrollWidth > document.documentElement.clientWidth,
    pixels: {width: canvas.width, height: canvas.height},
    box: {left: box.left, right: box.right, width: box.width, height: box.height},
    rendering: getComputedStyle(canvas).imageRendering,
    escape: {x: escape.left + escape.width / 2, y: escape.top + escape.height / 2, width: escape.width,
             height: escape.height},
  };
}

// Waits for the whole sweep and checks that every pixel is as the sweep draws it (exact, or
// caught up where the machine held it up: scaled or not, no pixel is lost or blended).
async function expect_whole_sweep(tab, what) {
  await page_of.wait_for_row(tab, 60000);
  console.log(`${what}: ${page_of.expect_valid_picture((await page_of.read_canvas(tab)).raw, what).report}`);
}

const screens = [
  {what: 'a phone', needs: 'phone', viewport: {width: 360, height: 740, deviceScaleFactor: 3, isMobile: true,
                                                hasTouch: true}},
  {what: 'a large screen', viewport: {width: 1600, height: 1300}},
];

run_test('the canvas fits any screen, and on a phone a tap on the Escape button ends it', async (test) => {
  let tab;
  for (const screen of screens) {
    if (screen.needs && test.can[screen.needs] !== true) {
      console.log(`skipped: ${screen.what}, in ${test.engine}: ${test.can[screen.needs]}`);
      continue;
    }
    const {url} = await test.serve();
    // Set on a blank page: a change of touch screen reloads the page it is made on (puppeteer
    // does), and a page that reloads as the test leaves it has its loads cut off.
    if (tab) {
      await test.visit(tab, 'about:blank');
    } else {
      tab = await test.open(test.browser, 'about:blank');
    }
    if (tab.set_viewport) {
      await tab.set_viewport(screen.viewport);
    } else {
      await tab.set_window_size(screen.viewport.width, screen.viewport.height);
    }
    await test.visit(tab, url);
    await page_of.wait_for_status(tab, /^Running combsweep/, 30000);
    const laid = await tab.evaluate(layout);
    console.log(`${screen.what}: ${JSON.stringify(laid)}`);
    assert.deepEqual(laid.pixels, {width: 640, height: 480}, `${screen.what}: the canvas's own pixels`);
    assert.equal(laid.rendering, 'pixelated', `${screen.what}: the canvas is smoothed when scaled`);
    assert.ok(!laid.scrolls_sideways, `${screen.what}: the page scrolls sideways`);
    assert.ok(laid.box.left >= 0 && laid.box.right <= laid.viewport.width, `${screen.what}: the canvas overflows`);
    assert.ok(Math.abs(laid.box.width * 3 - laid.box.height * 4) < 4, `${screen.what}: the canvas is not 4:3`);

    if (screen.needs === 'phone') {
      // The width it has, less the page's margins of 1rem a side.
      assert.ok(laid.box.width >= laid.viewport.width - 40, `${screen.what}: the canvas does not fill the width`);
      assert.ok(laid.escape.width >= 48 && laid.escape.height >= 48,
                `${screen.what}: the Escape button is smaller than a finger`);
      await expect_whole_sweep(tab, screen.what);
      await tab.press_at(laid.escape.x, laid.escape.y, {kind: 'touch'});
      assert.equal(await page_of.wait_for_status(tab, /combsweep ended with status/, 30000),
                   'combsweep ended with status 0', `${screen.what}: the tap`);
    } else {
      const scale = laid.box.width / 640;
      const room = Math.min((laid.viewport.width - 32) / 640, (laid.viewport.height - 240) / 480);
      assert.ok(Number.isInteger(scale) && scale === Math.max(1, Math.floor(room)),
                `${screen.what}: the canvas is ${laid.box.width} CSS pixels wide, not the largest whole multiple ` +
                `of 640 that fits (room for ${room.toFixed(2)})`);
      assert.ok(scale >= 2, `${screen.what}: the canvas did not grow`);
      await expect_whole_sweep(tab, screen.what);
      assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0', screen.what);
    }
    console.log(`ok: ${screen.what}`);
  }
});
