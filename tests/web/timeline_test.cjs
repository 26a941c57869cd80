// The timeline beside the picture (web/page/timeline.js), the magnified views
// of the skips (skips.js), the CSV the page saves and the slow replay
// (replay.js), after a hold-up of 140 ms at row 150: the CSV has a line a row
// drawn, every one at the time the plot shows it at, the skips before the
// rows where the probe's own tool finds them on the canvas, and the comb of
// each row as those skips leave it; each skip in the picture has a view of
// the rows around it, their dots as circles (the left comb) or squares (the
// right), with the row numbers and the same in words. Replay slowly plays
// the sweep again from its record: the canvas cleared and drawn again, the
// timeline's line drawn again, the ticks that waited a step each with the
// count of those waiting, and the left comb's skip marked and said as it
// happens; at its end the canvas and the timeline are as the sweep left
// them. Rows that display frames tell out of the order they were drawn in
// go in their places. On a phone the timeline fits below the picture. With Firefox's
// protection against fingerprinting, which blanks what a page reads back from
// a canvas, the page's words still name the left comb's skip: it judges the
// program's own screen, not the canvas.
'use strict';

const assert = require('node:assert/strict');
const page_of = require('./page.cjs');
const {run_test} = require('./run.cjs');
const {engines} = require('./engines.cjs');

const hold_up = '?hold-up-at=150&hold-up-for=140';

// The views of the skips: for each, its caption, and the rows it shows with the shape of their dots.
function skip_views() {
  return [...document.querySelectorAll('#skip-views .skip-view')].map((view) => ({
    caption: view.querySelector('figcaption').textContent,
    rows: [...view.querySelectorAll('g.comb')].map((row) => ({
      row: Number(row.dataset.row), circles: row.querySelectorAll('circle').length,
      squares: row.querySelectorAll('rect').length})),
  }));
}

// Waits for the words of the hold-up's catch-up; the words.
function catch_up_said(tab) {
  return page_of.wait_for(tab, 'what the catch-up did', 60000, () => {
    const text = document.getElementById('hold-up-said').textContent;
    return /skipped a phase|skipped none|not one that|cannot be told/.test(text) ? text : '';
  });
}

