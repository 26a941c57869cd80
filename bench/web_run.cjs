// node bench/web_run.cjs ENGINE SITE sweep|floor
//
// One run of a page in a browser engine (chromium, firefox or webkit, as the
// web tests launch them) for the benchmark: the browser build of combsweep in
// SITE (a sweep), or the floor page (a floor, which shows row 1 alone). It is
// served by web/serve.mjs with the isolation headers, and measured from
// inside the page by this harness, never by the program: a reader, the page's
// first script, looks at the canvas once every display frame, right after the
// program's frame has been drawn, and notes when each row first shows (ms
// since navigation), and when each step of the start-up was done. The
// browser's CPU time (all its processes) is read from the machine's process
// table over the 2 s after row 1 showed. Then Escape, and how long until the
// page says the program ended. Prints one figure a line ("name value"), the
// rows' times on the line "rows".
'use strict';

const {again_if_crashed, mark_crashed} = require('../tests/web/crash_rerun.cjs');
const {engines} = require('../tests/web/engines.cjs');
const {wait_for} = require('../tests/web/page.cjs');
const {pause} = require('../tests/web/poll.cjs');
const {start_server} = require('../tests/web/server.cjs');
const {make_site} = require('../tests/web/site.cjs');
const {cpu_now, cpu_since} = require('../tests/web/threads.cjs');

const cpu_window_ms = 2000;

// Runs in the page before its scripts: the reader, the times of Escape and of the end, the
// WebAssembly memories the page makes (the program's heap: every Emscripten makes its shared
// memory on the page's thread, but only some put it on Module), and the steps of the start-up,
// which every Emscripten takes alike: the module compiled and instantiated on the page's thread,
// each of the threads' workers loaded (the program's main starts on one of them), and the
// screen first shown on the canvas (the page's first copy onto it).
function install_reader() {
  const seen = [];
  const memories = [];
  const start = {compiled: 0, loaded: [], shown: 0};
  window.combsweep_bench = {seen, escape: 0, ended: 0, memories, start};
  const Memory = WebAssembly.Memory;
  WebAssembly.Memory = class extends Memory {
    constructor(...args) {
      super(...args);
      memories.push(this);
    }
  };
  for (const method of ['instantiateStreaming', 'instantiate']) {
    const original = WebAssembly[method];
    WebAssembly[method] = function (...args) {
      return original.apply(this, args).then((made) => {
        start.compiled = start.compiled || performance.now();
        return made;
      });
    };
  }
  const Worker = window.Worker;
  window.Worker = class extends Worker {
    constructor(...args) {
      super(...args);
      this.addEventListener('message', (event) => {
        if (event.data && event.data.cmd === 'loaded') {
          start.loaded.push(performance.now());
        }
      });
    }
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    start.shown = start.shown || performance.now();
    return put.apply(this, args);
  };
  const read = () => {
    const canvas = document.getElementById('canvas');
    const context = canvas && canvas.getContext('2d');
    if (context && canvas.height > 1) {
      // From the first row not yet seen, a band at a time: rows show top to bottom.
      let y = seen.length + 1;
      const band = Math.min(32, canvas.height - y);
      if (band > 0) {
        const rgba = context.getImageData(0, y, canvas.width, band).data;
        const now = performance.now();
        for (let row = 0; row < band; ++row, ++y) {
          const line = rgba.subarray(row * canvas.width * 4, (row + 1) * canvas.width * 4);
          if (!line.some((byte, i) => i % 4 !== 3 && byte !== 0)) {
            break;
          }
          seen.push(now);
        }
      }
    }
    requestAnimationFrame(() => setTimeout(read, 0));  // after this frame's drawing
  };
  requestAnimationFrame(() => setTimeout(read, 0));
  window.addEventListener('keydown', (event) => {
    if (event.code === 'Escape' && !window.combsweep_bench.escape) {
      window.combsweep_bench.escape = performance.now();
    }
  }, true);
  document.addEventListener('DOMContentLoaded', () => {
    const status = document.getElementById('status');
    new MutationObserver(() => {
      if (/ended with status/.test(status.textContent) && !window.combsweep_bench.ended) {
        window.combsweep_bench.ended = performance.now();
      }
    }).observe(status, {childList: true, characterData: true, subtree: true});
  });
}

