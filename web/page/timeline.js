// The timeline beside the picture, drawn as the program draws: each row
// (down, as in the picture) against the time the program drew it (across, in
// ms since its timer started), from the port's own record (sweep.js). A steady
// sweep is a straight line, two rows a tick; a hold-up is a flat step, shaded,
// that grows while it lasts, with the ticks that come meanwhile counted as
// they wait; the replay of those ticks is a steep climb, many rows at once;
// and once the sweep is judged, each skipped phase is a mark that names its
// comb, and the plot's name says what this sweep did. It grows as rows come:
// the line is in the plot's own units (ms, rows), only the new points added,
// and scaled by one transform as the time it spans grows. The link below it
// saves the same numbers as CSV: a line a row, its time, the ticks the timer
// had given by then, the comb that drew it, whether a skip came before it and
// the hold-up before it, under a name that says which sweep it was.
'use strict';

const combsweep_timeline = (() => {
  const element = combsweep_svg.element;
  const plot = document.getElementById('timeline');
  const units = document.getElementById('timeline-plot');
  const line = document.getElementById('timeline-line');
  const step = document.getElementById('timeline-step');
  const marks = document.getElementById('timeline-marks');
  const axes = document.getElementById('timeline-axes');
  const hold_band = document.getElementById('timeline-hold');
  const waiting = document.getElementById('timeline-waiting');
  const save = document.getElementById('timeline-csv');
  const save_when = document.getElementById('timeline-csv-when');
  // The plotting area in the SVG's own units (its viewBox is 400 x 300).
  const area = {left: 46, top: 12, right: 378, bottom: 262};
  const rows = combsweep_sweep.height;
  const comb_names = {L: 'left', R: 'right'};

  let x_max = 0;        // ms at the right edge
  let csv_url = null;
  let judged = null;    // the judgement, once there is one
  let lag = Infinity;   // the least that the page's clock was ahead of the record's as a row came
  let hold_seen = 0;    // the page's clock as the hold-up under way was first told, 0 if none

  const x_of = (ms) => area.left + (area.right - area.left) * ms / x_max;
  const y_of = (row) => area.top + (area.bottom - area.top) * row / rows;
  // Times as the CSV and the plot both take them: to a hundredth of a ms.
  const rounded = (ms) => Math.round(ms * 100) / 100;
  const ticks = (count) => `${count} tick${count === 1 ? '' : 's'}`;


  // The axes for the time the plot spans now: a tick every 500 ms (1000 past 5 s), and every 100
  // rows.
  function draw_axes() {
    axes.replaceChildren(
      element('line', {x1: area.left, y1: area.bottom, x2: area.right, y2: area.bottom}),
      element('line', {x1: area.left, y1: area.top, x2: area.left, y2: area.bottom}),
      element('text', {x: (area.left + area.right) / 2, y: 296, 'text-anchor': 'middle'}, 'ms since the timer started'),
      element('text', {x: 12, y: (area.top + area.bottom) / 2, 'text-anchor': 'middle',
                       transform: `rotate(-90 12 ${(area.top + area.bottom) / 2})`}, 'row'));
    const every = x_max > 5000 ? 1000 : 500;
    for (let ms = 0; ms <= x_max; ms += every) {
      axes.append(element('line', {x1: x_of(ms), y1: area.bottom, x2: x_of(ms), y2: area.bottom + 4}),
                  element('text', {x: x_of(ms), y: area.bottom + 16, 'text-anchor': 'middle'}, ms));
    }
    for (let row = 0; row < rows; row += 100) {
      axes.append(element('line', {x1: area.left - 4, y1: y_of(row), x2: area.left, y2: y_of(row)}),
                  element('text', {x: area.left - 7, y: y_of(row) + 4, 'text-anchor': 'end'}, row));
    }
  }

  // The plot spans at least `ms`: in steps of 500 ms, and never less than the sweep's 2.5 s.
  function span(ms) {
    const wanted = Math.max(2500, Math.ceil((ms + 100) / 500) * 500);
    if (wanted === x_max) {
      return;
    }
    x_max = wanted;
    // What the plot's coordinates stand for, for whoever reads it back: its line is in ms and rows.
    plot.dataset.msAcross = String(x_max);
    plot.dataset.area = `${area.left} ${area.top} ${area.right} ${area.bottom}`;
    units.setAttribute('transform', `translate(${area.left} ${area.top}) ` +
                       `scale(${(area.right - area.left) / x_max} ${(area.bottom - area.top) / rows})`);
    draw_axes();
    if (judged) {
      draw_marks();
    }
  }

  // A point of the line, in the plot's units.
  function point(x, y) {
    const made = plot.createSVGPoint();
    made.x = x;
    made.y = y;
    return made;
  }

  // The rows of a display frame, added to the line, each in its place: at the end, or before the
  // rows drawn after it that an earlier frame told first.
  function add_rows(drawn) {
    const now = performance.now();
    let latest = 0;
    for (const {row, ms, at} of drawn) {
      if (at >= line.points.numberOfItems) {
        line.points.appendItem(point(rounded(ms), row));
      } else {
        line.points.insertItemBefore(point(rounded(ms), row), at);
      }
      lag = Math.min(lag, now - ms);
      latest = Math.max(latest, ms);
    }
    span(latest);
  }

  // The band of a hold-up from `from_ms` for `ms`, with its words.
  function band(from_ms, ms, words) {
    hold_band.setAttribute('x', String(rounded(from_ms)));
    hold_band.setAttribute('width', String(rounded(ms)));
    hold_band.removeAttribute('display');
    hold_band.querySelector('title').textContent = words;
    plot.dataset.heldFrom = String(rounded(from_ms));
    plot.dataset.heldMs = String(rounded(ms));
  }

  // The count of ticks waiting, by the band's end at row `row`: after it in the plot's left half,
  // before it in the right half, so that it never runs off the plot.
  function show_waiting(text, ms, row) {
    const x = x_of(ms);
    const right_half = x > (area.left + area.right) / 2;
    waiting.textContent = text;
    waiting.setAttribute('x', String(right_half ? x - 4 : x + 4));
    waiting.setAttribute('text-anchor', right_half ? 'end' : 'start');
    waiting.setAttribute('y', String(Math.max(y_of(row) - 6, area.top + 10)));
    waiting.removeAttribute('display');
  }

  // The hold-up under way, each display frame: the band and the flat step grow with the time,
  // on the record's clock as the page's reads it (the least lag seen), and the count rises.
  function holding(now) {
    const clock = performance.now();
    hold_seen = hold_seen || clock;
    const until = Math.max(now.from_ms, Number.isFinite(lag) ? clock - lag : now.from_ms + (clock - hold_seen));
    const drawn = combsweep_sweep.rows;
    const last = drawn.length ? drawn[drawn.length - 1] : {row: 0, ms: now.from_ms};
    span(until);
    band(now.from_ms, until - now.from_ms, `held up at row ${now.line}, ${ticks(now.ticks)} waiting`);
    step.setAttribute('x1', String(rounded(last.ms)));
    step.setAttribute('y1', String(last.row));
    step.setAttribute('x2', String(rounded(until)));
    step.setAttribute('y2', String(last.row));
    step.removeAttribute('display');
    show_waiting(`${ticks(now.ticks)} waiting`, until, last.row);
    plot.dataset.waiting = String(now.ticks);
  }

  // The hold-up is over: its band as long as the port slept; the count as it came to.
  function held(hold) {
    hold_seen = 0;
    step.setAttribute('display', 'none');
    band(hold.from_ms, hold.ms, `held up for ${hold.ms} ms at row ${hold.line}, while ${ticks(hold.ticks)} came`);
    span(hold.from_ms + hold.ms);
    show_waiting(`${ticks(hold.ticks)} came`, hold.from_ms + hold.ms, hold.line);
    plot.dataset.waiting = String(hold.ticks);
  }

  // The marks of the skipped phases, at the row after each, naming its comb; those after the
  // last row at the last row.
  function draw_marks() {
    const drawn = new Map(combsweep_sweep.rows.map(({row, ms}) => [row, ms]));
    const last = combsweep_sweep.rows.length ? combsweep_sweep.rows[combsweep_sweep.rows.length - 1] : null;
    marks.replaceChildren(...judged.skips.filter((skip) => drawn.has(skip.before) || (skip.where === 'after' && last))
      .map((skip) => {
        const after = skip.where === 'after';
        const x = x_of(rounded(after ? last.ms : drawn.get(skip.before)));
        const y = y_of(after ? last.row : skip.before);
        const comb = comb_names[skip.side] ? `the ${comb_names[skip.side]} comb` : 'a comb';
        const mark = element('g', {class: `skip ${skip.side}${after ? ' after' : ''}`, 'data-after': skip.after,
                                   'data-before': skip.before, 'data-where': skip.where});
        mark.append(element('title', {}, after ? `${comb} skipped a phase after the last row was drawn`
                                               : `${comb} skipped a phase between rows ${skip.after} and ${skip.before}`),
                    element('circle', {cx: x, cy: y, r: 4}),
                    element('text', {x: after ? x - 7 : x + 7, y: after ? y - 8 : y + 4,
                                     'text-anchor': after ? 'end' : 'start'},
                            `${comb_names[skip.side] || 'a comb'} skipped${after ? ' after' : ''}`));
        return mark;
      }));
  }

  // What the plot shows, as its name for whoever cannot see it.
  function name_of_plot() {
    const hold = combsweep_sweep.held();
    const comb = (skip) => (comb_names[skip.side] ? `the ${comb_names[skip.side]} comb` : 'a comb');
    const skips = judged.skips.map((skip) => (skip.where === 'after'
      ? `${comb(skip)} skipped a phase after the last row`
      : `${comb(skip)} skipped a phase between rows ${skip.after} and ${skip.before}`));
    const drawn = judged.rows === rows ? 'every row' : `${judged.rows} rows`;
    return `The timeline of this sweep: ${drawn}, ` +
      (hold ? `held up for ${hold.ms} ms at row ${hold.line} while its timer gave ${ticks(hold.ticks)}; `
            : 'never held up by the page; ') +
      (skips.length ? `${skips.join('; ')}.` : 'no comb skipped a phase.');
  }

  // The timeline as CSV: a line a row drawn, with the ticks given by then, the comb that drew it
  // and whether a skip came before it, as the judgement of the record found them, and the hold-up
  // that the port made before it was drawn.
  function csv() {
    const skipped_before = new Set(judged.skips.filter((skip) => skip.where === 'picture').map((skip) => skip.before));
    const hold = combsweep_sweep.held();
    const lines = ['row,ms,ticks,comb,skip_before,held_ms'];
    for (const {row, ms, ticks: given} of combsweep_sweep.rows) {
      lines.push(`${row},${rounded(ms).toFixed(2)},${given},${comb_names[judged.sides[row]] || ''},` +
                 `${skipped_before.has(row) ? 'yes' : 'no'},${hold && hold.line === row ? hold.ms : ''}`);
    }
    return `${lines.join('\n')}\n`;
  }

  // The CSV's file name: which sweep it was.
  function csv_name() {
    const hold = combsweep_sweep.held();
    return hold ? `combsweep-timeline-held-${hold.ms}ms-at-row-${hold.line}.csv` : 'combsweep-timeline-not-held.csv';
  }

  combsweep_sweep.on('row', add_rows);
  combsweep_sweep.on('holding', holding);
  combsweep_sweep.on('held', held);
  combsweep_sweep.on('judged', (judgement) => {
    if (judgement.verdict === 'unfinished') {
      save_when.textContent = '(the sweep drew nothing: there is nothing to save)';
      return;
    }
    judged = judgement;
    draw_marks();
    plot.setAttribute('aria-label', name_of_plot());
    if (csv_url) {
      URL.revokeObjectURL(csv_url);
    }
    csv_url = URL.createObjectURL(new Blob([csv()], {type: 'text/csv'}));
    save.href = csv_url;
    save.download = csv_name();
    save_when.textContent = '';
  });
  span(0);

  return {
    // Where a time (ms) and a row fall in the SVG's own units, as the plot spans now.
    x_of: (ms) => x_of(rounded(ms)),
    y_of,
    // The plot spans at least `ms`.
    span,
    // The count beside a hold-up's band.
    show_waiting,
    hide_waiting: () => waiting.setAttribute('display', 'none'),
    // A point of a line in the plot's own units.
    point,
    // The marks of the skips, hidden (for a replay) or shown.
    show_marks: (shown) => marks.setAttribute('display', shown ? 'inline' : 'none'),
    // The line of rows and the hold-up's band, hidden (for a replay) or shown.
    show_line: (shown) => {
      line.setAttribute('display', shown ? 'inline' : 'none');
      if (combsweep_sweep.held()) {
        hold_band.setAttribute('display', shown ? 'inline' : 'none');
      }
    },
    // The band of a hold-up, from `from_ms` for `ms`.
    band,
  };
})();
