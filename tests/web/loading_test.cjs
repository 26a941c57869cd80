// The page while it loads. On a slow link (the module coming at 100 KB/s) it
// says it is loading, and its Escape button stays off until the program's
// keyboard listens, so that a press before then is not lost on no one: the
// program then runs on, and the button ends it with status 0. A load that
// fails (the module missing or corrupt, the program's script missing, the
// threads' own script missing where the build has one, each of the page's own
// scripts missing) says so in red, naming the file, and the button stays off.
// Without the judgement's own worker, a hold-up is judged all the same, on the
// page's thread.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const page_of = require('./page.cjs');
const {run_test, web_dir} = require('./run.cjs');
const {start_slow_link} = require('./server.cjs');

// The status line, whether it says a failure, and whether the Escape button is off, with the
// button's middle.
function state() {
  const status = document.getElementById('status');
  const escape = document.getElementById('escape');
  const box = escape.getBoundingClientRect();
  return {status: status.textContent, failed: status.classList.contains('failed'), off: escape.disabled,
          x: box.left + box.width / 2, y: box.top + box.height / 2};
}

const index_html = fs.readFileSync(path.join(web_dir, 'index.html'), 'utf8');
// The script that the build's threads start from (see web/page/index.html), combsweep.js if it says none.
const threads = (/data-threads="([^"]+)"/.exec(index_html) || [null, 'combsweep.js'])[1];
// The page's own scripts, every one that index.html loads.
const page_scripts = [...index_html.matchAll(/<script src="([^"]+)"/g)].map((found) => found[1]);
assert.ok(page_scripts.includes('missing.js') && page_scripts.includes('page.js'),
          `the page's scripts are not read from its index.html: ${page_scripts}`);

const failures = [
  {what: 'the module missing', without: ['combsweep.wasm'],
   says: 'combsweep could not be loaded from the server: combsweep.wasm: 404'},
  {what: 'the module corrupt', corrupt: 'combsweep.wasm', says: 'combsweep could not be loaded from the server: '},
  {what: "the program's script missing", without: ['combsweep.js'],
   says: 'combsweep.js could not be loaded from the server.'},
  {what: "the threads' own script missing", without: [threads], needs_own_script: true,
   says: `combsweep could not be loaded from the server: ${threads}: 404`},
  // The page's own scripts: without one, the page would stay "Starting" for good.
  ...page_scripts.map((script) => ({
    what: `the page's ${script} missing`, without: [script],
    says: `combsweep could not be loaded from the server: ${script} did not load. Put every file of combsweep in its folder.`,
  })),
];

run_test('on a slow link the Escape button waits for the program; a failed load says so and turns it off',
         async (test) => {
  const {url} = await test.serve();
  const link = await start_slow_link(url, {slow: /combsweep\.wasm$/, bytes_per_second: 100 * 1024});
  test.on_end(link.stop);
  const tab = await test.open(test.browser, link.url);
  const early = await tab.evaluate(state);
  assert.match(early.status, /^(Loading|Starting) combsweep…$/, 'while the module comes');
  assert.equal(early.off, true, 'the Escape button is on before the program\'s keyboard listens');
  await tab.press_at(early.x, early.y);  // does nothing: there is no one to reach yet
  const running = await page_of.wait_for_status(tab, /^Running combsweep/, 90000);
  const then = await tab.evaluate(state);
  assert.equal(then.off, false, `the Escape button is off once it says "${running}"`);
  await page_of.wait_for_row(tab, 60000);
  await tab.press_at(then.x, then.y);
  assert.equal(await page_of.wait_for_status(tab, /combsweep ended with status/, 30000),
               'combsweep ended with status 0', 'the Escape button once the program runs');
  console.log(`ok: on a slow link: "${early.status}", the button off; then "${running}", and the button ends it`);

  // A browser of their own, whose word on the missing or broken files is no failure, in a tab that
  // goes from case to case (its pages' problems are theirs).
  const browser = await test.launch();
  let failed_tab;
  for (const c of failures) {
    if (c.needs_own_script && threads === 'combsweep.js') {
      console.log(`skipped: ${c.what}: this build's threads start from combsweep.js itself`);
      continue;
    }
    const served = await test.serve({without: c.without || []});
    if (c.corrupt) {
      const file = path.join(served.site, c.corrupt);
      fs.writeFileSync(file, fs.readFileSync(file).subarray(0, 1000));
    }
    if (failed_tab) {
      await failed_tab.goto(served.url);
    } else {
      failed_tab = await browser.open(served.url);
    }
    await page_of.wait_for(failed_tab, `${c.what}: a failure said`, 30000,
                           () => document.getElementById('status').classList.contains('failed'));
    await page_of.pause(500);  // nothing comes after it to say otherwise
    const after = await failed_tab.evaluate(state);
    assert.ok(after.failed && after.status.startsWith(c.says), `${c.what}: the page said: ${after.status}`);
    assert.equal(after.off, true, `${c.what}: the Escape button is on`);
    console.log(`ok: ${c.what}: "${after.status}"`);
  }

  // The judgement's own worker missing: the page judges on its own thread, with the same words.
  const served = await test.serve({without: ['judgement_worker.js']});
  await failed_tab.goto(`${served.url}?hold-up-at=150&hold-up-for=140`);
  const said = await page_of.wait_for(failed_tab, 'the judgement without its worker', 60000, () => {
    const text = document.getElementById('hold-up-said').textContent;
    return /skipped a phase|No phase was skipped|cannot be told|not one that/.test(text) ? text : '';
  });
  assert.match(said, /the left comb skipped a phase between rows/i, 'the judgement\'s worker missing');
  assert.equal(await page_of.end_with_escape(failed_tab, 30000), 'combsweep ended with status 0');
  console.log(`ok: the judgement's worker missing, judged all the same: ${said}`);
  browser.problems.length = 0;
});
