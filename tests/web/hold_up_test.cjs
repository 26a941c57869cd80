// Holding combsweep up from its page (web/page/hold_up.js), as a busy machine
// would. While a hold of a second lasts, the timeline's band and flat step
// grow and the count of ticks waiting rises as the timer gives them, shown in
// the words as in the timeline and told to screen readers no more than about
// twice a second; once it is over, the band
// is as long as the port slept, and the count is the one the words say. The
// page's Escape button pressed during a hold is said at once to be down, and
// seen once the ticks that waited are drawn: the program ends with status 0,
// and what it drew is judged and saved (a sweep that ended early, the replay
// of the ticks that waited in its timeline), every watcher of the page ending
// with the program; the keyboard's Escape tapped during a hold goes unseen,
// as the program's rule has it, and the page says why. The control, by the
// keyboard: off while the page loads, saying why; Enter holds the next row
// and keeps the focus on the control, so that a second Enter does nothing
// but say why; once the sweep has finished, Enter says why it does nothing
// and points to Run again, the page not reloaded. Nothing is said when nobody
// holds it up; an address the page cannot use is said, cut to a readable
// length (a parameter given twice, a length that is not whole), and the sweep
// runs untouched. (The words at the thresholds: thresholds_test.cjs.)
'use strict';

const assert = require('node:assert/strict');
const page_of = require('./page.cjs');
const {run_test} = require('./run.cjs');
const {start_slow_link} = require('./server.cjs');

// The hold-up control and what the page says of a hold-up.
function control() {
  const button = document.getElementById('hold-up');
  return {off: button.getAttribute('aria-disabled') === 'true' && document.getElementById('hold-up-for').disabled,
          why: document.getElementById('hold-up-why').textContent,
          said: document.getElementById('hold-up-said').textContent,
          failed: document.getElementById('hold-up-said').classList.contains('failed'),
          focused: document.activeElement ? document.activeElement.id || document.activeElement.tagName : ''};
}

// Waits until the page has said what the catch-up did; its words.
async function catch_up_said(tab) {
  const said = await page_of.wait_for(tab, 'what the catch-up did', 30000, () => {
    const text = document.getElementById('hold-up-said').textContent;
    return /skipped none|skipped a phase|nothing to judge|cannot be told|not one that/.test(text) ? text : '';
  }).catch(async (error) => {
    const text = await tab.evaluate(() => document.getElementById('hold-up-said').textContent).catch(() => '?');
    throw new Error(`${error.message}; the page said "${text.slice(0, 300)}"`);
  });
  assert.doesNotMatch(said, /not one that|cannot be told|But the picture/, 'the page could not judge the picture');
  return said;
}

// Waits until the program is held up.
function held_now(tab) {
  return page_of.wait_for(tab, 'the program held up', 30000,
                          () => /^combsweep is held up/.test(document.getElementById('hold-up-said').textContent));
}

