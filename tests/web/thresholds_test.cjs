// Held up from the address at the lengths where skips begin (99 and 100 ms,
// 199 and 200 ms), at a left comb's row and a right comb's, and at the last
// rows, the page says what was counted: the length the port slept, the ticks
// its timer gave meanwhile and those waiting when it went on, and for each
// comb its skip, in the picture, after its last row, or none with the most
// that any of its tests found. Each is held against the program's own rule
// applied by the test to the saved timeline (its ticks column, loop_rule.cjs)
// and against the probe's own judgement of the canvas: the words, the CSV's
// combs and skips (row 220's comb too), the timeline's marks and its band,
// the file's name and the plot's name all agree with them. In Firefox with
// its protection against fingerprinting (its clock in steps of 16.7 ms and
// more), the lengths said are those asked for, and the counts the record's.
'use strict';

const assert = require('node:assert/strict');
const page_of = require('./page.cjs');
const {apply_rule, backlog} = require('./loop_rule.cjs');
const {run_test} = require('./run.cjs');
const {engines} = require('./engines.cjs');

// Row 100 and 150 are a left comb's, rows 1 and 477 a right comb's, 479 the last.
const cases = [
  {row: 100, ms: 99}, {row: 100, ms: 100}, {row: 1, ms: 199}, {row: 100, ms: 199}, {row: 100, ms: 200},
  {row: 150, ms: 50}, {row: 300, ms: 1000}, {row: 477, ms: 200}, {row: 477, ms: 201}, {row: 479, ms: 140},
];
const comb_names = {L: 'left', R: 'right'};

// Waits until the page has said what the catch-up did; its words.
async function judged_words(tab) {
  return page_of.wait_for(tab, 'what the catch-up did', 60000, () => {
    const text = document.getElementById('hold-up-said').textContent;
    return /skipped none|skipped a phase|cannot be told|not one that|But the picture/.test(text) ? text : '';
  });
}

// The sentences the page must say of `rule`'s skips, comb by comb.
function sentences_of(rule) {
  const said = [];
  for (const skip of rule.skips) {
    const comb = `The ${comb_names[skip.side]} comb`;
    said.push(skip.where === 'picture' ? `${comb} skipped a phase between rows ${skip.after} and ${skip.before}: tick ${skip.tick}`
                                       : `${comb} skipped a phase after the last row was drawn, where nothing shows`);
    said.push(`found exactly ${skip.waiting} waiting`);
  }
  for (const side of ['L', 'R']) {
    if (!rule.skips.some((skip) => skip.side === side)) {
      said.push(`The ${comb_names[side]} comb skipped none: no tick found exactly ${backlog[side]} waiting at it, ` +
                `the most being ${rule.most[side]}.`);
    }
  }
  return said;
}

