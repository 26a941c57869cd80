// The browser port as any Allegro 4 program has it, beyond what combsweep
// uses: the tests' own program (port/port_report.c), served with combsweep's
// page in combsweep's place, reports what the library tells it, and here it
// is checked in each engine. A key held down (key[] down, and the character
// that readkey gives) and let go (key[] up); another key, an arrow, which
// types no character; Shift with a letter, its capital, and key_shifts with Shift and Ctrl as each key leaves them. The mouse moved to a
// pixel of the canvas (mouse_x and mouse_y that pixel, however the page
// scales the canvas), pressed (mouse_b 1) and let go (0); the wheel turned.
// The message box: the program's text as it gave it (characters beyond ASCII,
// markup shown as text), the program waiting until OK. Both ends, each said by
// the page: Escape, main returning 0; and exit(3), after which no worker of
// the program is left. And allegro.cfg, which the program reads (it asks for
// the file system that combsweep does without) and the page puts in: a
// canvas that it names is drawn on, and one that the page lacks is said in
// the message box, the window refused. Every colour depth of the library,
// each colour exact on the canvas (at 8 bits, the program's palette's).
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const page_of = require('./page.cjs');
const {run_test, web_dir} = require('./run.cjs');

// The program, built beside the browser build (scripts/build-web), under combsweep's names.
const program = path.join(`${web_dir}-cmake`, 'tests', 'web', 'port', 'site');

// What the program's message box says (port_report.c).
const message = 'A message from the port\'s test program: é, ß, ✓ and <b>no markup</b>.';

// In the page's first script: the program's lines, which the page writes to the console; and,
// where the address says ?canvas=SELECTOR, an allegro.cfg that names that canvas, put into the
// program's files before it starts, with a second canvas on the page (#other).
function prepare_the_page() {
  window.port_said = [];
  const log = console.log.bind(console);
  console.log = (...args) => {
    window.port_said.push(args.join(' '));
    log(...args);
  };
  // ?depth=N: the program's argument, the depth of its window; &virtual=1 a virtual screen too.
  const depth = new URLSearchParams(location.search).get('depth');
  if (depth) {
    const virtual = new URLSearchParams(location.search).get('virtual') ? ['virtual'] : [];
    window.Module = Object.assign(window.Module || {}, {arguments: [depth, ...virtual]});
  }
  const canvas = new URLSearchParams(location.search).get('canvas');
  if (canvas) {
    const other = document.createElement('canvas');
    other.id = 'other';
    document.body.appendChild(other);
    window.Module = Object.assign(window.Module || {}, {
      preRun: [() => window.Module.FS.writeFile('/allegro.cfg', `[graphics]\ncanvas = ${canvas}\n`)]});
  }
}

// A reader of the program's lines in `tab`, each read once: next(pattern) waits for the first
// line after those read so far that matches, and resolves to it.
function lines_of(tab) {
  let read = 0;
  return {
    async next(pattern, bound_ms = 20000) {
      let found;
      try {
        found = await page_of.wait_for(tab, `the program saying ${pattern}`, bound_ms, (from, source) => {
          const index = window.port_said.slice(from).findIndex((line) => new RegExp(source).test(line));
          return index < 0 ? null : {index: from + index, line: window.port_said[from + index]};
        }, read, pattern.source);
      } catch (error) {
        const since = await tab.evaluate((from) => window.port_said.slice(from), read).catch(() => []);
        throw new Error(`${error.message}; it said meanwhile: ${JSON.stringify(since)}`);
      }
      read = found.index + 1;
      return found.line;
    },
    // Waits until each of `patterns` matches a line after those read so far, in any order (the
    // program reports a key and the shifts it leaves one after the other, either first); the
    // lines, in the order of the patterns.
    async all_of(patterns, bound_ms = 20000) {
      let found;
      try {
        found = await page_of.wait_for(tab, `the program saying ${patterns.join(' and ')}`, bound_ms, (from, sources) => {
          const lines = window.port_said.slice(from);
          const at = sources.map((source) => lines.findIndex((line) => new RegExp(source).test(line)));
          return at.every((index) => index >= 0) ? {last: from + Math.max(...at), lines: at.map((i) => lines[i])} : null;
        }, read, patterns.map((pattern) => pattern.source));
      } catch (error) {
        const since = await tab.evaluate((from) => window.port_said.slice(from), read).catch(() => []);
        throw new Error(`${error.message}; it said meanwhile: ${JSON.stringify(since)}`);
      }
      read = found.last + 1;
      return found.lines;
    },
    // Every line since the last one read.
    rest: () => tab.evaluate((from) => window.port_said.slice(from), read),
    // Every line so far.
    all: () => tab.evaluate(() => window.port_said.slice()),
  };
}

