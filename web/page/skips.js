// A magnified view of each phase that the catch-up skipped in the picture,
// once the sweep is judged (sweep.js): the rows around the skip, from the program's own screen,
// each dot of a row large enough to see, the left comb's as circles and the
// right comb's as squares in colours of their own, with the row numbers, and
// the same in words for a screen reader. In the picture itself a skip is a
// jog of one pixel; here the two rows drawn by the same comb, one after the
// other, stand out.
'use strict';

const combsweep_skips = (() => {
  const element = combsweep_svg.element;
  const section = document.getElementById('skips');
  const views = document.getElementById('skip-views');
  const around = 2;           // rows shown before the row after the skip, and after the row before it
  const row_height = 16;      // in the view's own units, a unit a column of the screen
  const left_margin = 44;     // for the row numbers
  const edge = 10;            // columns shown beyond the outermost dots
  const comb_names = {L: 'left comb', R: 'right comb'};


  // The columns of row `y` of the finished screen that show a dot.
  function dots(finished, y) {
    const columns = [];
    for (let x = 0; x < finished.width; x++) {
      if (finished.pixels[y * finished.width + x] !== 0) {
        columns.push(x);
      }
    }
    return columns;
  }

  // Row `y` as the judgement saw it: 'L', 'R', or '' for one that shows nothing.
  const side_of = (judged, y) => (judged.sides[y] === 'L' || judged.sides[y] === 'R' ? judged.sides[y] : '');

  // The words for the rows shown, by comb, and the skip.
  function words(judged, skip, first, last) {
    const by_comb = {L: [], R: []};
    for (let y = first; y <= last; y++) {
      const side = side_of(judged, y);
      if (side) {
        by_comb[side].push(y);
      }
    }
    const list = (numbers) => (numbers.length > 1 ? `${numbers.slice(0, -1).join(', ')} and ${numbers.at(-1)}`
                                                   : String(numbers[0]));
    const parts = ['L', 'R'].filter((side) => by_comb[side].length)
      .map((side) => `the ${comb_names[side]} (${side === 'L' ? 'circles' : 'squares'}) drew row` +
                     `${by_comb[side].length > 1 ? 's' : ''} ${list(by_comb[side])}`);
    const comb = comb_names[skip.side] ? `the ${comb_names[skip.side]}` : 'a comb';
    return `Rows ${first} to ${last}, magnified: ${parts.join('; ')}. Between rows ${skip.after} and ` +
           `${skip.before} ${comb} skipped a phase, so that the combs draw each other's rows from there on.`;
  }

  // The view of one skip.
  function view(judged, finished, skip) {
    const first = Math.max(1, skip.after - around);
    const last = Math.min(finished.height - 1, skip.before + around);
    const figure = document.createElement('figure');
    figure.className = 'skip-view';
    const caption = document.createElement('figcaption');
    caption.textContent = words(judged, skip, first, last);
    // The columns that the rows' dots span, and a little more.
    const shown_dots = new Map();
    for (let y = first; y <= last; y++) {
      shown_dots.set(y, dots(finished, y));
    }
    const all = [...shown_dots.values()].flat();
    const from = Math.max(0, Math.min(...all) - edge);
    const to = Math.min(finished.width - 1, Math.max(...all) + edge);
    const view_width = left_margin + to - from + 1;
    // The caption says in words what the view shows, once: the view itself is not read as well.
    const svg = element('svg', {viewBox: `0 0 ${view_width} ${(last - first + 1) * row_height + 8}`,
                                'aria-hidden': 'true'});
    for (let y = first; y <= last; y++) {
      const middle = (y - first) * row_height + row_height / 2 + 4;
      const side = side_of(judged, y);
      svg.append(element('text', {x: left_margin - 8, y: middle + 4, 'text-anchor': 'end', class: 'row-number'},
                         y));
      const shown = element('g', {class: `comb ${side}`, 'data-row': y});
      for (const x of shown_dots.get(y)) {
        const cx = left_margin + x - from;
        shown.append(side === 'R' ? element('rect', {x: cx - 4, y: middle - 4, width: 8, height: 8})
                                  : element('circle', {cx, cy: middle, r: 4.5}));
      }
      svg.append(shown);
      if (y === skip.after) {
        const between = middle + row_height / 2;
        svg.append(element('line', {class: 'skip-line', x1: left_margin, y1: between, x2: view_width - 4,
                                    y2: between}));
      }
    }
    figure.append(svg, caption);
    return figure;
  }

  combsweep_sweep.on('judged', (judged) => {
    const finished = combsweep_sweep.judged_screen();
    const shown = judged.skips.filter((skip) => skip.where === 'picture');
    if (!finished || judged.verdict !== 'caught up' || !shown.length) {
      return;
    }
    views.replaceChildren(...shown.map((skip) => view(judged, finished, skip)));
    section.hidden = false;
  });

  return {};
})();
