// One browser test in one engine, from start to end: the engine is named on the
// command line (--engine chromium, firefox or webkit); a test that needs what
// that engine's driver cannot do is skipped, saying why (status 77, which
// CTest reports as skipped). Otherwise the test's body runs with a browser of
// its own and servers of its own, then comes the check that no page had a
// console error or an uncaught exception, and everything is ended whatever
// happened, within a bound. A failure ends the process with 1, for CTest. A
// crash of the engine's page process (WebKit's, on a busy machine) is no fault
// of the page: the test then runs once more, in a new browser. With
// COMBSWEEP_BUSY_LOOPS=N, N busy loops run beside the test (a busy machine).
'use strict';

const assert = require('node:assert/strict');
const {busy_loops} = require('./busy.cjs');
const {again_if_crashed, mark_crashed} = require('./crash_rerun.cjs');
const {engines} = require('./engines.cjs');
const page_of = require('./page.cjs');
const {start_host, start_server} = require('./server.cjs');
const {make_site} = require('./site.cjs');

const web_dir = process.env.COMBSWEEP_WEB_DIR;
const skipped = 77;

// The engine named on the command line, chromium if none is.
function engine_name() {
  const at = process.argv.indexOf('--engine');
  return at > 0 && process.argv[at + 1] ? process.argv[at + 1] : 'chromium';
}

// Runs `body(context)` in the engine, unless it lacks one of `needs` (names of capabilities in
// engines.cjs). The context has:
//   engine, can             the engine's name and capabilities
//   serve({isolation, python, host, before, from, without})   a copy of the build (`from`, by
//                           default the one the tests run) with the first script `before` and
//                           without the files in `without`, served by web/serve.mjs with or without
//                           the isolation headers, by Python's http.server, or by a static host
//                           that answers as `host` says (server.cjs's start_host); resolves to
//                           {url, site}
//   browser                 the engine's browser, launched with `launch` options
//   launch(options)         another browser of the engine, ended with the test
//   open(browser, url)      a tab, whose page problems are checked at the end
//   visit(tab, url)         the tab taken to another page, the problems of the one it leaves kept
//   retire(browser, tab)    `browser` ended before the test ends, the problems of its tab kept
//   on_end(fn)              fn run as the test ends, whatever happened (before what came earlier)
//   forgive(browser, pattern)   the problems that `browser`'s driver saw so far and that match
//                           `pattern` are no failure: what the browser says of a failure that
//                           the test makes (a 404, say)
function run_test(name, body, {needs = [], launch = {}, bound_ms = 240000} = {}) {
  const engine = engine_name();
  const table = engines[engine];
  if (!table) {
    console.error(`FAILED: ${name}: no engine '${engine}'`);
    process.exitCode = 1;
    return;
  }
  const lacking = needs.filter((need) => table.can[need] !== true);
  if (lacking.length) {
    console.log(`skipped: ${name}, in ${engine}: ${lacking.map((need) => table.can[need]).join('; ')}`);
    process.exitCode = skipped;
    return;
  }

  // One attempt at the test, in a browser and with servers of its own; everything it started is
  // ended as it ends. An error it ends with says whether the engine's page process had crashed.
  async function attempt() {
    const endings = [];  // what to end, last first
    const tabs = [];
    const problems = [];  // of pages left
    const context = {
      engine,
      can: table.can,
      async serve({isolation = true, python = false, host, before, from = web_dir, without = []} = {}) {
        const site = make_site(from, before, without);
        endings.push(site.remove);
        const server = host ? await start_host(site.dir, host) : await start_server(site.dir, {isolation, python});
        endings.push(server.stop);
        return {url: server.url, site: site.dir};
      },
      async launch(options) {
        const browser = await table.launch(options);
        endings.push(() => (browser.retired ? undefined : browser.close()));
        context.browsers.push(browser);
        return browser;
      },
      // Ends `browser` before the test ends, keeping what its tab and its driver saw.
      async retire(browser, tab) {
        problems.push(...await page_of.page_problems(tab), ...browser.problems);
        tabs.splice(tabs.indexOf(tab), 1);
        context.browsers.splice(context.browsers.indexOf(browser), 1);
        browser.retired = true;
        await browser.close();
      },
      async open(browser, url) {
        const tab = await browser.open(url);
        tabs.push(tab);
        return tab;
      },
      async visit(tab, url) {
        problems.push(...await page_of.page_problems(tab));
        await tab.goto(url);
      },
      on_end(fn) {
        endings.push(fn);
      },
      forgive(browser, pattern) {
        const kept = browser.problems.filter((problem) => !pattern.test(problem));
        browser.problems.splice(0, browser.problems.length, ...kept);
      },
      browsers: [],
    };

    async function end_all() {
      while (endings.length) {
        try {
          await endings.pop()();
        } catch (error) {
          console.error(`while ending the test: ${error.message}`);
        }
      }
    }
    ending = end_all;

    try {
      const loops = Number(process.env.COMBSWEEP_BUSY_LOOPS || 0);
      if (loops > 0) {
        console.log(`${loops} busy loops run beside this test`);
        endings.push(busy_loops(loops).stop);
      }
      context.browser = await context.launch(launch);
      await body(context);
      problems.push(...context.browsers.flatMap((browser) => browser.problems));
      for (const tab of tabs) {
        problems.push(...await page_of.page_problems(tab).catch(() => []));
      }
      assert.deepEqual([...new Set(problems)], [], 'the page had console errors or uncaught exceptions');
    } catch (error) {
      for (const browser of context.browsers.filter((each) => each.output && each.output())) {
        console.error(`what the browser's processes wrote last:\n${browser.output()}`);
      }
      throw mark_crashed(error, context.browsers);
    } finally {
      await end_all();
    }
  }

  // The watchdog ends whatever the attempt under way has started.
  let ending = async () => {};
  let watchdog = null;
  const watch = () => {
    clearTimeout(watchdog);
    watchdog = setTimeout(() => {
      console.error(`FAILED: ${name}, in ${engine}: not done within ${bound_ms / 1000} s`);
      ending().finally(() => process.exit(1));
    }, bound_ms);
  };

  // A crash of the engine's own page process is the browser's fault, not the page's: the test
  // runs once more from the start, in a new browser, and fails if that crashes too.
  (async () => {
    assert.ok(web_dir, 'COMBSWEEP_WEB_DIR names no browser build');
    await again_if_crashed(engine, console.log, () => {
      watch();
      return attempt();
    });
  })().then(() => console.log(`passed: ${name}, in ${engine}`), (error) => {
    console.error(`FAILED: ${name}, in ${engine}\n${error.stack || error}`);
    process.exitCode = 1;
  }).finally(() => clearTimeout(watchdog));
}

module.exports = {run_test, web_dir};
