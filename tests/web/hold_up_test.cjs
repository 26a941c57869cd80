// Holding combsweep up from its page (web/page/hold_up.js), as a busy machine
// would. Held from the address (index.html?hold-up-at=ROW&hold-up-for=MS) as
// it draws row 150, for 50, 140 and 250 ms, the sweep catches up as the
// program's rule says (no skip, the left comb once, each comb once), after the
// row held; the page's words name the skips that the probe's own tool finds on
// the canvas; and the timeline (the port's record of the drawing) shows a flat
// step of the hold's length at that row, within a display frame, then a
// climb of as many rows as the ticks that waited give, and a mark at each
// skip. The page's Escape button pressed during a hold of a second ends the
// program with status 0 (it keeps Escape down until then), and the page says
// there is nothing to judge, every watcher of the page ending with the
// program; the keyboard's Escape tapped during a hold goes unseen, as the
// program's rule has it, and the page says why. The control: off while the
// page loads, on while the program draws, off once the sweep has finished;
// pressed, it holds the next row, and the focus goes on to the next control.
// Nothing is said when nobody holds it up; a row near the end is held, and
// the words say why no skip shows; an address the page cannot use is said,
// cut to a readable length, and the sweep runs untouched.
'use strict';

const assert = require('node:assert/strict');
const page_of = require('./page.cjs');
const {run_test} = require('./run.cjs');
const {start_slow_link} = require('./server.cjs');

// The hold-up control and what the page says of a hold-up.
function control() {
  return {off: document.getElementById('hold-up').disabled && document.getElementById('hold-up-for').disabled,
          said: document.getElementById('hold-up-said').textContent,
          failed: document.getElementById('hold-up-said').classList.contains('failed')};
}

// The skips that a text names ("the left comb skipped a phase between rows 113 and 114", or the
// probe's "the left comb between rows 113 and 114"), as "113-114:L" words in the order of rows.
function skips_named(text) {
  return [...text.matchAll(/(the left comb|the right comb|a comb)(?: skipped a phase)? between rows (\d+) and (\d+)/gi)]
    .map(([, comb, after, before]) => ({after: Number(after),
                                        word: `${after}-${before}:${{'the left comb': 'L', 'the right comb': 'R'}[comb.toLowerCase()] || '?'}`}))
    .sort((one, other) => one.after - other.after)
    .map((skip) => skip.word);
}

// The skips in the probe's report of a picture, which names the first six of them and counts
// them all: the page's skips must be as many, the first six the same.
function expect_skips_as_probe(said, report, what) {
  const page = skips_named(said);
  const probe = skips_named(report);
  const counted = /(\d+) phases? (?:was|were) skipped/.exec(report);
  assert.equal(page.length, counted ? Number(counted[1]) : 0, `${what}: the page says other skips than the probe finds: ${said}`);
  assert.deepEqual(page.slice(0, probe.length), probe, `${what}: the page says other skips than the probe finds: ${said}`);
  return page;
}

// Waits until the page has said what the catch-up did; its words.
async function catch_up_said(tab) {
  const said = await page_of.wait_for(tab, 'what the catch-up did', 30000, () => {
    const text = document.getElementById('hold-up-said').textContent;
    return /skipped|never reach|came after the last row|nothing to judge|not one that/.test(text) ? text : '';
  }).catch(async (error) => {
    const text = await tab.evaluate(() => document.getElementById('hold-up-said').textContent).catch(() => '?');
    throw new Error(`${error.message}; the page said "${text.slice(0, 300)}"`);
  });
  assert.doesNotMatch(said, /not one that|cannot be told/, 'the page could not judge the picture');
  return said;
}

// What the timeline shows of a hold-up at `row` of `ms`, for `ticks` waiting and `skips` skipped
// phases: the step between the row before and the row held, and the rows drawn at once after it.
function expect_timeline_of_hold(timeline, row, ms, ticks, skips, what) {
  const at = new Map(timeline.points.map((point) => [point.row, point.ms]));
  const frame = 1000 / 60;
  const step = at.get(row) - at.get(row - 1);
  // A tick's two rows come together: the step is the hold, plus the rest of the tick it fell in.
  assert.ok(Math.abs(step - ms) <= frame + 10, `${what}: the step at row ${row} is ${step.toFixed(1)} ms, not ${ms}`);
  // The tick held finishes, then each tick that waited draws two rows, less those skipped.
  const climb = timeline.points.filter((point) => point.row >= row && point.ms - at.get(row) < 1).length;
  const want = 2 + 2 * ticks - skips;
  assert.ok(Math.abs(climb - want) <= 2, `${what}: ${climb} rows drawn at once after the hold, not about ${want}`);
  assert.ok(timeline.held_shaded, `${what}: the hold is not shaded`);
  return {step, climb};
}

// How many phases of each comb a hold-up of `ms` skips, by the program's rule: about ms/10 ticks
// come meanwhile, and the backlog falls through 10 (a left skip) and through 20 (a right skip).
const skips_of = (ms) => ({L: ms >= 110 ? 1 : 0, R: ms >= 210 ? 1 : 0});