// A point of the viewport on pixel (x, y) of the canvas, as the page scales it (by a whole
// multiple, at least 1): the first one with whole coordinates, which every driver sends as it is.
function viewport_point(tab, x, y) {
  return tab.evaluate((px, py) => {
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    return {x: Math.ceil(box.left + px * box.width / canvas.width),
            y: Math.ceil(box.top + py * box.height / canvas.height)};
  }, x, y);
}

// Presses `name` and lets it go, each once the program has seen the one before.
async function press(tab, said, name, key) {
  await tab.key(name, true);
  await said.next(new RegExp(`^key ${key} down$`));
  await tab.key(name, false);
  await said.next(new RegExp(`^key ${key} up$`));
}

run_test('the port gives a program the keys, the mouse, the message box and both ends', async (test) => {
  assert.ok(fs.existsSync(path.join(program, 'combsweep.js')), `no port test program in ${program}`);
  const {url, site} = await test.serve({before: prepare_the_page});
  for (const file of fs.readdirSync(program).filter((name) => name.startsWith('combsweep.'))) {
    fs.copyFileSync(path.join(program, file), path.join(site, file));
  }
  const tab = await test.open(test.browser, url);
  let said = null;

  // The timer: rest() rests, and a timer's first tick comes about one period after it was
  // installed (port_report.c: a period of 5 ms, a rest of 100), neither at once for the time
  // before nor when the timer thread, asleep before it was installed, would have woken by itself
  // (27 ms after install_timer(), as it did before install_int() woke it); and so it does again
  // after a rest, when the timer thread's last tick is up to 27 ms past, none of which is the new
  // timer's (it came early by that time, 2 ms after install_int(5) on a busy machine). A busy
  // machine may delay a thread's wake-up once: the program is loaded again, up to three times in
  // all, before a late first tick fails. Generous bounds: this is what the port does, not how
  // quickly.
  const asleep_ms = 27;
  const firsts = [];
  for (let load = 1; ; load++) {
    if (load > 1) {
      await tab.reload();
    }
    await page_of.wait_for_status(tab, /^Running combsweep/, 60000);
    said = lines_of(tab);
    const rested = Number(/^rested (\d+) ms$/.exec(await said.next(/^rested /))[1]);
    assert.ok(rested >= 100 && rested < 1000, `rest(100) took ${rested} ms`);
    const first = Number(/^first tick after (\d+) ms$/.exec(await said.next(/^first tick after /))[1]);
    const again = Number(/^again after (\d+) ms$/.exec(await said.next(/^again after /))[1]);
    firsts.push([first, again]);
    if (Math.max(first, again) < asleep_ms - 5 || load === 3) {
      break;
    }
  }
  const told = firsts.map(([first, again]) => `${first} and ${again}`).join(', ');
  assert.ok(firsts.at(-1).every((ms) => ms >= 3 && ms < asleep_ms - 5),
            `the first tick of a period of 5 ms, installed at once and after a rest, came after ${told} ms in ` +
            `${firsts.length} loads`);
  console.log(`ok: rest(100) rested; a timer's first tick came ${told} ms after install_int(5), at once and ` +
              'after a rest');
  await said.next(/^ready$/);

  // Keys: one held and let go, an arrow, Shift with a letter; and what each typed.
  await press(tab, said, 'a', 'A');
  await press(tab, said, 'ArrowLeft', 'LEFT');
  // key_shifts as each key leaves it (a lock that the browser has on may show beside it).
  await tab.key('Shift', true);
  await said.all_of([/^key LSHIFT down$/, /^shifts .*\bSHIFT\b/]);
  await press(tab, said, 'A', 'A');
  await tab.key('Shift', false);
  await said.all_of([/^key LSHIFT up$/, /^shifts (?!.*\bSHIFT\b)/]);
  await tab.key('Control', true);
  await said.all_of([/^key LCONTROL down$/, /^shifts .*\bCTRL\b/]);
  await tab.key('Control', false);
  await said.all_of([/^key LCONTROL up$/, /^shifts (?!.*\bCTRL\b)/]);
  const typed = (await said.all()).filter((line) => line.startsWith('typed '));
  assert.deepEqual(typed, ['typed U+0061 A', 'typed U+0000 LEFT', 'typed U+0041 A'],
                   'what A, the arrow and Shift with A typed');
  console.log('ok: a key down and up with its character, an arrow, Shift with a letter; key_shifts with Shift and Ctrl');

  // What each key with its modifiers types, as the library's X11 driver types it: Ctrl with a
  // letter its control code, Alt with a key the scancode alone; AltGraph (which Windows sends as
  // Ctrl and Alt together) and Option on a Mac the character they make, which only a layout of
  // another country gives, and so come as that layout's events would (German: AltGr+Q is "@").
  const layout_key = (down, init) => document.body.dispatchEvent(
    new KeyboardEvent(down ? 'keydown' : 'keyup', {bubbles: true, cancelable: true, ...init}));
  const chord = (modifiers, name) => async () => {
    for (const modifier of modifiers) {
      await tab.key(modifier, true);
    }
    await tab.key(name, true);
    await tab.key(name, false);
    for (const modifier of modifiers.slice().reverse()) {
      await tab.key(modifier, false);
    }
  };
  const from_layout = (init) => async () => {
    await tab.evaluate(layout_key, true, init);
    await tab.evaluate(layout_key, false, init);
  };
  const table = [
    {what: 'Ctrl+A', press: chord(['Control'], 'a'), typed: ['typed U+0001 A']},
    {what: 'Alt+A', press: chord(['Alt'], 'a'), typed: ['typed U+0000 A']},
    {what: 'AltGr+Q on a German layout, as Windows sends it',
     press: from_layout({key: '@', code: 'KeyQ', ctrlKey: true, altKey: true, modifierAltGraph: true}),
     typed: ['typed U+0040 Q']},
    {what: 'Option+A on a Mac', press: from_layout({key: 'å', code: 'KeyA', altKey: true}), typed: ['typed U+00E5 A']},
    {what: 'Shift+1', press: chord(['Shift'], '!'), typed: ['typed U+0021 1']},
    // Enter, or the keypad's Enter, as the driver has it (Firefox's WebDriver sends the keypad's).
    {what: 'Enter', press: chord([], 'Enter'), typed: [/^typed U\+000D ENTER( PAD)?$/]},
    {what: 'Backspace', press: chord([], 'Backspace'), typed: ['typed U+0008 BACKSPACE']},
    // The browser repeats a held key (not every driver does: these two are the browser's own).
    {what: 'a key held, repeated twice', press: async () => {
      await tab.key('b', true);
      for (let i = 0; i < 2; i++) {
        await tab.evaluate(layout_key, true, {key: 'b', code: 'KeyB', repeat: true});
      }
      await tab.key('b', false);
    }, typed: ['typed U+0062 B', 'typed U+0062 B', 'typed U+0062 B']},
  ];
  for (const row of table) {
    await row.press();
    const lines = [];
    for (const want of row.typed) {
      const line = await said.next(/^typed /);
      lines.push(want instanceof RegExp && want.test(line) ? want : line);
    }
    assert.deepEqual(lines, row.typed, `what ${row.what} typed`);
    await page_of.pause(100);
    const more = (await said.rest()).filter((line) => line.startsWith('typed '));
    assert.deepEqual(more, [], `${row.what} typed more`);
  }
  console.log(`ok: ${table.map((row) => row.what).join(', ')}: each typed as the X11 driver types it`);

  // A hold-up, from the page: the program is held where it next draws (D draws a pixel), for as
  // long as asked; a length beyond the port's bounds (1 to 10000 ms) is no hold-up, and 0 takes
  // back one that was asked for and not yet made.
  await tab.evaluate(() => {
    window.port_holds = [];
    // Told each display frame while it lasts: noted once.
    window.addEventListener('allegro-holding-up', (event) => {
      if (!window.port_holds.includes(`at ${event.detail.line}`)) {
        window.port_holds.push(`at ${event.detail.line}`);
      }
    });
    window.addEventListener('allegro-held-up', (event) => window.port_holds.push(`held ${Math.round(event.detail.ms)}`));
  });
  const draw_after = async (...asked) => {
    await tab.evaluate((lengths) => {
      window.port_holds.length = 0;
      for (const ms of lengths) {
        window.dispatchEvent(new CustomEvent('allegro-hold-up', {detail: {ms}}));
      }
    }, asked);
    await tab.key('d', true);
    await tab.key('d', false);
    const took = Number(/^drew in (\d+) ms$/.exec(await said.next(/^drew in /))[1]);
    // How long it was held is told with the next display frame's lines.
    await tab.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(1)))));
    return {took, holds: await tab.evaluate(() => window.port_holds.slice())};
  };
  for (const asked of [[10001], [-1], ['300'], [300, 0]]) {
    const drawn = await draw_after(...asked);
    assert.deepEqual(drawn.holds, [], `asked for ${JSON.stringify(asked)}, the program was held`);
    assert.ok(drawn.took < 250, `asked for ${JSON.stringify(asked)}, drawing took ${drawn.took} ms`);
  }
  const held = await draw_after(300);
  assert.equal(held.holds[0], 'at 20', 'held at the line it drew on');
  const held_ms = Number(/^held (\d+)$/.exec(held.holds[1] || 'held -1')[1]);
  assert.ok(held_ms === 300 && held.took >= 299, `held up for 300 ms: ${JSON.stringify(held)}`);
  console.log(`ok: a hold-up of 300 ms held the program ${held_ms} ms where it drew; 10001, -1, "300" and one taken ` +
              'back with 0 held it not at all');

  // The mouse: to a pixel of the canvas, pressed there and let go, the wheel turned away.
  const point = await viewport_point(tab, 100, 50);
  await tab.move_to(point.x, point.y);
  await said.next(/^mouse at 100 50$/);
  await tab.press_at(point.x, point.y);
  await said.next(/^mouse buttons 1$/);
  await said.next(/^mouse buttons 0$/);
  await tab.wheel_at(point.x, point.y, -100);
  await said.next(/^mouse wheel 1$/);
  console.log('ok: the mouse at a pixel of the canvas, its button down and up, the wheel');

  // The message box: the program's text, and the program waits for OK (not seeing M go up).
  await tab.key('m', true);
  await said.next(/^typed U\+006D M$/);
  await tab.key('m', false);
  await page_of.wait_for(tab, 'the message box', 20000,
                         () => document.querySelector('dialog.allegro-message[open]') !== null);
  const box = await tab.evaluate(() => {
    const dialog = document.querySelector('dialog.allegro-message');
    const ok = dialog.querySelector('button').getBoundingClientRect();
    return {text: dialog.querySelector('p').textContent, markup: dialog.querySelector('p b') !== null,
            x: ok.left + ok.width / 2, y: ok.top + ok.height / 2};
  });
  assert.deepEqual({text: box.text, markup: box.markup}, {text: message, markup: false}, 'the message box');
  await page_of.pause(500);
  assert.ok(!(await said.rest()).includes('message closed'), 'the program went on before OK');
  await tab.press_at(box.x, box.y);
  await said.next(/^message closed$/);
  console.log(`ok: the message box said "${box.text}" and the program waited for OK`);

  // The ends: Escape, and exit(3).
  assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
  await test.visit(tab, url);
  await page_of.wait_for_status(tab, /^Running combsweep/, 60000);
  const again = lines_of(tab);
  await again.next(/^ready$/);
  await tab.key('x', true);
  assert.equal(await page_of.wait_for_status(tab, /combsweep ended with status/, 30000), 'combsweep ended with status 3');
  await tab.key('x', false);
  assert.ok(await page_of.workers_gone(tab, 10000), 'workers of the program still run after exit(3)');
  console.log('ok: Escape ends it with 0, exit(3) with 3, and nothing of it is left running');

  // allegro.cfg names the canvas to draw on: the page's second one, then one it lacks.
  await test.visit(tab, `${url}?canvas=%23other`);
  await lines_of(tab).next(/^ready$/, 60000);
  // The top left corners of #other and #canvas, once the page has copied what the program drew
  // onto one of them (at the next display frame).
  const drawn_corners = () => {
    const corners = ['other', 'canvas'].map((id) => {
      const canvas = document.getElementById(id);
      return Array.from(canvas.getContext('2d').getImageData(0, 0, 1, 1).data.slice(0, 3)).join(',');
    });
    return corners.some((corner) => corner !== '0,0,0') ? corners : null;
  };
  assert.deepEqual(await page_of.wait_for(tab, 'a canvas drawn on', 20000, drawn_corners), ['255,255,255', '0,0,0'],
                   'the top left corner of #other, then of #canvas');
  assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
  await test.visit(tab, `${url}?canvas=%23no-such-canvas`);
  await page_of.wait_for(tab, 'the message box', 30000,
                         () => document.querySelector('dialog.allegro-message[open]') !== null);
  const refused = await tab.evaluate(() => {
    const dialog = document.querySelector('dialog.allegro-message');
    const ok = dialog.querySelector('button').getBoundingClientRect();
    return {text: dialog.querySelector('p').textContent, x: ok.left + ok.width / 2, y: ok.top + ok.height / 2};
  });
  assert.equal(refused.text, 'No canvas #no-such-canvas on the page', 'the message box');
  await tab.press_at(refused.x, refused.y);
  assert.equal(await page_of.wait_for_status(tab, /combsweep ended with status/, 30000),
               'combsweep ended with status 1');
  console.log('ok: allegro.cfg names the canvas it draws on; one the page lacks is said, and the window refused');

  // Every colour depth of the library, converted as the page copies it: red is red, at 8 bits the
  // program's palette's. The middle of each block, once the page has copied the program's drawing.
  const want = ['255,0,0', '0,255,0', '0,0,255', '255,255,255'];
  // The middle of each block on the canvas, as it is now; once it shows `colours`.
  const blocks_now = () => tab.evaluate(() => [80, 240, 400, 560].map((x) => Array.from(
    document.getElementById('canvas').getContext('2d').getImageData(x, 60, 1, 1).data.slice(0, 3)).join(',')));
  const blocks_shown = (what, colours) => page_of.wait_for(tab, what, 20000, (want) => {
    const canvas = document.getElementById('canvas');
    const seen = [80, 240, 400, 560].map((x) => Array.from(canvas.getContext('2d').getImageData(x, 60, 1, 1).data
      .slice(0, 3)).join(','));
    return seen.join(' ') === want.join(' ') ? seen : null;
  }, colours).catch(async (error) => {
    throw new Error(`${error.message}: the blocks show ${(await blocks_now()).join(' ')}`);
  });
  for (const depth of [8, 15, 16, 24, 32]) {
    await test.visit(tab, `${url}?depth=${depth}`);
    assert.equal(await lines_of(tab).next(/^window at/, 60000), `window at ${depth} bits`);
    assert.deepEqual(await blocks_shown(`the blocks at ${depth} bits`, want), want, `the blocks at ${depth} bits`);
    assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
  }
  console.log('ok: red, green, blue and white exact at 8, 15, 16, 24 and 32 bits');

  // A virtual screen of 1280x960, at 8 bits (the palette's colours) and 32: the canvas shows its
  // view from the scroll offset, the program's own size. scroll_screen() to the other corner
  // returns with its blocks (in the other order) shown; request_scroll() back returns at once,
  // and once poll_scroll() says it is no longer pending, the canvas shows it.
  for (const depth of [8, 32]) {
    await test.visit(tab, `${url}?depth=${depth}&virtual=1`);
    const said = lines_of(tab);
    assert.equal(await said.next(/^triple buffering/, 60000), 'triple buffering 1');
    await said.next(/^ready$/);
    const size = await tab.evaluate(() => [document.getElementById('canvas').width,
                                           document.getElementById('canvas').height].join('x'));
    assert.equal(size, '640x480', `the canvas of a virtual screen at ${depth} bits`);
    await blocks_shown(`the blocks at (0, 0) at ${depth} bits`, want);
    await tab.key('s', true);
    await tab.key('s', false);
    await said.next(/^scrolled to 640 480$/);
    // scroll_screen() returned once the view was shown: the canvas has it now.
    assert.deepEqual(await blocks_now(), [...want].reverse(), `the view from (640, 480) at ${depth} bits`);
    await tab.key('t', true);
    await tab.key('t', false);
    assert.equal(await said.next(/^asked to scroll/), 'asked to scroll to 0 0: 0');
    // However soon a display frame came (none may have come between the two calls), once
    // poll_scroll() says 0 the canvas shows the view.
    assert.match(await said.next(/^shown after/), /^shown after [0-9]+ polls$/);
    assert.deepEqual(await blocks_now(), want, `the view from (0, 0) again at ${depth} bits`);
    assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
  }
  console.log('ok: a virtual screen scrolled, and scrolled back with request_scroll and poll_scroll, at 8 and 32 bits');
});
