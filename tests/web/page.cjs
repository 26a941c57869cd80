// What a test reads off the page of combsweep and does on it: the status
// line, the canvas's pixels, Escape, and the workers the program runs on.
'use strict';

const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

// Waits until the status line matches `pattern`; its text.
async function wait_for_status(page, pattern, bound_ms) {
  await page.waitForFunction((source) => new RegExp(source).test(document.getElementById('status').textContent),
                             {timeout: bound_ms, polling: 20}, pattern.source);
  return page.$eval('#status', (status) => status.textContent);
}

// Waits until the last row of the canvas shows, then two display frames more, by which
// the program, which draws a row in microseconds, has had all of it shown.
async function wait_for_last_row(page, bound_ms) {
  await page.waitForFunction(() => {
    const canvas = document.getElementById('canvas');
    const row = canvas.getContext('2d').getImageData(0, canvas.height - 1, canvas.width, 1).data;
    return row.some((byte, i) => i % 4 !== 3 && byte !== 0);
  }, {timeout: bound_ms, polling: 'raf'});
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

// The canvas as raw pixel values 0xRRGGBB, little-endian 32-bit words.
async function read_canvas(page) {
  const words = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const values = new Array(rgba.length / 4);
    for (let i = 0; i < values.length; ++i) {
      values[i] = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
    }
    return {width: canvas.width, height: canvas.height, values};
  });
  const raw = Buffer.alloc(words.values.length * 4);
  words.values.forEach((value, i) => raw.writeUInt32LE(value, 4 * i));
  return {width: words.width, height: words.height, raw};
}

// Checks the canvas's pixels against the closed form with the probe's own tool
// ("exact" or "combs"); {passed, report}.
function check_picture(mode, raw) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'combsweep-canvas.'));
  const file = path.join(dir, 'canvas.raw');
  try {
    fs.writeFileSync(file, raw);
    const report = execFileSync(process.env.COMBSWEEP_PICTURE_CHECK, [mode, file], {encoding: 'utf8'});
    return {passed: true, report};
  } catch (error) {
    return {passed: false, report: `${error.stdout || ''}${error.stderr || ''}${error.message}`};
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

// Presses Escape on the page and holds it until the page says the program ended; the status.
async function end_with_escape(page, bound_ms) {
  await page.keyboard.down('Escape');
  try {
    return await wait_for_status(page, /combsweep ended with status/, bound_ms);
  } finally {
    await page.keyboard.up('Escape');
  }
}

// Waits until no worker of the page runs any longer; false if some still do after the bound.
async function workers_gone(page, bound_ms) {
  const deadline = Date.now() + bound_ms;
  while (page.workers().length > 0) {
    if (Date.now() > deadline) {
      return false;
    }
    await new Promise((done) => setTimeout(done, 20));
  }
  return true;
}

module.exports = {wait_for_status, wait_for_last_row, read_canvas, check_picture, end_with_escape, workers_gone};
