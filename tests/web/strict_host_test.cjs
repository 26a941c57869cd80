// combsweep on a host that allows scripts and workers from its own files
// alone, as security-minded hosts and organisations do:
//
//   Content-Security-Policy: script-src 'self' 'wasm-unsafe-eval'; worker-src 'self'
//
// (with the isolation headers). The page holds no inline script and no inline
// handler, and its threads start from the server's files: the sweep is exact
// and Escape ends it with 0; a hold-up from the address is judged and said,
// which loads the judgement's own script; and a script of the page's that is
// missing is said in its words. Nothing is refused by the policy (the first
// script notes what is). A host whose policy refuses what combsweep needs is
// told so in red within a few seconds, its policy named with the line it
// needs: one that refuses WebAssembly's compile (no 'wasm-unsafe-eval'), and
// one that refuses blob: workers while sending no isolation headers, so that
// the page isolates itself and would start its threads from blob: copies.
'use strict';

const assert = require('node:assert/strict');
const page_of = require('./page.cjs');
const {run_test} = require('./run.cjs');

const policy = "script-src 'self' 'wasm-unsafe-eval'; worker-src 'self'";
const host = {isolation: true, headers: {'Content-Security-Policy': policy}};

run_test('on a host with a strict Content-Security-Policy the page runs, judges and says what is missing',
         async (test) => {
  const {url} = await test.serve({host});
  let tab;
  await page_of.expect_exact_runs(async () => {
    if (tab) {
      await test.visit(tab, url);
    } else {
      tab = await test.open(test.browser, url);
    }
    await page_of.wait_for_row(tab, 60000);
    const raw = (await page_of.read_canvas(tab)).raw;
    assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
    return raw;
  });
  console.log(`ok: served with "${policy}", the sweep is exact and Escape ends it with 0`);

  await test.visit(tab, `${url}?hold-up-at=150&hold-up-for=140`);
  const said = await page_of.wait_for(tab, 'what the catch-up did', 60000, () => {
    const text = document.getElementById('hold-up-said').textContent;
    return /skipped a phase|No phase was skipped|cannot be told|not one that/.test(text) ? text : '';
  });
  assert.doesNotMatch(said, /cannot be told|not one that/, 'the page could not judge the picture');
  assert.match(said, /the left comb skipped a phase between rows/i, 'a hold-up of 140 ms');
  assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
  console.log(`ok: held up for 140 ms, judged: ${said}`);

  // The page's own scripts, each missing: said, under the policy too.
  const browser = await test.launch();
  let missing_tab;
  for (const script of ['missing.js', 'page.js']) {
    const served = await test.serve({host, without: [script]});
    if (missing_tab) {
      await missing_tab.goto(served.url);
    } else {
      missing_tab = await browser.open(served.url);
    }
    const status = await page_of.wait_for(missing_tab, `${script} missing: a failure said`, 30000, () => {
      const line = document.getElementById('status');
      return line.classList.contains('failed') ? line.textContent : '';
    });
    assert.equal(status, `combsweep could not be loaded from the server: ${script} did not load. ` +
                 'Put every file of combsweep in its folder.', `${script} missing`);
    const refused = (await page_of.page_problems(missing_tab)).filter((problem) => /content security policy/.test(problem));
    assert.deepEqual(refused, [], `${script} missing: the policy refused`);
    console.log(`ok: ${script} missing: "${status}"`);
  }
  browser.problems.length = 0;

  // Hosts whose policy refuses what combsweep needs: the policy named, and the line it needs.
  const within_ms = 10000;
  for (const [what, refusing, says] of [
    ['no \'wasm-unsafe-eval\'', {isolation: true, headers: {'Content-Security-Policy': "script-src 'self'; worker-src 'self'"}},
     /does not let the page compile WebAssembly, which combsweep is: its script-src needs 'wasm-unsafe-eval'/],
    ['no blob: workers, and no isolation headers',
     {isolation: false, headers: {'Content-Security-Policy': policy}},
     /does not let the page start combsweep's threads from blob: copies of their script/]]) {
    const served = await test.serve({host: refusing});
    await missing_tab.goto(served.url);
    const from = Date.now();
    const status = await page_of.wait_for(missing_tab, `${what}: a failure said`, within_ms * 3, () => {
      const line = document.getElementById('status');
      return line.classList.contains('failed') ? line.textContent : '';
    });
    const took = Date.now() - from;
    assert.match(status, says, `${what}: the page said "${status}"`);
    assert.ok(status.includes(`This host's Content-Security-Policy ("${refusing.headers['Content-Security-Policy']}")`),
              `${what}: the policy is not named: ${status}`);
    assert.ok(status.includes('"Content-Security-Policy: script-src \'self\' \'wasm-unsafe-eval\'; worker-src \'self\' blob:"'),
              `${what}: the line it needs is not said: ${status}`);
    assert.ok(took < within_ms, `${what}: said after ${took} ms`);
    console.log(`ok: ${what}: said in red after ${took} ms: "${status}"`);
  }
  // What the policy refused is what these cases are about, and so is what the program's start then
  // reports failing (a thread that could not start): no problem of the page's.
  await missing_tab.goto('about:blank');
  test.forgive(browser, /Content.Security.Policy|wasm|blob:|CompileError|refused|worker sent an error|\[object Event\]/i);
});