run_test('the timeline, its CSV and the views of the skips show what the loop did', async (test) => {
  const {url} = await test.serve();
  let tab = null;
  await page_of.expect_exact_runs(async () => {
    if (tab) {
      await test.visit(tab, url + hold_up);
    } else {
      tab = await test.open(test.browser, url + hold_up);
    }
    await catch_up_said(tab);
    await page_of.wait_for_row(tab, 60000);
    const judged = page_of.expect_valid_picture((await page_of.read_canvas(tab)).raw, 'the canvas');
    const timeline = await page_of.read_timeline(tab);
    const views = await tab.evaluate(skip_views);
    assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');

    // The CSV: a line a row, as the plot has it.
    const csv = timeline.csv;
    assert.ok(csv, 'the page saves no CSV');
    assert.equal(csv.names, 'row,ms,ticks,comb,skip_before,held_ms');
    assert.deepEqual(csv.rows.map((line) => line.row), Array.from({length: 480}, (_, row) => row), 'the rows of the CSV');
    assert.deepEqual(timeline.points.map((point) => point.row), csv.rows.map((line) => line.row), 'the plot\'s rows');
    const off = csv.rows.map((line, i) => Math.abs(line.ms - timeline.points[i].ms))
      .reduce((most, each) => Math.max(most, each), 0);
    assert.ok(off <= 0.01, `the plot puts a row ${off.toFixed(3)} ms from the CSV's time`);
    // Its skips, where the probe's tool finds them, and the combs as they leave them.
    const probe = [...judged.report.matchAll(/(left|right) comb between rows (\d+) and (\d+)/g)]
      .map(([, side, after, before]) => ({side: side === 'left' ? 'L' : 'R', after: Number(after), before: Number(before)}));
    const skipped = csv.rows.filter((line) => line.skip_before === 'yes').map((line) => line.row);
    assert.deepEqual(skipped, probe.map((skip) => skip.before), `the CSV's skips: ${judged.report}`);
    assert.deepEqual(timeline.marks.filter((mark) => mark.where === 'picture')
      .map(({side, after, before}) => ({side, after, before})), probe, 'the timeline\'s marks');
    for (const line of csv.rows.slice(1)) {
      const before = csv.rows[line.row - 1].comb;
      assert.equal(line.comb === before, line.skip_before === 'yes',
                   `rows ${line.row - 1} and ${line.row}: ${before}, ${line.comb}, skip before: ${line.skip_before}`);
    }
    assert.deepEqual(csv.rows.slice(0, 2).map((line) => line.comb), ['left', 'right'], 'the first rows\' combs');

    // A view of each skip: the rows around it, each row's dots in its comb's shape, said in words.
    assert.equal(views.length, probe.length, 'a view of each skip');
    views.forEach((view, i) => {
      const skip = probe[i];
      assert.ok(view.rows.some((row) => row.row === skip.after) && view.rows.some((row) => row.row === skip.before),
                `the view of the skip between rows ${skip.after} and ${skip.before} shows rows ` +
                `${view.rows.map((row) => row.row).join(', ')}`);
      for (const row of view.rows) {
        const comb = csv.rows[row.row].comb;
        assert.ok(comb === 'left' ? row.circles > 0 && row.squares === 0 : row.squares > 0 && row.circles === 0,
                  `row ${row.row} of the ${comb} comb has ${row.circles} circles and ${row.squares} squares`);
      }
      assert.match(view.caption, new RegExp(`Between rows ${skip.after} and ${skip.before} the ` +
                                            `${skip.side === 'L' ? 'left' : 'right'} comb skipped a phase`));
    });
    const as_asked = probe.length === 1 && probe[0].side === 'L' && probe[0].after >= 150;
    console.log(`the CSV: ${csv.rows.length} rows, skips before ${skipped.join(', ') || 'none'}; ` +
                `${views.length} views: ${views.map((view) => view.caption).join(' | ')}`);
    return {verdict: as_asked ? 'exact' : 'caught up', report: judged.report};
  }, (verdict) => verdict);
  console.log('ok: the CSV, the plot, its marks and the views of the skips agree with each other and with the probe');

  // Replay slowly, from the record: the canvas drawn again from black, the timeline's line again,
  // the count of the ticks waiting as they are drawn, the skip marked and said as it happens; at
  // the end, the canvas and the timeline as the sweep left them.
  await test.visit(tab, url + hold_up);
  await catch_up_said(tab);
  await page_of.wait_for_row(tab, 60000);
  const left = (await page_of.read_canvas(tab)).raw;
  const replay = await tab.evaluate(() => {
    const button = document.getElementById('replay');
    button.scrollIntoView({block: 'center'});
    const box = button.getBoundingClientRect();
    return {x: box.left + box.width / 2, y: box.top + box.height / 2, off: button.getAttribute('aria-disabled')};
  });
  assert.equal(replay.off, 'false', 'Replay slowly once the sweep is judged');
  await tab.press_at(replay.x, replay.y);
  const over = await page_of.wait_for(tab, 'the replay over', 90000, () => {
    // What each poll saw, kept in the page between polls.
    const seen = window.combsweep_replay_seen || (window.combsweep_replay_seen = {black: false, counts: [], said: '',
                                                                                  marked: 0});
    const plot = document.getElementById('timeline');
    const canvas = document.getElementById('canvas');
    const last = canvas.getContext('2d').getImageData(0, 479, canvas.width, 1).data;
    seen.black = seen.black || (plot.dataset.replaying === 'yes' && !last.some((byte, i) => i % 4 !== 3 && byte !== 0));
    const label = document.getElementById('timeline-waiting');
    if (plot.dataset.replaying === 'yes' && label.getAttribute('display') !== 'none') {
      seen.counts.push(label.textContent);
    }
    const said = document.getElementById('replay-said').textContent;
    if (/found exactly/.test(said)) {
      seen.said = said;
      seen.marked = document.querySelectorAll('#timeline .replayed').length;
    }
    return plot.dataset.replaying === 'no' ? seen : null;
  }).catch(async (error) => {
    throw new Error(`${error.message}: ${JSON.stringify(await tab.evaluate(() => window.combsweep_replay_seen))}`);
  });
  assert.ok(over.black, 'the replay did not begin from a black canvas');
  assert.ok(over.counts.some((text) => /^tick \d+: \d+ ticks waiting$/.test(text)), `the counts shown: ${over.counts}`);
  assert.match(over.said, /^Tick \d+ found exactly 10 waiting, so the left comb skipped its phase/, 'the skip said');
  assert.ok(over.marked >= 1, 'the skip marked as it happened');
  const after_replay = await tab.evaluate(() => ({
    marks: document.querySelectorAll('#timeline .replayed').length,
    line: document.getElementById('timeline-line').getAttribute('display'),
    said: document.getElementById('replay-said').textContent}));
  assert.deepEqual(after_replay, {marks: 0, line: 'inline',
                                  said: 'The replay is over: the picture and the timeline are as the sweep left them.'},
                   'after the replay');
  assert.ok((await page_of.read_canvas(tab)).raw.equals(left), 'the canvas after the replay is not the sweep\'s');
  assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
  console.log(`ok: replayed slowly from a black canvas, ${new Set(over.counts).size} counts shown, "${over.said}", ` +
              'and the picture and the timeline as they were after it');

  // A display frame may tell a row drawn just after another that the frame before missed (the
  // page's frame looked at it a moment too soon): each goes in its place, in the timeline and its
  // record, as the program drew them. Told here as the port tells them, on a page whose program
  // never starts (its module is not there), so that no row of a program's comes between.
  const quiet = await test.serve({without: ['combsweep.wasm']});
  await test.visit(tab, quiet.url);
  await page_of.wait_for(tab, 'the page failing, with no module', 30000,
                         () => document.getElementById('status').classList.contains('failed'));
  const placed = await tab.evaluate(() => {
    const tell = (lines, ms) => window.dispatchEvent(new CustomEvent('allegro-drawn', {
      detail: {lines, ms, ticks: lines.map(() => 1)}}));
    tell([1, 2], [9.5, 19.4]);
    tell([0], [9.4]);
    tell([3], [19.4]);  // at the same time as row 2, by a coarse clock: after it, by its row
    // x,y pairs, written "x,y x,y" or "x y x y" as the engine has it: the rows are every second.
    const numbers = document.getElementById('timeline-line').getAttribute('points').trim().split(/[\s,]+/);
    return {rows: combsweep_sweep.rows.map((each) => each.row),
            points: numbers.filter((_, i) => i % 2 === 1).map(Number)};
  });
  assert.deepEqual(placed, {rows: [0, 1, 2, 3], points: [0, 1, 2, 3]}, 'rows told out of order');
  test.forgive(test.browser, /combsweep\.wasm|status of 404/);
  console.log('ok: a row told after one drawn later goes in its place, in the timeline and its record');

  // On a phone, the timeline fits below the picture.
  if (test.can.phone === true) {
    await test.visit(tab, 'about:blank');
    await tab.set_viewport({width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true});
    await test.visit(tab, url + hold_up);
    await catch_up_said(tab);
    const laid = await tab.evaluate(() => {
      const canvas = document.getElementById('canvas').getBoundingClientRect();
      const timeline = document.getElementById('timeline').getBoundingClientRect();
      return {canvas_bottom: canvas.bottom, top: timeline.top, left: timeline.left, right: timeline.right,
              width: document.documentElement.clientWidth,
              sideways: document.documentElement.scrollWidth > document.documentElement.clientWidth};
    });
    assert.ok(laid.top >= laid.canvas_bottom && laid.left >= 0 && laid.right <= laid.width && !laid.sideways,
              `on a phone: ${JSON.stringify(laid)}`);
    assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
    console.log(`ok: on a phone the timeline fits below the picture: ${JSON.stringify(laid)}`);
  } else {
    console.log(`skipped: the phone, in ${test.engine}: ${test.can.phone}`);
  }

  // Where the browser blanks what a page reads back from a canvas, the words come all the same.
  const blanking = engines[test.engine].off.canvas_reading;
  if (typeof blanking === 'string') {
    console.log(`skipped: a browser that blanks the canvas, in ${test.engine}: ${blanking}`);
    return;
  }
  const guarded = await test.launch(blanking);
  const guarded_tab = await test.open(guarded, url + hold_up);
  const said = await catch_up_said(guarded_tab);
  const blank = await guarded_tab.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const rgba = canvas.getContext('2d').getImageData(0, 150, canvas.width, 1).data;
    return !rgba.some((byte, i) => i % 4 !== 3 && byte !== 0);
  });
  assert.match(said, /the left comb skipped a phase between rows \d+ and \d+/i, 'with the canvas read back blank');
  assert.equal(await page_of.end_with_escape(guarded_tab, 30000), 'combsweep ended with status 0');
  console.log(`ok: with ${JSON.stringify(blanking)} (row 150 of the canvas reads back ${blank ? 'black' : 'not black'}): ${said}`);
});
