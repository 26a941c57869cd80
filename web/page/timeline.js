// The timeline beside the picture, drawn as the program draws: each row
// (down, as in the picture) against the time the program drew it (across, in
// ms since its timer started), from the port's own record (sweep.js). A steady
// sweep is a straight line, two rows a tick; a hold-up is a flat step as long
// as the hold, shaded; the replay of the ticks that waited is a steep climb,
// many rows at once; and once the sweep is judged, each skipped phase is a mark
// that names its comb. The link below it saves the same numbers as CSV: a line
// a row, its time, the comb that drew it, and whether a skip came before it.
'use strict';

const combsweep_timeline = (() => {
  const element = combsweep_svg.element;
  const plot = document.getElementById('timeline');
  const line = document.getElementById('timeline-line');
  const marks = document.getElementById('timeline-marks');
  const axes = document.getElementById('timeline-axes');
  const hold_band = document.getElementById('timeline-hold');
  const save = document.getElementById('timeline-csv');
  const save_when = document.getElementById('timeline-csv-when');
  // The plotting area in the SVG's own units (its viewBox is 400 x 300).
  const area = {left: 46, top: 12, right: 378, bottom: 262};
  const rows = combsweep_sweep.height;
  const comb_names = {L: 'left', R: 'right'};

  let x_max = 0;  // ms at the right edge
  let csv_url = null;

  const x_of = (ms) => area.left + (area.right - area.left) * ms / x_max;
  const y_of = (row) => area.top + (area.bottom - area.top) * row / rows;
  // Times as the CSV and the plot both take them: to a hundredth of a ms.
  const rounded = (ms) => Math.round(ms * 100) / 100;


  // The axes for the time the plot spans now: a tick every 500 ms, and every 100 rows.
  function draw_axes() {
    axes.replaceChildren(
      element('line', {x1: area.left, y1: area.bottom, x2: area.right, y2: area.bottom}),
      element('line', {x1: area.left, y1: area.top, x2: area.left, y2: area.bottom}),
      element('text', {x: (area.left + area.right) / 2, y: 296, 'text-anchor': 'middle'}, 'ms since the timer started'),
      element('text', {x: 12, y: (area.top + area.bottom) / 2, 'text-anchor': 'middle',
                       transform: `rotate(-90 12 ${(area.top + area.bottom) / 2})`}, 'row'));
    for (let ms = 0; ms <= x_max; ms += 500) {
      axes.append(element('line', {x1: x_of(ms), y1: area.bottom, x2: x_of(ms), y2: area.bottom + 4}),
                  element('text', {x: x_of(ms), y: area.bottom + 16, 'text-anchor': 'middle'}, ms));
    }
    for (let row = 0; row < rows; row += 100) {
      axes.append(element('line', {x1: area.left - 4, y1: y_of(row), x2: area.left, y2: y_of(row)}),
                  element('text', {x: area.left - 7, y: y_of(row) + 4, 'text-anchor': 'end'}, row));
    }
  }

  // Everything drawn so far, scaled to the time it spans.
  function draw() {
    const drawn = combsweep_sweep.rows;
    const last = drawn.length ? drawn[drawn.length - 1].ms : 0;
    const wanted = Math.max(2500, Math.ceil((last + 100) / 500) * 500);
    if (wanted !== x_max) {
      x_max = wanted;
      // What the plot's coordinates stand for, for whoever reads it back.
      plot.dataset.msAcross = String(x_max);
      plot.dataset.area = `${area.left} ${area.top} ${area.right} ${area.bottom}`;
      draw_axes();
    }
    line.setAttribute('points', drawn.map(({row, ms}) => `${x_of(rounded(ms)).toFixed(2)},${y_of(row).toFixed(2)}`)
      .join(' '));
    const held = combsweep_sweep.held();
    const before = held && drawn.find((each) => each.row === held.line - 1);
    const after = held && drawn.find((each) => each.row === held.line);
    if (before && after) {
      hold_band.setAttribute('x', x_of(rounded(before.ms)).toFixed(2));
      hold_band.setAttribute('width', (x_of(rounded(after.ms)) - x_of(rounded(before.ms))).toFixed(2));
      hold_band.removeAttribute('display');
      hold_band.querySelector('title').textContent = `held up for ${Math.round(held.ms)} ms at row ${held.line}`;
    }
  }

  // The marks of the skipped phases, at the row after each, naming its comb.
  function draw_marks(judged) {
    const drawn = new Map(combsweep_sweep.rows.map(({row, ms}) => [row, ms]));
    marks.replaceChildren(...judged.skips.filter((skip) => drawn.has(skip.before)).map((skip) => {
      const x = x_of(rounded(drawn.get(skip.before)));
      const y = y_of(skip.before);
      const comb = comb_names[skip.side] ? `the ${comb_names[skip.side]} comb` : 'a comb';
      const mark = element('g', {class: `skip ${skip.side}`, 'data-after': skip.after, 'data-before': skip.before});
      mark.append(element('title', {}, `${comb} skipped a phase between rows ${skip.after} and ${skip.before}`),
                  element('circle', {cx: x, cy: y, r: 4}),
                  element('text', {x: x + 7, y: y + 4}, `${comb_names[skip.side] || 'a comb'} skipped`));
      return mark;
    }));
  }

  // The timeline as CSV: a line a row drawn, with the comb that drew it (as the judgement found:
  // row 0 shows nothing, and is the first phase's, the left comb's) and whether a skip came before it.
  function csv(judged) {
    const skipped_before = new Set(judged.skips.map((skip) => skip.before));
    const lines = ['row,ms,comb,skip_before'];
    for (const {row, ms} of combsweep_sweep.rows) {
      const side = row === 0 && judged.sides[0] === '-' ? 'L' : judged.sides[row];
      lines.push(`${row},${rounded(ms).toFixed(2)},${comb_names[side] || ''},${skipped_before.has(row) ? 'yes' : 'no'}`);
    }
    return `${lines.join('\n')}\n`;
  }

  combsweep_sweep.on('row', draw);
  combsweep_sweep.on('judged', (judged) => {
    draw();
    if (judged.verdict === 'unfinished') {
      save_when.textContent = '(the sweep did not finish: there is nothing to save)';
      return;
    }
    draw_marks(judged);
    if (csv_url) {
      URL.revokeObjectURL(csv_url);
    }
    csv_url = URL.createObjectURL(new Blob([csv(judged)], {type: 'text/csv'}));
    save.href = csv_url;
    save_when.textContent = '';
  });
  draw();

  return {};
})();