// One hold-up in `tab`: what the page said, and the checks against the rule and the timeline.
// `canvas`: the canvas can be read back, and is judged by the probe too.
async function check_hold(tab, {row, ms}, canvas) {
  const what = `held ${ms} ms at row ${row}`;
  const said = await judged_words(tab);
  await page_of.wait_for_row(tab, 60000);
  const timeline = await page_of.read_timeline(tab);
  // What the port said of the hold as it began: the ticks given then, which the row held was
  // tested with (a tick may come between the hold's end and that row's record).
  const held = await tab.evaluate(() => combsweep_sweep.held());
  const raw = canvas ? (await page_of.read_canvas(tab)).raw : null;
  assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');

  const head = new RegExp(`^combsweep was held up for ${ms} ms while it drew row ${row}, the (left|right) comb of tick ` +
                          '(\\d+)\\. Its timer went on ticking, 100 times a second, and gave (\\d+|none) meanwhile');
  const [, , , given] = head.exec(said) || assert.fail(`${what}: the page said "${said}"`);
  const came = given === 'none' ? 0 : Number(given);
  const csv = timeline.csv;
  assert.ok(csv, `${what}: the page saves no CSV`);
  assert.equal(csv.names, 'row,ms,ticks,comb,skip_before,held_ms');
  assert.deepEqual(csv.rows.map((line) => line.row), Array.from({length: 480}, (_, i) => i), `${what}: the CSV's rows`);
  assert.equal(held.ticks, came, `${what}: the ticks counted, as the port said them`);
  const rule = apply_rule(csv.rows.map((line) => line.ticks), row, held.ticks_before, came);

  for (const part of [...sentences_of(rule), `${rule.waiting_after} were waiting when it went on`]) {
    assert.ok(said.includes(part), `${what}: the page does not say "${part}": "${said}"`);
  }
  assert.doesNotMatch(said, /But the picture|cannot be told/, `${what}: ${said}`);
  assert.deepEqual(csv.rows.map((line) => line.comb), rule.sides.map((side) => comb_names[side]), `${what}: the combs`);
  assert.ok(csv.rows[220].comb, `${what}: row 220 has no comb`);
  const in_picture = rule.skips.filter((skip) => skip.where === 'picture');
  assert.deepEqual(csv.rows.filter((line) => line.skip_before === 'yes').map((line) => line.row),
                   in_picture.map((skip) => skip.before), `${what}: the CSV's skips`);
  assert.deepEqual(timeline.marks.map((mark) => `${mark.side} ${mark.where} ${mark.after}-${mark.before}`),
                   rule.skips.map((skip) => `${skip.side} ${skip.where} ${skip.after}-${skip.before}`),
                   `${what}: the timeline's marks`);
  assert.deepEqual(csv.rows.filter((line) => line.held_ms !== null).map((line) => `${line.row}:${line.held_ms}`),
                   [`${row}:${ms}`], `${what}: the CSV's hold-up`);
  assert.equal(csv.file, `combsweep-timeline-held-${ms}ms-at-row-${row}.csv`);
  assert.ok(timeline.band && timeline.band.ms === ms, `${what}: the band is ${JSON.stringify(timeline.band)}`);
  assert.ok(timeline.band.from <= csv.rows[row].ms && timeline.band.from >= csv.rows[row - 1].ms - 0.01,
            `${what}: the band begins at ${timeline.band.from} ms, not between rows ${row - 1} and ${row}`);
  assert.ok(timeline.name.includes(`held up for ${ms} ms at row ${row} while its timer gave ${came} tick`),
            `${what}: the plot's name is "${timeline.name}"`);
  if (raw) {
    const judged = page_of.expect_valid_picture(raw, what);
    const probe = [...judged.report.matchAll(/(left|right|a) comb between rows (\d+) and (\d+)/g)];
    assert.equal(probe.length, in_picture.length, `${what}: the probe finds ${judged.report}`);
    probe.forEach(([, side, after, before], i) => {
      assert.ok(Number(after) <= in_picture[i].after && Number(before) >= in_picture[i].before &&
                (side === 'a' || side === comb_names[in_picture[i].side]), `${what}: the probe finds ${judged.report}`);
    });
  }
  return {came, rule};
}

run_test('held up at the thresholds and the last rows, the page says what the record and the rule say',
         async (test) => {
  const {url} = await test.serve();
  // Each visit in a browser of its own, as the hold-up test's (WebKit's page process tires).
  let browser = test.browser;
  let tab = null;
  const visit = async (address, launch) => {
    if (tab) {
      await test.retire(browser, tab);
    }
    browser = tab || launch ? await test.launch(launch) : browser;
    tab = await test.open(browser, address);
    return tab;
  };
  for (const each of cases) {
    await visit(`${url}?hold-up-at=${each.row}&hold-up-for=${each.ms}`);
    const {came, rule} = await check_hold(tab, each, true);
    console.log(`ok: held ${each.ms} ms at row ${each.row}: ${came} came, ${rule.waiting_after} waiting, skips ` +
                `${rule.skips.map((skip) => `${skip.side}@${skip.where === 'after' ? 'after' : skip.before}`).join(' ') || 'none'}`);
  }

  // A browser that steps its clock: the same words of what was counted, the lengths as asked.
  const coarse = engines[test.engine].off.canvas_reading;
  if (typeof coarse === 'string') {
    console.log(`skipped: a browser that resists fingerprinting, in ${test.engine}: ${coarse}`);
    return;
  }
  for (const each of [{row: 150, ms: 140}, {row: 100, ms: 99}]) {
    await visit(`${url}?hold-up-at=${each.row}&hold-up-for=${each.ms}`, coarse);
    const {came} = await check_hold(tab, each, false);
    console.log(`ok: resisting fingerprinting, held ${each.ms} ms at row ${each.row}: said as asked, ${came} came`);
  }
});