// One run of the page in a browser of its own; throws if it could not be measured, saying in
// `engine_crashed` whether the engine's page process had crashed.
async function measure(engine, from, kind) {
  const site = make_site(from, install_reader);
  const server = await start_server(site.dir);
  const browser = await engines[engine].launch();
  try {
    const tab = await browser.open(server.url);
    await wait_for(tab, 'row 1', 60000, () => window.combsweep_bench.seen.length >= 1);
    const cpu_from = cpu_now(browser.pid);
    await pause(cpu_window_ms);
    const cpu = cpu_since(cpu_from);
    if (kind === 'sweep') {
      await wait_for(tab, 'row 479', 60000, () => window.combsweep_bench.seen.length >= 479);
    }
    await tab.key('Escape', true);
    await wait_for(tab, 'the end', 60000, () => window.combsweep_bench.ended > 0);
    await tab.key('Escape', false);
    const figures = await tab.evaluate(() => ({
      bench: {seen: window.combsweep_bench.seen, escape: window.combsweep_bench.escape,
              ended: window.combsweep_bench.ended},
      wasm_heap: Math.max(0, ...window.combsweep_bench.memories.map((memory) => memory.buffer.byteLength)),
      js_heap: performance.memory ? performance.memory.usedJSHeapSize : 0,
      // The page and everything it fetched before row 1 showed (its scripts, the module, the
      // workers' script), as sent: not what it fetches once the sweep is over (the judgement).
      download: performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
        .filter((entry) => entry.responseEnd <= window.combsweep_bench.seen[0])
        .reduce((sum, entry) => sum + (entry.encodedBodySize || 0), 0),
      // The start-up, ms since navigation: the module fetched, compiled and instantiated, the
      // last worker of the threads loaded before the screen showed, the screen shown.
      start: (() => {
        const start = window.combsweep_bench.start;
        const module = performance.getEntriesByType('resource').find((entry) => /\.wasm$/.test(entry.name));
        const loaded = start.loaded.filter((at) => at <= start.shown);
        return {fetched: module ? module.responseEnd : 0, compiled: start.compiled,
                threads: loaded.length ? loaded[loaded.length - 1] : 0, shown: start.shown};
      })(),
    }));
    console.log(`rows ${figures.bench.seen.map((t) => t.toFixed(3)).join(' ')}`);
    console.log(`escape_to_status ${(figures.bench.ended - figures.bench.escape).toFixed(3)}`);
    console.log(`cpu ${(cpu * 100).toFixed(1)}`);
    if (figures.wasm_heap) {
      console.log(`wasm_heap ${figures.wasm_heap}`);
    }
    if (figures.js_heap) {
      console.log(`js_heap ${figures.js_heap}`);  // Chromium alone tells
    }
    if (figures.download) {
      console.log(`download ${figures.download}`);
    }
    for (const [step, at] of Object.entries(figures.start)) {
      if (at) {
        console.log(`start_${step} ${at.toFixed(3)}`);
      }
    }
  } catch (error) {
    throw mark_crashed(error, [browser]);
  } finally {
    await browser.close();
    await server.stop();
    site.remove();
  }
}

// A run whose engine's page process crashed (WebKit's, now and then) measured nothing of the
// page: it is made once more in a new browser, and said.
async function main(engine, from, kind) {
  if (!engines[engine] || !from || (kind !== 'sweep' && kind !== 'floor')) {
    throw new Error('usage: node bench/web_run.cjs chromium|firefox|webkit SITE sweep|floor');
  }
  await again_if_crashed(engine, (words) => console.error(`web_run.cjs: ${words}`), () => measure(engine, from, kind));
}

main(...process.argv.slice(2)).catch((error) => {
  console.error(`web_run.cjs: ${error.message}`);
  process.exitCode = 1;
});
