// One of the library's examples on the browser port, driven a step at a time
// by the examples layer (examples_test.cpp), as it drives the X11 and Wayland
// ports: the example (built under combsweep's names with its data preloaded:
// tests/web/port/CMakeLists.txt) is served with combsweep's page in
// combsweep's place, and the test writes commands to this script's standard
// input, a line each, each answered on its standard output by a line that
// starts with "> ":
//
//   start NAME [ARGUMENT ...]   the example NAME, given its command line
//                               > started
//   look FILE                   the canvas's pixels, written to FILE as
//                               little-endian 32-bit words 0xRRGGBB
//                               > picture WIDTH HEIGHT | > none
//   key NAME down|up            a key, by its name in tests/web/engines.cjs
//                               > done
//   pointer X Y                 the pointer moved onto pixel (X, Y) of the
//                               canvas, however the page scales it
//                               > done
//   status SECONDS              the example's exit status, once the page says
//                               it, within SECONDS
//                               > status N | > none
//   end                         the page checked for console errors and
//                               uncaught exceptions, as every web test's is;
//                               the script ends (1 if it had any)
//
// A command that fails is answered "> failed WHY", and the script goes on.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const readline = require('node:readline');
const page_of = require('./page.cjs');
const {run_test, web_dir} = require('./run.cjs');

// Where the examples are built, beside the browser build (scripts/build-web).
const examples = path.join(`${web_dir}-cmake`, 'tests', 'web', 'port');

// In the page's first script: the example's command line, from the address's ?arguments=JSON.
function prepare_the_page() {
  const given = new URLSearchParams(location.search).get('arguments');
  if (given) {
    window.Module = Object.assign(window.Module || {}, {arguments: JSON.parse(given)});
  }
}

run_test('an example of the library, driven by the examples layer', async (test) => {
  let tab = null;
  // Before the example starts, the pointer is where the page will have it: a move is kept.
  let pointer = null;
  const move_pointer = async ([x, y]) => {
    const at = await tab.evaluate((px, py) => {
      const canvas = document.getElementById('canvas');
      const box = canvas.getBoundingClientRect();
      return {x: Math.ceil(box.left + px * box.width / canvas.width),
              y: Math.ceil(box.top + py * box.height / canvas.height)};
    }, x, y);
    await tab.move_to(at.x, at.y);
  };
  const commands = {
    async start([name, ...args]) {
      const from = path.join(examples, name);
      if (!fs.existsSync(path.join(from, 'combsweep.js'))) {
        throw new Error(`no example ${name} in ${examples}`);
      }
      const {url, site} = await test.serve({before: prepare_the_page});
      for (const file of fs.readdirSync(from).filter((each) => each.startsWith('combsweep.'))) {
        fs.copyFileSync(path.join(from, file), path.join(site, file));
      }
      tab = await test.open(test.browser, `${url}?arguments=${encodeURIComponent(JSON.stringify(args))}`);
      if (pointer) {
        await move_pointer(pointer);
      }
      return 'started';
    },
    async look([file]) {
      if (!tab) {
        return 'none';
      }
      const shown = await page_of.read_canvas(tab);
      fs.writeFileSync(file, shown.raw);
      return `picture ${shown.width} ${shown.height}`;
    },
    async key([name, state]) {
      await tab.key(name, state === 'down');
      return 'done';
    },
    async pointer(at) {
      pointer = at.map(Number);
      if (tab) {
        await move_pointer(pointer);
      }
      return 'done';
    },
    async status([seconds]) {
      try {
        const said = await page_of.wait_for_status(tab, /ended with status -?\d+/, Number(seconds) * 1000);
        return `status ${/(-?\d+)$/.exec(said)[1]}`;
      } catch {
        return 'none';
      }
    },
  };
  const input = readline.createInterface({input: process.stdin});
  for await (const line of input) {
    const [command, ...args] = line.trim().split(/\s+/);
    if (command === 'end') {
      break;
    }
    let answer;
    try {
      if (!commands[command]) {
        throw new Error(`no command '${command}'`);
      }
      answer = await commands[command](args);
    } catch (error) {
      answer = `failed ${error.message.replace(/\s+/g, ' ')}`;
    }
    process.stdout.write(`> ${answer}\n`);
  }
  input.close();
}, {bound_ms: 280000});
