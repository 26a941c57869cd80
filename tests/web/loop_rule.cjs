// The program's rule, as the web tests apply it to a saved timeline: the loop
// draws tick n as a left-comb phase, then a right-comb phase; each phase
// finds waiting the ticks given less the n - 1 already drawn, and is skipped,
// drawing nothing, when that is exactly 10 (left) or 20 (right); otherwise it
// draws the next row. After the last row the loop goes on through the ticks
// still waiting. The timeline's ticks column is what the timer had given as
// each row was drawn; the row held was tested before the hold, when the timer
// had given what the port said as the hold began, and the hold let `came` in.
'use strict';

const backlog = {L: 10, R: 20};
const last_row = 479;

// What the rule makes of `given` (a count for each row drawn, from row 0) with a hold-up at
// `held_row` that began as the timer had given `given_before` and let `came` ticks in (held_row -1
// for none): {sides, skips: [{side, tick, waiting, where: 'picture' or 'after', after, before}],
// most: {L, R}, waiting_after}.
function apply_rule(given, held_row, given_before, came) {
  const sides = [];
  const skips = [];
  const most = {L: 0, R: 0};
  let waiting_after = 0;
  let tick = 1;
  let side = 'L';
  const next = () => {
    if (side === 'R') {
      tick += 1;
    }
    side = side === 'L' ? 'R' : 'L';
  };
  for (let row = 0; row < given.length; next()) {
    const waiting = (row === held_row ? given_before : given[row]) - (tick - 1);
    most[side] = Math.max(most[side], waiting);
    if (waiting === backlog[side]) {
      skips.push({side, tick, waiting, where: 'picture', after: row - 1, before: row});
      continue;
    }
    if (row === held_row) {
      waiting_after = waiting + came;
    }
    sides.push(side);
    row += 1;
  }
  if (given.length === last_row + 1) {
    for (let waiting = given[last_row] - (tick - 1); waiting >= 1; next(), waiting = given[last_row] - (tick - 1)) {
      most[side] = Math.max(most[side], waiting);
      if (waiting === backlog[side]) {
        skips.push({side, tick, waiting, where: 'after', after: last_row, before: last_row + 1});
      }
    }
  }
  return {sides, skips, most, waiting_after};
}

module.exports = {apply_rule, backlog};
