// Holding combsweep up from its page (web/page/hold_up.js), as a busy machine
// would: held at a row from the address (index.html?hold-up-at=ROW&
// hold-up-for=MS), the sweep catches up as the program's rule says, and the
// page says where its combs skipped a phase, as the probe's own tool judges
// the canvas: 50 ms skips nothing, 140 ms skips the left comb once and the
// right comb never, 250 ms skips each once. Held by its control while it
// draws, it says so too. Escape pressed during a hold ends the program once
// the ticks that came meanwhile are replayed, with status 0. The control is
// off while the page loads, on while the program draws, off once the sweep
// has finished and once the program has ended; a sweep that nobody holds up
// says nothing of it; a hold-up that the address asks for and the page
// cannot make is said, and the sweep runs untouched.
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
    return /skipped|No phase was skipped|cannot be told|not one that/.test(text) ? text : '';
  });
  assert.doesNotMatch(said, /cannot be told|not one that/, 'the page could not judge the picture');
  return said;
}

// How many phases of each comb a hold-up of `ms` skips, by the program's rule: about ms/10 ticks
// come meanwhile, and the backlog falls through 10 (a left skip) and through 20 (a right skip).
const skips_of = (ms) => ({L: ms >= 110 ? 1 : 0, R: ms >= 210 ? 1 : 0});

run_test('held up from its page, the sweep catches up, and the page says where its combs skipped', async (test) => {
  const {url} = await test.serve();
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
  // them, said by the page as the probe's tool finds them. A run that a busy machine held up more
  // than the page did shows more skips, and runs again.
  for (const ms of [50, 140, 250]) {
    const want = skips_of(ms);
    await page_of.expect_exact_runs(async () => {
      await visit(`${url}?hold-up-at=150&hold-up-for=${ms}`);
      const said = await catch_up_said(tab);
      await page_of.wait_for_row(tab, 60000);
      const judged = page_of.expect_valid_picture((await page_of.read_canvas(tab)).raw, `${ms} ms`);
      const found = expect_skips_as_probe(said, judged.report, `${ms} ms`);
      const held_at = Number(/while it drew row (\d+)/.exec(said)[1]);
      const counts = {L: found.filter((skip) => skip.endsWith(':L')).length,
                      R: found.filter((skip) => skip.endsWith(':R')).length};
      const after_the_hold = found.every((skip) => Number(skip.split('-')[0]) >= held_at - 1);
      assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
      const as_the_rule_says = counts.L === want.L && counts.R === want.R && after_the_hold && held_at >= 150;
      console.log(`${ms} ms: ${said}`);
      // The verdict the bounded rerun takes: as the rule says, or held up by the machine as well.
      return {verdict: as_the_rule_says ? 'exact' : 'caught up', report: `skips ${found.join(' ') || 'none'}`};
    }, (verdict) => verdict);
    console.log(`ok: held up at row 150 for ${ms} ms, it skipped ${want.L} left and ${want.R} right phases`);
  }

  // Escape during a long hold: the program ends once the ticks that came meanwhile are replayed.
  await visit(`${url}?hold-up-at=50&hold-up-for=1000`);
  await page_of.wait_for_status(tab, /^Running combsweep/, 60000);
  await page_of.wait_for(tab, 'the program held up', 30000,
                         () => /^combsweep is held up/.test(document.getElementById('hold-up-said').textContent));
  await tab.key('Escape', true);
  const ended = await page_of.wait_for_status(tab, /combsweep ended with status/, 30000);
  await tab.key('Escape', false);
  assert.equal(ended, 'combsweep ended with status 0', 'Escape during a hold-up');
  const drawn = await tab.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let last = 0;
    for (let y = 0; y < canvas.height; y++) {
      for (let i = y * canvas.width * 4; i < (y + 1) * canvas.width * 4; i += 4) {
        if (rgba[i] || rgba[i + 1] || rgba[i + 2]) {
          last = y;
          break;
        }
      }
    }
    return last;
  });
  // About 100 ticks came in the second, two rows each: drawn, and no more once Escape was seen.
  assert.ok(drawn >= 50 + 150 && drawn < 479, `Escape during a hold-up: the last row drawn is ${drawn}`);
  console.log(`ok: Escape during a hold-up ended it with 0 once the backlog was replayed (rows up to ${drawn})`);

  // The control: off while the page loads, on while the program draws, off once the sweep has
  // finished; pressed mid-sweep, it holds the program up for its length, and says so.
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
  const said = await catch_up_said(tab);
  assert.match(said, /^combsweep was held up for 1[4-9]\d ms while it drew row \d+\./, 'held up by the control');
  await page_of.wait_for(tab, 'the control off once the sweep has finished', 10000,
                         () => document.getElementById('hold-up').disabled);
  assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
  assert.equal((await tab.evaluate(control)).off, true, 'the control once the program has ended');
  console.log(`ok: the control, off until the program draws and after: ${said.split('. ')[0]}`);

  // Nobody holds it up: nothing said of it. The address asks for what the page cannot make: said,
  // and the sweep untouched.
  for (const [query, says] of [['', ''],
                               ['?hold-up-at=abc', 'hold-up-at=abc is not a row from 1 to 479'],
                               ['?hold-up-at=480', 'hold-up-at=480 is not a row from 1 to 479'],
                               ['?hold-up-at=100&hold-up-for=5000', 'hold-up-for=5000 is not a length from 1 to 1000 ms'],
                               ['?hold-up-for=140', 'hold-up-for goes with hold-up-at']]) {
    await page_of.expect_exact_runs(async () => {
      await visit(url + query);
      await page_of.wait_for_row(tab, 60000);
      const state = await tab.evaluate(control);
      // Nothing at all said where nothing is to be said.
      assert.equal((says ? state.said.includes(says) : state.said === '') && state.failed === Boolean(says), true,
                   `${query}: said "${state.said}"`);
      const raw = (await page_of.read_canvas(tab)).raw;
      assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
      return raw;
    });
    console.log(`ok: ${query || 'no hold-up asked for'}: ${says || 'nothing said'}, and the sweep untouched`);
  }
});
