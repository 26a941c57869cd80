// What the page knows of the sweep, from the browser port's own record: each
// row as the program drew it, when (in ms since its timer started, timed on
// the program's thread) and after how many ticks of that timer (the port's
// `allegro-drawn` events), the hold-up the port made, with the ticks its timer
// gave meanwhile (`allegro-holding-up` while it lasts, `allegro-held-up` once
// it is over), and the program's own screen (`allegro-screen`, the memory it
// drew into, never a reading of the canvas, which browsers that guard against
// fingerprinting blank or blur). Once the last row is drawn and the program
// has had a tick's time without drawing more (`allegro-still`), or once it
// has ended, what it drew is judged by the probe's own judgement built for
// the page (judgement.js, fetched only then, on a worker of its own): the
// picture's verdict, and the loop's account of the record by the program's
// rule, which says which tick and comb drew each row and where each comb
// skipped, and the words for a hold-up. The timeline, the views of the skips,
// the hold-up's words and the slow replay are drawn from it: the page counts
// nothing itself.
//
// page.js tells it how the program is doing: running, ended or failed. A sweep
// that drew nothing is judged as one with nothing to judge.
'use strict';

const combsweep_sweep = (() => {
  const width = 640;  // combsweep's screen, which the judgement checks the program's against
  const height = 480;
  const listeners = {row: [], state: [], holding: [], held: [], judged: []};

  const rows = [];      // {row, ms, ticks}, in the order the program drew them
  let screen = null;    // the program's screen as the port shares it: {pixels, width, height}
  let last = null;      // a copy of what it showed as it went, once the program has ended
  let finished = null;  // the screen judged: {pixels, width, height}
  let holding = null;   // the hold-up under way: {line, from_ms, ticks}
  let held = null;      // the hold-up the port made: {line, ms, ticks, ticks_before, from_ms}
  let state = 'loading';
  let last_drawn = false;  // the last row has been drawn
  let judged = null;    // a promise of the judgement, once there is something to judge

  function tell(name, value) {
    for (const listener of listeners[name]) {
      listener(value);
    }
  }

  function set_state(now) {
    if (state === now || state === 'ended' || state === 'failed' || (state === 'finished' && now === 'running')) {
      return;
    }
    state = now;
    tell('state', now);
    if ((now === 'ended' || now === 'failed') && !judged) {
      // What was drawn is judged as it stands, if the finished screen was not: the last screen
      // shown, if the program drew at all.
      const pixels = last || (screen && screen.pixels.slice());
      if (now === 'ended' && rows.length && pixels) {
        judge_now({pixels, width: screen ? screen.width : width, height: screen ? screen.height : height});
      } else {
        settle(Promise.resolve({verdict: 'unfinished', rows: 0, sides: '', tick_of_row: [], waiting: [], skips: [],
                                words: ''}));
      }
    }
  }

  function settle(judgement) {
    if (!judged) {
      judged = judgement;
      judged.then((result) => tell('judged', result), () => {});
    }
  }

  // The judgement's answer for `asked` on a thread of its own (judgement_worker.js), so that the
  // page's thread stays free to show how the program ends. A worker that cannot be had, fails
  // or never answers (within a bound far over the judgement's few ms) leaves it to the page's
  // own thread.
  const worker_bound_ms = 10000;
  // Where the page's own service worker isolates it, a worker from the server would need the
  // isolation headers on its script, which the service worker does not see (a browser matches a
  // worker's script to the service worker of its own address): one from memory takes the page's
  // isolation as it is, as the program's threads do, and loads the judgement from the page's folder.
  function judgement_worker() {
    if (!(navigator.serviceWorker && navigator.serviceWorker.controller)) {
      return new Worker('judgement_worker.js');
    }
    const folder = new URL('.', location.href).href;
    const start = `self.combsweep_folder = ${JSON.stringify(folder)};\n` +
                  `importScripts(${JSON.stringify(folder + 'judgement_worker.js')});\n`;
    return new Worker(URL.createObjectURL(new Blob([start], {type: 'text/javascript'})));
  }
  function answer_on_worker(asked) {
    return new Promise((resolve, reject) => {
      const worker = judgement_worker();
      const done = (settle, value) => {
        clearTimeout(bound);
        worker.terminate();
        settle(value);
      };
      const bound = setTimeout(() => done(reject, new Error('the judgement\'s worker did not answer')),
                               worker_bound_ms);
      worker.onmessage = ({data}) => (data.error ? done(reject, new Error(data.error)) : done(resolve, data.answer));
      worker.onerror = (event) => {
        event.preventDefault();  // said here, not as the page's uncaught error
        done(reject, new Error(event.message || 'judgement_worker.js failed'));
      };
      worker.postMessage(asked);
    });
  }

  // The same on the page's thread: the judgement module, loaded once.
  let module = null;
  function answer_here(asked) {
    if (!module) {
      module = new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = 'judgement.js';
        script.onload = () => resolve(combsweep_judgement());
        script.onerror = () => reject(new Error('judgement.js could not be loaded from the server'));
        document.body.appendChild(script);
      });
    }
    return module.then((judgement) => combsweep_judge_screen(judgement, asked));
  }

  // The record as the judgement takes it: the ticks given as each row was drawn, -1 for one not.
  function ticks_of_rows() {
    const ticks = new Int32Array(height).fill(-1);
    for (const each of rows) {
      if (each.row >= 0 && each.row < height) {
        ticks[each.row] = each.ticks;
      }
    }
    return ticks;
  }

  // The judgement of `drawn` ({pixels, width, height}) with the record and the hold-up:
  // {verdict, rows, sides, tick_of_row, waiting, skips: [{side, tick, waiting, where, after, before}], words}.
  function judge_now(drawn) {
    finished = drawn;
    const asked = {pixels: drawn.pixels, width: drawn.width, height: drawn.height, ticks: ticks_of_rows(),
                   held_row: held ? held.line : -1, held_ms: held ? held.ms : 0, held_ticks: held ? held.ticks : 0,
                   ticks_before: held ? held.ticks_before : 0};
    settle(answer_on_worker(asked).catch(() => answer_here(asked)).then((answer) => JSON.parse(answer)));
  }

  window.addEventListener('allegro-screen', (event) => {
    screen = event.detail && event.detail.pixels ? event.detail : screen;
    if (event.detail && !event.detail.pixels) {
      last = event.detail.last || null;
    }
  });
  window.addEventListener('allegro-holding-up', (event) => {
    holding = {line: event.detail.line, from_ms: event.detail.from_ms, ticks: event.detail.ticks};
    tell('holding', holding);
  });
  window.addEventListener('allegro-held-up', (event) => {
    holding = null;
    held = {line: event.detail.line, ms: event.detail.ms, ticks: event.detail.ticks,
            ticks_before: event.detail.ticks_before, from_ms: event.detail.from_ms};
    tell('held', held);
  });
  // Rows in the order the program drew them: by when, then by row (a browser that steps its clock
  // gives many the same time). A display frame tells the rows it found in the order it looked at
  // them, and may find a row drawn just after another that the frame before missed: it goes in
  // its place, not at the end.
  const earlier = (one, other) => one.ms < other.ms || (one.ms === other.ms && one.row < other.row);
  function place(each) {
    let at = rows.length;
    while (at > 0 && earlier(each, rows[at - 1])) {
      at--;
    }
    rows.splice(at, 0, each);
    return at;
  }

  window.addEventListener('allegro-drawn', (event) => {
    const drawn = event.detail.lines.map((row, i) => ({row, ms: event.detail.ms[i], ticks: event.detail.ticks[i]}));
    for (const each of drawn) {
      each.at = place(each);
    }
    tell('row', drawn);
    if (!last_drawn && screen && drawn.some((each) => each.row === screen.height - 1)) {
      // The last row: from here on the program draws outside the screen, and the picture stands.
      last_drawn = true;
      set_state('finished');
    }
  });
  // The program has had a tick's time and drawn nothing more: the last phase has drawn all its dots.
  window.addEventListener('allegro-still', () => {
    if (last_drawn && !judged && screen) {
      judge_now({pixels: screen.pixels.slice(), width: screen.width, height: screen.height});
    }
  });

  return {
    width,
    height,
    rows,
    // The program's keyboard listens ('running'), it has drawn its last row ('finished'), it has
    // ended ('ended') or failed ('failed').
    set_state,
    state: () => state,
    // The last row has been drawn.
    finished: () => last_drawn,
    // The screen that was judged, {pixels, width, height}, or null before.
    judged_screen: () => finished,
    holding: () => holding,
    held: () => held,
    // Calls fn(rows drawn) for each display frame's new rows (each with `at`, its place in `rows`
    // as it came), fn(state) as the sweep goes on,
    // fn(hold-up under way) each display frame while the program is held, fn(hold-up) once it
    // is over, and fn(judgement) once it is judged ({verdict: 'unfinished'} for a sweep that
    // drew nothing).
    on(name, fn) {
      listeners[name].push(fn);
    },
  };
})();