// In the page's first script: a note of when the page's own scripts last asked for a callback (a
// display frame or a timer), to see that nothing of it goes on once the program has ended. (A
// driver's own scripts ask too: WebKit's, to bound what it runs in the page.)
function note_callbacks() {
  window.combsweep_callbacks = {last: 0};
  const own = /\/(combsweep|missing|checks|self_isolation|sweep|hold_up|timeline|skips|run_again|page)\.js/;
  for (const name of ['requestAnimationFrame', 'setTimeout', 'setInterval']) {
    const original = window[name].bind(window);
    window[name] = (...args) => {
      if (own.test(new Error().stack || '')) {
        window.combsweep_callbacks.last = performance.now();
      }
      return original(...args);
    };
  }
}

run_test('held up from its page, the sweep catches up, and the page and its timeline say where its combs skipped',
         async (test) => {
  const {url} = await test.serve({before: note_callbacks});
  // Each visit in a browser of its own: WebKit's page process crashed in CI, twice in a row, after
  // five and more visits of this test in one tab, which it does not need.
  let browser = test.browser;
  let tab = null;
  const visit = async (address) => {
    if (tab) {
      await test.retire(browser, tab);
      browser = await test.launch();
    }
    tab = await test.open(browser, address);
    return tab;
  };

  // Held at a row from the address, for each length: the skips where the program's rule puts
  // them, said by the page as the probe's tool finds them, and shown so by the timeline. A run
  // that a busy machine held up more than the page did shows more skips, and runs again.
  for (const ms of [50, 140, 250]) {
    const want = skips_of(ms);
    await page_of.expect_exact_runs(async () => {
      await visit(`${url}?hold-up-at=150&hold-up-for=${ms}`);
      const said = await catch_up_said(tab);
      await page_of.wait_for_row(tab, 60000);
      const judged = page_of.expect_valid_picture((await page_of.read_canvas(tab)).raw, `${ms} ms`);
      const found = expect_skips_as_probe(said, judged.report, `${ms} ms`);
      const [, held_ms, held_at, ticks] = /^combsweep was held up for (\d+) ms while it drew row (\d+)\. .*?(\d+) ticks? came meanwhile/
        .exec(said).map(Number);
      const timeline = await page_of.read_timeline(tab);
      assert.deepEqual(timeline.marks.map((mark) => `${mark.after}-${mark.before}:${mark.side}`), found,
                       `${ms} ms: the timeline's marks`);
      assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
      const counts = {L: found.filter((skip) => skip.endsWith(':L')).length,
                      R: found.filter((skip) => skip.endsWith(':R')).length};
      const as_the_rule_says = counts.L === want.L && counts.R === want.R && held_at === 150 &&
        found.every((skip) => Number(skip.split('-')[0]) >= held_at - 1);
      if (as_the_rule_says) {
        const shown = expect_timeline_of_hold(timeline, held_at, held_ms, ticks, found.length, `${ms} ms`);
        console.log(`${ms} ms: a step of ${shown.step.toFixed(1)} ms at row ${held_at}, then ${shown.climb} rows at once`);
      }
      console.log(`${ms} ms: ${said}`);
      // The verdict the bounded rerun takes: as the rule says, or held up by the machine as well.
      return {verdict: as_the_rule_says ? 'exact' : 'caught up', report: `skips ${found.join(' ') || 'none'}`};
    }, (verdict) => verdict);
    console.log(`ok: held up at row 150 for ${ms} ms, it skipped ${want.L} left and ${want.R} right phases`);
  }

  // The page's Escape button during a long hold: it stays down, and the program ends once the
  // ticks that came meanwhile are replayed; the sweep never finished, and the page says so; and
  // nothing of the page goes on once it has.
  await visit(`${url}?hold-up-at=50&hold-up-for=1000`);
  await page_of.wait_for(tab, 'the program held up', 30000,
                         () => /^combsweep is held up/.test(document.getElementById('hold-up-said').textContent));
  const escape = await tab.evaluate(() => {
    const box = document.getElementById('escape').getBoundingClientRect();
    return {x: box.left + box.width / 2, y: box.top + box.height / 2};
  });
  await tab.press_at(escape.x, escape.y);
  assert.equal(await page_of.wait_for_status(tab, /combsweep ended with status/, 30000),
               'combsweep ended with status 0', 'the Escape button pressed during a hold-up');
  const said = await catch_up_said(tab);
  assert.match(said, /^combsweep was held up for \d+ ms while it drew row 50\. The sweep did not finish, so there is nothing to judge\.$/,
               'what the page says of a sweep that never finished');
  const ended_at = await tab.evaluate(() => performance.now());
  await page_of.pause(1000);
  const last = await tab.evaluate(() => window.combsweep_callbacks.last);
  assert.ok(last < ended_at + 300, `the page asked for a callback ${Math.round(last - ended_at)} ms after the end`);
  console.log(`ok: the Escape button during a hold-up ended it with 0; "${said}"; nothing of the page went on`);

  // The keyboard's Escape tapped during a hold is over before the program looks: unseen, as its rule
  // has it, and the page says why; held down once the program draws again, it ends it.
  await visit(`${url}?hold-up-at=50&hold-up-for=1000`);
  await page_of.wait_for(tab, 'the program held up', 30000,
                         () => /^combsweep is held up/.test(document.getElementById('hold-up-said').textContent));
  await tab.key('Escape', true);
  await page_of.pause(100);
  await tab.key('Escape', false);
  const tapped = await page_of.wait_for(tab, 'the tap explained', 30000, () => {
    const text = document.getElementById('hold-up-said').textContent;
    return /Escape was pressed and let go while combsweep was held up/.test(text) ? text : '';
  });
  assert.match(await page_of.status_of(tab), /^Running combsweep/, 'a tap during the hold-up ended the program');
  assert.equal((await tab.evaluate(control)).failed, false, 'the tap is said as an error');
  assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
  console.log(`ok: Escape tapped during a hold-up went unseen, and the page said why: ${tapped.split('. ').slice(-3).join('. ')}`);

  // The control: off while the page loads, on while the program draws, off once the sweep has
  // finished; pressed mid-sweep, it holds the program up for its length, and says so; the focus
  // goes on to the next control, not to the page.
  const link = await start_slow_link(url, {slow: /combsweep\.wasm$/, bytes_per_second: 200 * 1024});
  test.on_end(link.stop);
  await visit(link.url);
  assert.deepEqual(await tab.evaluate(control), {off: true, said: '', failed: false}, 'while the page loads');
  await page_of.wait_for_status(tab, /^Running combsweep/, 90000);
  const on = await tab.evaluate(() => {
    const box = document.getElementById('hold-up').getBoundingClientRect();
    return {off: document.getElementById('hold-up').disabled, x: box.left + box.width / 2, y: box.top + box.height / 2};
  });
  assert.equal(on.off, false, 'the control is off while the program draws');
  await tab.press_at(on.x, on.y);
  const focused = await tab.evaluate(() => ({id: document.activeElement.id || document.activeElement.tagName,
                                            enabled: !document.activeElement.disabled}));
  const by_control = await catch_up_said(tab);
  assert.match(by_control, /^combsweep was held up for 1[4-9]\d ms while it drew row \d+\./, 'held up by the control');
  assert.ok(focused.id !== 'BODY' && focused.enabled, `the focus went to ${focused.id}`);
  await page_of.wait_for(tab, 'the control off once the sweep has finished', 10000,
                         () => document.getElementById('hold-up').disabled);
  assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
  assert.equal((await tab.evaluate(control)).off, true, 'the control once the program has ended');
  console.log(`ok: the control, off until the program draws and after, the focus on to #${focused.id}: ` +
              `${by_control.split('. ')[0]}`);

  // A row near the end is held, and what the words say of it holds together: the ticks that
  // waited were replayed past the last row, where no skip shows.
  await visit(`${url}?hold-up-at=478&hold-up-for=140`);
  const late = await catch_up_said(tab);
  assert.match(late, /^combsweep was held up for \d+ ms while it drew row 478\. .* The tick that found 10 waiting came after the last row was drawn, so no skipped phase shows in the picture\.$/,
               'a hold-up at row 478');
  assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
  console.log(`ok: held up at row 478: ${late}`);

  // Nobody holds it up: nothing said of it. The address asks for what the page cannot make: said,
  // cut to a readable length, and the sweep untouched.
  const long = 'x'.repeat(10000);
  for (const [query, says] of [['', ''],
                               ['?hold-up-at=abc', 'hold-up-at=abc is not a row from 1 to 479'],
                               ['?hold-up-at=0', 'hold-up-at=0 is not a row from 1 to 479'],
                               ['?hold-up-at=480', 'hold-up-at=480 is not a row from 1 to 479'],
                               [`?hold-up-at=${long}`, `hold-up-at=${'x'.repeat(24)}… is not a row from 1 to 479`],
                               ['?hold-up-at=100&hold-up-for=5000', 'hold-up-for=5000 is not a length from 1 to 1000 ms'],
                               ['?hold-up-for=140', 'hold-up-for goes with hold-up-at']]) {
    await page_of.expect_exact_runs(async () => {
      await visit(url + query);
      await page_of.wait_for_row(tab, 60000);
      const state = await tab.evaluate(control);
      // Nothing at all said where nothing is to be said.
      assert.equal((says ? state.said.includes(says) : state.said === '') && state.failed === Boolean(says), true,
                   `${query.slice(0, 40)}: said "${state.said.slice(0, 200)}"`);
      assert.ok(state.said.length < 200, `${query.slice(0, 40)}: said ${state.said.length} characters`);
      const raw = (await page_of.read_canvas(tab)).raw;
      assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
      return raw;
    });
    console.log(`ok: ${query.slice(0, 40) || 'no hold-up asked for'}: ${says || 'nothing said'}, and the sweep untouched`);
  }
});
