// What a test reads off the page of combsweep and does on it, in any engine:
// the status line, the canvas's pixels, Escape, and the workers the program
// runs on. `tab` is a tab as tests/web/engines.cjs describes it.
'use strict';

const assert = require('node:assert/strict');
const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {pause, poll} = require('./poll.cjs');

// Polls `fn(...args)` in the page until it is truthy; its value. A poll that fails (the page
// going away as it reloads, say) is tried again; after the bound, the wait fails, with the
// last poll's failure if it failed.
async function wait_for(tab, what, bound_ms, fn, ...args) {
  let failure = '';
  const value = await poll(bound_ms, async () => {
    try {
      failure = '';
      return await tab.evaluate(fn, ...args);
    } catch (error) {
      failure = ` (the last poll failed: ${error.message})`;
      return false;
    }
  });
  if (!value) {
    throw new Error(`${what}: not within ${bound_ms} ms${failure}`);
  }
  return value;
}

// The status line's text.
function status_of(tab) {
  return tab.evaluate(() => document.getElementById('status').textContent);
}

// Waits until the status line matches `pattern`; its text.
function wait_for_status(tab, pattern, bound_ms) {
  return wait_for(tab, `a status that matches ${pattern}`, bound_ms, (source) => {
    const text = document.getElementById('status').textContent;
    return new RegExp(source).test(text) ? text : '';
  }, pattern.source);
}

// True once canvas row `y` shows something other than black.
function row_shows(y) {
  const canvas = document.getElementById('canvas');
  if (canvas.height <= y) {
    return false;
  }
  const row = canvas.getContext('2d').getImageData(0, y, canvas.width, 1).data;
  return row.some((byte, i) => i % 4 !== 3 && byte !== 0);
}

// Waits until row `y` of the canvas shows (the last row by default), then two display frames
// more, by which the program, which draws a row in microseconds, has had all of it shown.
async function wait_for_row(tab, bound_ms, y = 479) {
  await wait_for(tab, `row ${y} of the canvas`, bound_ms, row_shows, y);
  await tab.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(1)))));
}

// The canvas as raw pixel values 0xRRGGBB, little-endian 32-bit words, and its size.
async function read_canvas(tab) {
  const read = await tab.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < rgba.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, rgba.subarray(i, i + 0x8000));
    }
    return {width: canvas.width, height: canvas.height, rgba: btoa(text)};
  });
  const rgba = Buffer.from(read.rgba, 'base64');
  const raw = Buffer.alloc(rgba.length);
  for (let i = 0; i < rgba.length; i += 4) {
    raw.writeUInt32LE((rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2], i);
  }
  return {width: read.width, height: read.height, raw};
}

// How the judgement of a picture is told: the one definition that every language of the tests reads.
const verdicts = require('../../probe/verdicts.json');
const verdict_names = Object.fromEntries(Object.entries(verdicts.statuses).map(([name, code]) => [code, name]));
// The verdict that a status of combsweep-picture-check stands for: 'unreadable' for any other, or none.
const verdict_of_status = (status) => verdict_names[status] || 'unreadable';

