// node bench/web_run.cjs URL
//
// One run of the browser build for the benchmark, measured from inside the
// page by this harness, never by the program: a reader on the page looks at
// the canvas once every display frame, right after the program's frame has
// been drawn, and notes when each row first shows (ms since navigation).
// Then Escape, and how long until the page says the program ended. Prints
// one figure a line ("name value"), the rows' times on the line "rows".
'use strict';

// The web tests' own way of starting Debian's chromium, with a fresh profile.
const {launch_browser} = require('../tests/web/browser.cjs');

// Runs in the page before its scripts: the reader, and the times of Escape and of the end.
function install_reader() {
  const seen = [];
  window.combsweep_bench = {seen, escape: 0, ended: 0};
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

async function main(url) {
  const browser = await launch_browser();
  try {
    const page = await browser.open(url, install_reader);
    await page.waitForFunction(() => window.combsweep_bench.seen.length >= 479, {timeout: 60000, polling: 50});
    await page.keyboard.down('Escape');
    await page.waitForFunction(() => window.combsweep_bench.ended > 0, {timeout: 60000, polling: 5});
    await page.keyboard.up('Escape');
    const figures = await page.evaluate(() => window.combsweep_bench);
    const metrics = await page.metrics();
    const wasm_heap = await page.evaluate(() => window.Module.wasmMemory.buffer.byteLength);
    // The page and everything it fetched (its scripts, the module, the workers' script), as sent.
    const download = await page.evaluate(() => performance.getEntriesByType('navigation')
      .concat(performance.getEntriesByType('resource')).reduce((sum, entry) => sum + entry.encodedBodySize, 0));
    console.log(`rows ${figures.seen.map((t) => t.toFixed(3)).join(' ')}`);
    console.log(`escape_to_status ${(figures.ended - figures.escape).toFixed(3)}`);
    console.log(`wasm_heap ${wasm_heap}`);
    console.log(`js_heap ${metrics.JSHeapUsedSize}`);
    console.log(`download ${download}`);
  } finally {
    await browser.close();
  }
}

main(process.argv[2]).catch((error) => {
  console.error(`web_run.cjs: ${error.message}`);
  process.exitCode = 1;
});
