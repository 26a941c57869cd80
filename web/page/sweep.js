// What the page knows of the sweep, from the browser port's own record: each
// row as the program drew it and when, in ms since its timer started (the
// port's `allegro-drawn` events, timed on the program's thread), the hold-up
// the port made (`allegro-held-up`), and, once the last row is drawn, the
// program's own screen (`allegro-screen`, the memory it drew into, never a
// reading of the canvas, which browsers that guard against fingerprinting
// blank or blur), judged by the probe's own judgement built for the page
// (judgement.js, fetched only then, on a worker of its own): the verdict,
// which comb drew each row, where the catch-up skipped a phase, and the words
// for a hold-up. The timeline, the views of the skips and the hold-up's words
// are drawn from it.
//
// page.js tells it how the program is doing: running, ended or failed. A sweep
// that never finished is judged as one with nothing to judge.
'use strict';

const combsweep_sweep = (() => {
  const width = 640;  // combsweep's screen, which the judgement checks the program's against
  const height = 480;
  const listeners = {row: [], state: [], judged: []};

  const rows = [];      // {row, ms}, as the program drew them
  let screen = null;    // the program's screen as the port shares it: {pixels, width, height}
  let finished = null;  // a copy of its pixels once the last row is drawn
  let held = null;      // the hold-up the port made: {line, ms}
  let state = 'loading';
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
    if ((now === 'ended' || now === 'failed') && !finished) {
      settle(Promise.resolve({verdict: 'unfinished', sides: '', skips: [], words: ''}));
    }
  }

  function settle(judgement) {
    if (!judged) {
      judged = judgement;
      judged.then((result) => tell('judged', result), () => {});
    }
  }

  // The judgement's answer for `asked` (the screen and the hold-up) on a thread of its own
  // (judgement_worker.js), so that the page's thread stays free to show how the program ends.
  // A worker that cannot be had, fails or never answers (within a bound far over the
  // judgement's few ms) leaves it to the page's own thread.
  const worker_bound_ms = 10000;
  function answer_on_worker(asked) {
    return new Promise((resolve, reject) => {
      const worker = new Worker('judgement_worker.js');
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

  // The judgement of the finished screen, `pixels` of `screen_width` x `screen_height`:
  // {verdict, sides, words, skips: [{after, before, side}]}.
  async function judge(pixels, screen_width, screen_height) {
    const asked = {pixels, width: screen_width, height: screen_height, held_ms: held ? held.ms : 0,
                   held_line: held ? held.line : 0};
    const answer = await answer_on_worker(asked).catch(() => answer_here(asked));
    const [verdict, sides, words, ...skips] = answer.split('\n');
    return {verdict, sides, words, skips: skips.map((line) => {
      const [after, before, side] = line.split(' ');
      return {after: Number(after), before: Number(before), side};
    })};
  }

  window.addEventListener('allegro-screen', (event) => {
    screen = event.detail && event.detail.pixels ? event.detail : null;
  });
  window.addEventListener('allegro-held-up', (event) => {
    held = {line: event.detail.line, ms: event.detail.ms};
  });
  window.addEventListener('allegro-drawn', (event) => {
    const drawn = event.detail.lines.map((row, i) => ({row, ms: event.detail.ms[i]}));
    rows.push(...drawn);
    tell('row', drawn);
    if (!finished && screen && drawn.some((each) => each.row === screen.height - 1)) {
      // The last row: from here on the program draws outside the screen, and the picture stands.
      finished = {pixels: screen.pixels.slice(), width: screen.width, height: screen.height};
      set_state('finished');
      settle(judge(finished.pixels, finished.width, finished.height));
    }
  });

  return {
    width,
    height,
    rows,
    // The program's keyboard listens ('running'), it has ended ('ended') or failed ('failed').
    set_state,
    state: () => state,
    // The finished screen, {pixels, width, height}, or null before the last row.
    finished: () => finished,
    held: () => held,
    // Calls fn(rows drawn) for each display frame's new rows, fn(state) as the sweep goes on,
    // and fn(judgement) once it is judged ({verdict: 'unfinished'} for a sweep that ended first).
    on(name, fn) {
      listeners[name].push(fn);
    },
  };
})();