// The probe's judgement of the canvas's pixels, by its own tool: {verdict, report}, the verdict
// 'exact' (the undisturbed sweep), 'caught up' (every row one comb of value 10*y, the combs
// swapped where a held-up sweep skipped a phase), 'wrong' or 'unreadable'.
function judge_picture(raw) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'combsweep-canvas.'));
  const file = path.join(dir, 'canvas.raw');
  try {
    fs.writeFileSync(file, raw);
    const done = spawnSync(process.env.COMBSWEEP_PICTURE_CHECK, [file], {encoding: 'utf8'});
    const report = `${done.stdout || ''}${done.stderr || ''}`.trim() || String(done.error);
    return {verdict: verdict_of_status(done.status), report};
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

// Asserts that a judgement is of a valid finished sweep, exact or caught up; the judgement.
function expect_valid(judged, what = 'the canvas') {
  assert.ok(judged.verdict === 'exact' || judged.verdict === 'caught up', `${what}: ${judged.report}`);
  return judged;
}

// Asserts that the canvas's pixels are a valid finished sweep, exact or caught up; the judgement.
function expect_valid_picture(raw, what = 'the canvas') {
  return expect_valid(judge_picture(raw), what);
}

// Runs `run(attempt)`, a whole run that checks what else it must and resolves to the finished
// canvas's pixels, until one is exact, as the probe's one rerun decides (combsweep-exact-runs,
// which COMBSWEEP_EXACT_RUNS names, asked after each run): a run that caught up is taken for a
// busy machine and run again, at most its limit of runs; a wrong one fails at once, and so does
// no exact run at all. Says what it decides, and resolves to how many runs it took. `judge`
// judges a run's pixels: {verdict, report}.
async function expect_exact_runs(run, judge = judge_picture) {
  const runs = [];
  for (;;) {
    const judged = judge(await run(runs.length + 1));
    const status = judged.verdict in verdicts.statuses ? verdicts.statuses[judged.verdict] : verdicts.statuses.wrong;
    runs.push(`${status} ${judged.report.replace(/\s*\n\s*/g, '; ')}`);
    const asked = spawnSync(process.env.COMBSWEEP_EXACT_RUNS, [], {input: `${runs.join('\n')}\n`, encoding: 'utf8'});
    const words = `${asked.stdout || ''}${asked.stderr || ''}`.trim() || String(asked.error);
    if (asked.status === 0) {
      console.log(words);
      return runs.length;
    }
    assert.equal(asked.status, 3, words);  // 3: run again
    console.log(words);
  }
}

// What the page's timeline shows (web/page/timeline.js): its points as {row, ms} (its line is in
// the plot's own units, ms across and rows down, as the plot's data-ms-across and data-area say it
// is scaled), the marks of the skips ({after, before, side, where}), the hold-up's band ({from,
// ms}, or null where none is shaded), the plot's name, and the CSV that its link saves: its file
// name, its header and its lines, each {row, ms, ticks, comb, skip_before, held_ms} (csv null
// while it saves nothing).
function read_timeline(tab) {
  return tab.evaluate(async () => {
    const plot = document.getElementById('timeline');
    const [left, , right] = (plot.dataset.area || '0 0 1 1').split(' ').map(Number);
    const across = Number(plot.dataset.msAcross);
    const points = document.getElementById('timeline-line').getAttribute('points').trim().split(/[\s,]+/)
      .filter(Boolean).map(Number).reduce((pairs, number, i) => {
        if (i % 2 === 0) {
          pairs.push({ms: number});
        } else {
          pairs[pairs.length - 1].row = Math.round(number);
        }
        return pairs;
      }, []);
    const marks = [...document.querySelectorAll('#timeline-marks .skip')].map((mark) => ({
      after: Number(mark.dataset.after), before: Number(mark.dataset.before), where: mark.dataset.where,
      side: mark.classList.contains('L') ? 'L' : mark.classList.contains('R') ? 'R' : '?'}));
    const band = document.getElementById('timeline-hold');
    const link = document.getElementById('timeline-csv');
    let csv = null;
    if (link.href) {
      const [names, ...lines] = (await (await fetch(link.href)).text()).trim().split('\n');
      csv = {file: link.download, names, rows: lines.map((line) => {
        const [row, ms, ticks, comb, skip_before, held_ms] = line.split(',');
        return {row: Number(row), ms: Number(ms), ticks: Number(ticks), comb, skip_before,
                held_ms: held_ms === '' ? null : Number(held_ms)};
      })};
    }
    return {points, marks, csv, name: plot.getAttribute('aria-label'),
            band: band.getAttribute('display') === 'none' ? null
              : {from: Number(band.getAttribute('x')), ms: Number(band.getAttribute('width'))},
            held_shaded: band.getAttribute('display') !== 'none',
            ms_per_unit: across / (right - left)};
  });
}

// Presses Escape on the page and holds it until the page says the program ended; the status.
async function end_with_escape(tab, bound_ms) {
  await tab.key('Escape', true);
  try {
    return await wait_for_status(tab, /combsweep ended with status/, bound_ms);
  } finally {
    await tab.key('Escape', false);
  }
}

// The workers of the page that still run: those it made and did not end (as the page's first
// script counts them), and, where the driver sees them, those the browser still runs.
async function workers_running(tab) {
  const alive = await tab.evaluate(() => window.combsweep_test.workers_alive);
  return tab.workers ? Math.max(alive, tab.workers()) : alive;
}

// Waits until no worker of the page runs any longer; false if some still do after the bound.
async function workers_gone(tab, bound_ms) {
  return poll(bound_ms, async () => (await workers_running(tab)) === 0);
}

// The problems that the page's first script noted in this tab: console errors, uncaught
// exceptions, unhandled rejections.
function page_problems(tab) {
  return tab.evaluate(() => (window.combsweep_test ? window.combsweep_test.problems : []));
}

module.exports = {pause, wait_for, status_of, wait_for_status, wait_for_row, read_canvas, read_timeline, judge_picture,
                  expect_valid_picture, expect_exact_runs, verdict_of_status, end_with_escape,
                  workers_running, workers_gone, page_problems};