// In the page's first script: a note of when the page's own scripts last asked for a callback (a
// display frame or a timer), to see that nothing of it goes on once the program has ended. (A
// driver's own scripts ask too: WebKit's, to bound what it runs in the page.)
function note_callbacks() {
  window.combsweep_callbacks = {last: 0};
  const own = /\/(combsweep|missing|checks|self_isolation|sweep|hold_up|timeline|skips|replay|run_again|page)\.js/;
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

run_test('held up from its page, the hold-up grows as it lasts, Escape during it is said, and the control keeps the focus',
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

  // A hold of a second, watched as it lasts: the count rises as the ticks come, the band and the
  // step grow, and the words are said anew about once a second.
  await visit(`${url}?hold-up-at=150&hold-up-for=1000`);
  await held_now(tab);
  const seen = [];
  for (;;) {
    const now = await tab.evaluate(() => {
      const plot = document.getElementById('timeline');
      const band = document.getElementById('timeline-hold');
      return {holding: /^combsweep is held up/.test(document.getElementById('hold-up-said').textContent),
              said: document.getElementById('hold-up-said').textContent,
              quiet: document.getElementById('hold-up-said').getAttribute('aria-live') === 'off',
              told: document.getElementById('hold-up-told').textContent, waiting: Number(plot.dataset.waiting),
              band: Number(band.getAttribute('width')),
              step: document.getElementById('timeline-step').getAttribute('display') !== 'none',
              label: document.getElementById('timeline-waiting').textContent};
    });
    if (!now.holding) {
      break;
    }
    seen.push(now);
    await page_of.pause(50);
  }
  const counts = [...new Set(seen.map((each) => each.waiting))];
  assert.ok(counts.length >= 3 && counts.every((count, i) => i === 0 || count > counts[i - 1]),
            `the count while held: ${counts.join(', ')}`);
  assert.ok(seen.every((each, i) => i === 0 || each.band >= seen[i - 1].band) && seen.at(-1).band > seen[0].band + 200,
            `the band while held: ${seen.map((each) => each.band.toFixed(0)).join(', ')}`);
  assert.ok(seen.every((each) => each.step && /^\d+ ticks? waiting$/.test(each.label)), 'the step and its count');
  // Shown as the count rises; told to screen readers about twice a second, the shown words quiet.
  const shown = new Set(seen.map((each) => each.said)).size;
  const sayings = new Set(seen.map((each) => each.told)).size;
  assert.ok(shown >= 3, `the words shown while held changed ${shown} times in a second`);
  assert.ok(sayings >= 1 && sayings <= 3 && seen.every((each) => each.quiet),
            `the words told while held changed ${sayings} times in a second`);
  assert.match(seen.at(-1).said, /^combsweep is held up, as it draws row 150, for 1000 ms: \d+ ticks? waiting\.$/);
  assert.equal(seen.at(-1).said, `combsweep is held up, as it draws row 150, for 1000 ms: ${seen.at(-1).label}.`,
               'the words and the timeline\'s count');
  const said = await catch_up_said(tab);
  const came = Number(/and gave (\d+) meanwhile/.exec(said)[1]);
  const after = await page_of.read_timeline(tab);
  assert.equal(after.band.ms, 1000, 'the band once the hold is over');
  assert.deepEqual(await tab.evaluate(() => [document.getElementById('hold-up-said').getAttribute('aria-live'),
                                              document.getElementById('hold-up-told').textContent]), [null, ''],
                   'the words told as they change once the hold is over');
  assert.ok(counts.at(-1) <= came && counts.at(-1) >= came - 10, `counted up to ${counts.at(-1)}, and ${came} came`);
  assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
  console.log(`ok: held a second, the count rose ${counts.slice(0, 4).join(', ')}, … ${counts.at(-1)} (${came} came), ` +
              `the band grew to ${seen.at(-1).band.toFixed(0)} ms and is 1000 ms after; said ${sayings} times`);

  // The page's Escape button during a long hold: said at once to be down; the program ends once
  // the ticks that came meanwhile are drawn; what it drew is judged and saved; and nothing of the
  // page goes on once it has ended.
  await visit(`${url}?hold-up-at=50&hold-up-for=1000`);
  await held_now(tab);
  const escape = await tab.evaluate(() => {
    const box = document.getElementById('escape').getBoundingClientRect();
    return {x: box.left + box.width / 2, y: box.top + box.height / 2};
  });
  await tab.press_at(escape.x, escape.y);
  const at_once = await tab.evaluate(() => document.getElementById('hold-up-said').textContent);
  assert.match(at_once, /^combsweep is held up, .* Escape is down: the loop looks at the key only when no tick is waiting/,
               'Escape pressed during the hold, said at once');
  assert.equal(await page_of.wait_for_status(tab, /combsweep ended with status/, 30000),
               'combsweep ended with status 0', 'the Escape button pressed during a hold-up');
  const ended = await catch_up_said(tab);
  assert.match(ended, /^combsweep was held up for 1000 ms while it drew row 50, .* The sweep ended after row (\d+), before its last row\. Escape went down while combsweep was held up: its loop saw it once it had drawn the ticks that waited, and combsweep ended\.$/,
               'what the page says of a sweep ended by Escape during a hold-up');
  const drawn = await page_of.read_timeline(tab);
  const last = Number(/The sweep ended after row (\d+)/.exec(ended)[1]);
  assert.ok(drawn.csv && drawn.csv.rows.length === last + 1 && last > 150,
            `the timeline saved ${drawn.csv ? drawn.csv.rows.length : 'no'} rows, and the sweep ended after row ${last}`);
  const ended_at = await tab.evaluate(() => performance.now());
  await page_of.pause(1000);
  const quiet = await tab.evaluate(() => window.combsweep_callbacks.last);
  assert.ok(quiet < ended_at + 300, `the page asked for a callback ${Math.round(quiet - ended_at)} ms after the end`);
  console.log(`ok: the Escape button during a hold-up: said at once, ended with 0 after row ${last}, judged and ` +
              'saved; nothing of the page went on');

  // The keyboard's Escape tapped during a hold is over before the program looks: unseen, as its rule
  // has it, and the page says why; held down once the program draws again, it ends it.
  await visit(`${url}?hold-up-at=50&hold-up-for=1000`);
  await held_now(tab);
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

  // The control by the keyboard: off while the page loads, saying why; Enter holds the program up
  // and the focus stays; a second Enter does nothing but say why; after the sweep, Enter says why
  // and points to Run again, and the page is not loaded again.
  const link = await start_slow_link(url, {slow: /combsweep\.wasm$/, bytes_per_second: 200 * 1024});
  test.on_end(link.stop);
  await visit(link.url);
  const loading = await tab.evaluate(control);
  assert.deepEqual({off: loading.off, why: loading.why, said: loading.said},
                   {off: true, why: 'Hold it up is on once combsweep draws.', said: ''}, 'while the page loads');
  await page_of.wait_for_status(tab, /^Running combsweep/, 90000);
  await tab.evaluate(() => document.getElementById('escape').focus());
  await tab.key('Tab', true);
  await tab.key('Tab', false);
  assert.equal((await tab.evaluate(control)).focused, 'hold-up', 'Tab from the Escape button');
  await tab.key('Enter', true);
  await tab.key('Enter', false);
  await tab.key('Enter', true);
  await tab.key('Enter', false);
  const twice = await tab.evaluate(control);
  assert.equal(twice.focused, 'hold-up', 'the focus after Enter on the control');
  assert.equal(twice.off, true, 'the control during its hold-up');
  const by_control = await catch_up_said(tab);
  assert.match(by_control, /^combsweep was held up for 140 ms while it drew row \d+,/, 'held up by the control');
  await page_of.wait_for(tab, 'the control off once the sweep has finished', 10000,
                         () => document.getElementById('hold-up').getAttribute('aria-disabled') === 'true' &&
                           /has finished/.test(document.getElementById('hold-up-why').textContent));
  const loads = await tab.evaluate(() => window.combsweep_test.loads);
  await tab.evaluate(() => document.getElementById('hold-up').focus());
  await tab.key('Enter', true);
  await tab.key('Enter', false);
  await page_of.pause(300);
  const finished = await tab.evaluate(control);
  assert.equal(finished.why, 'The sweep has finished, so there is nothing left to hold up: Run again, below, starts a new one.');
  assert.equal(finished.focused, 'hold-up', 'the focus after Enter on the control once the sweep has finished');
  assert.equal(await tab.evaluate(() => window.combsweep_test.loads), loads, 'Enter loaded the page again');
  assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
  console.log(`ok: the control by the keyboard: off while loading, Enter held it (${by_control.split('. ')[0]}), the ` +
              `focus kept, a second Enter and one after the sweep said why: "${finished.why}"`);

  // Nobody holds it up: nothing said of it. The address asks for what the page cannot make: said,
  // cut to a readable length, and the sweep untouched.
  const long = 'x'.repeat(10000);
  for (const [query, says] of [['', ''],
                               ['?hold-up-at=abc', 'hold-up-at=abc is not a row from 1 to 479'],
                               ['?hold-up-at=0', 'hold-up-at=0 is not a row from 1 to 479'],
                               ['?hold-up-at=480', 'hold-up-at=480 is not a row from 1 to 479'],
                               [`?hold-up-at=${long}`, `hold-up-at=${'x'.repeat(24)}… is not a row from 1 to 479`],
                               ['?hold-up-at=100&hold-up-for=5000', 'hold-up-for=5000 is not a whole number of ms from 1 to 1000'],
                               ['?hold-up-at=100&hold-up-for=140.5', 'hold-up-for=140.5 is not a whole number of ms from 1 to 1000'],
                               ['?hold-up-at=100&hold-up-at=200', 'hold-up-at is given more than once'],
                               ['?hold-up-at=100&hold-up-for=99&hold-up-for=100', 'hold-up-for is given more than once'],
                               ['?hold-up-for=140', 'hold-up-for goes with hold-up-at']]) {
    await page_of.expect_exact_runs(async () => {
      await visit(url + query);
      await page_of.wait_for_row(tab, 60000);
      const state = await tab.evaluate(control);
      // Nothing at all said where nothing is to be said.
      assert.equal((says ? state.said.includes(says) : state.said === '') && state.failed === Boolean(says), true,
                   `${query.slice(0, 40)}: said "${state.said.slice(0, 200)}"`);
      assert.ok(state.said.length < 250, `${query.slice(0, 40)}: said ${state.said.length} characters`);
      const raw = (await page_of.read_canvas(tab)).raw;
      assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
      return raw;
    });
    console.log(`ok: ${query.slice(0, 40) || 'no hold-up asked for'}: ${says || 'nothing said'}, and the sweep untouched`);
  }
});
