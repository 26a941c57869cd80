// Replay slowly: once the sweep is judged, the recorded sweep played again,
// on the canvas and the timeline together, at a pace a person can follow. It
// comes from the record and its judgement (sweep.js), not from running the
// program again: each tick as the loop drew it, its rows taken from the
// program's own screen, at their times on the timeline. The ticks that came
// as they were due pass quickly; the hold-up is a pause in which the ticks
// waiting are counted up as they came; the ticks that waited, which the loop
// drew back to back in microseconds, are spread out, a step each, with the
// count of those still waiting going down; and each skip is marked, and said,
// as it happens. Pressed again it stops; either way the picture and the
// timeline are left as the sweep left them.
'use strict';

const combsweep_replay = (() => {
  const element = combsweep_svg.element;
  const timeline = combsweep_timeline;
  const button = document.getElementById('replay');
  const said = document.getElementById('replay-said');
  const canvas = document.getElementById('canvas');
  const plot = document.getElementById('timeline');
  const replay_line = document.getElementById('timeline-replay');
  const comb_names = {L: 'left', R: 'right'};
  const steady_ms = 20;       // a tick drawn as it came: half its pace
  const hold_ms = 1500;       // the hold-up, however long it was
  const backlog_ms = 6000;    // the ticks that waited, all of them, at most...
  const backlog_step = {least: 100, most: 300};  // ... and each within these

  let judged = null;
  let playing = null;  // the replay under way: {timer, marks}

  const ticks = (count) => `${count} tick${count === 1 ? '' : 's'}`;

  function say(text) {
    said.textContent = text;
  }

  // The replay's steps, from the judgement's account of the record: one a tick, in the order the
  // loop drew them, each with its rows ({row, ms}), the ticks its test found waiting and the skips
  // it made; the hold-up a step of its own, in the middle of the tick it stopped.
  function steps_of() {
    const hold = combsweep_sweep.held();
    const at = new Map(combsweep_sweep.rows.map(({row, ms}) => [row, ms]));
    const steps = [];
    let current = null;
    for (let row = 0; row < judged.rows; row++) {
      const tick = judged.tick_of_row[row];
      if (hold && row === hold.line) {
        steps.push({tick, rows: [], waiting: judged.waiting[row], skips: [], hold});
        current = null;
      }
      if (!current || current.tick !== tick) {
        current = {tick, rows: [], waiting: judged.waiting[row], skips: []};
        steps.push(current);
      }
      current.rows.push({row, ms: at.get(row)});
    }
    // The ticks past the last row, drawn where nothing shows, up to the last skip among them.
    const after = judged.skips.filter((skip) => skip.where === 'after');
    if (after.length && current) {
      const last_waiting = judged.waiting[judged.rows - 1];
      for (let tick = current.tick + 1; tick <= after[after.length - 1].tick; tick++) {
        steps.push({tick, rows: [], waiting: last_waiting - (tick - current.tick), skips: []});
      }
    }
    for (const skip of judged.skips) {
      const found = steps.find((each) => each.tick === skip.tick && !each.hold);
      if (found) {
        found.skips.push(skip);
      }
    }
    const backlog = steps.filter((each) => each.waiting > 1).length;
    const spread = Math.min(backlog_step.most, Math.max(backlog_step.least, backlog_ms / Math.max(1, backlog)));
    for (const each of steps) {
      each.duration = each.hold ? hold_ms : each.waiting > 1 ? spread : steady_ms;
    }
    return steps;
  }

  // The program's rows of the judged screen onto the canvas: black, then those drawn so far.
  const screen = {context: null, image: null};
  function clear_canvas() {
    const shown = combsweep_sweep.judged_screen();
    screen.context = canvas.getContext('2d');
    screen.image = screen.context.createImageData(shown.width, shown.height);
    new Uint32Array(screen.image.data.buffer).fill(0xFF000000);
    screen.context.putImageData(screen.image, 0, 0);
  }
  function draw_row(row) {
    const shown = combsweep_sweep.judged_screen();
    const out = new Uint32Array(screen.image.data.buffer);
    for (let x = 0; x < shown.width; x++) {
      const v = shown.pixels[row * shown.width + x];  // 0xRRGGBB; the canvas wants R, G, B, A
      out[row * shown.width + x] = 0xFF000000 | ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >>> 16) & 0xFF);
    }
    screen.context.putImageData(screen.image, 0, 0, 0, row, shown.width, 1);
  }

  // A skip's mark on the replay's timeline, as it happens.
  function mark(skip, at) {
    const comb = comb_names[skip.side] || 'a';
    const x = timeline.x_of(at.ms);
    const y = timeline.y_of(at.row);
    const made = element('g', {class: `skip ${skip.side} replayed`});
    made.append(element('circle', {cx: x, cy: y, r: 5}),
                element('text', {x: x + 7, y: y + 4}, `${comb} skipped`));
    plot.append(made);
    playing.marks.push(made);
  }

  function stop() {
    if (!playing) {
      return;
    }
    clearTimeout(playing.timer);
    for (const made of playing.marks) {
      made.remove();
    }
    playing = null;
    // The picture and the timeline as the sweep left them.
    clear_canvas();
    for (let row = 0; row < judged.rows; row++) {
      draw_row(row);
    }
    replay_line.setAttribute('display', 'none');
    replay_line.points.clear();
    timeline.show_line(true);
    timeline.show_marks(true);
    timeline.hide_waiting();
    const hold = combsweep_sweep.held();
    if (hold) {
      timeline.band(hold.from_ms, hold.ms, `held up for ${hold.ms} ms at row ${hold.line}, while ${ticks(hold.ticks)} came`);
    }
    button.textContent = 'Replay slowly';
    plot.dataset.replaying = 'no';
  }

  // One step of the replay, then the next after its time.
  function play(steps, index) {
    if (index >= steps.length) {
      say('The replay is over: the picture and the timeline are as the sweep left them.');
      stop();
      return;
    }
    const step = steps[index];
    const last = replay_line.points.numberOfItems
      ? replay_line.points.getItem(replay_line.points.numberOfItems - 1) : {x: 0, y: 0};
    if (step.hold) {
      // The ticks came one by one while the program stood still.
      const begun = performance.now();
      const count = () => {
        const part = Math.min(1, (performance.now() - begun) / step.duration);
        const came = Math.round(part * step.hold.ticks);
        timeline.band(step.hold.from_ms, part * step.hold.ms, `held up at row ${step.hold.line}`);
        timeline.show_waiting(`${ticks(came)} waiting`, step.hold.from_ms + part * step.hold.ms, last.y);
        if (part < 1 && playing) {
          playing.timer = setTimeout(count, 50);
        } else if (playing) {
          play(steps, index + 1);
        }
      };
      say(`combsweep is held up as it draws row ${step.hold.line}, for ${step.hold.ms} ms: its timer goes on, and ` +
          `${ticks(step.hold.ticks)} come and wait.`);
      count();
      return;
    }
    for (const {row, ms} of step.rows) {
      draw_row(row);
      replay_line.points.appendItem(timeline.point(Math.round(ms * 100) / 100, row));
    }
    const at = step.rows.length ? step.rows[step.rows.length - 1] : {row: last.y, ms: last.x};
    if (step.waiting > 1) {
      timeline.show_waiting(`tick ${step.tick}: ${ticks(step.waiting)} waiting`, at.ms, at.row);
    } else {
      timeline.hide_waiting();
    }
    for (const skip of step.skips) {
      const comb = comb_names[skip.side] ? `the ${comb_names[skip.side]} comb` : 'a comb';
      mark(skip, at);
      say(`Tick ${skip.tick} found exactly ${skip.waiting} waiting, so ${comb} skipped its phase` +
          (skip.where === 'after' ? ', after the last row, where nothing shows.' : ': from here on the combs draw ' +
           'each other\'s rows.'));
    }
    plot.dataset.replayTick = String(step.tick);
    playing.timer = setTimeout(() => play(steps, index + 1), step.duration);
  }

  function start() {
    const steps = steps_of();
    playing = {timer: 0, marks: []};
    clear_canvas();
    timeline.show_line(false);
    timeline.show_marks(false);
    timeline.hide_waiting();
    replay_line.points.clear();
    replay_line.removeAttribute('display');
    button.textContent = 'Stop the replay';
    plot.dataset.replaying = 'yes';
    say('Replaying the sweep slowly, from its record.');
    play(steps, 0);
  }

  button.addEventListener('click', () => {
    if (!judged) {
      return;  // said beside it: once the sweep has finished
    }
    if (playing) {
      say('The replay was stopped: the picture and the timeline are as the sweep left them.');
      stop();
    } else {
      start();
    }
  });
  combsweep_sweep.on('judged', (judgement) => {
    // Only from a whole account of the record: the ticks of every row drawn.
    if (judgement.verdict === 'unfinished' || judgement.tick_of_row.length !== judgement.rows ||
        !combsweep_sweep.judged_screen()) {
      say('(there is no record to replay)');
      return;
    }
    judged = judgement;
    button.setAttribute('aria-disabled', 'false');
    say('');
  });

  return {};
})();
