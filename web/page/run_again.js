// Run again: a new sweep in the same page, held up as chosen here (at a row,
// for a length) or not at all. The page loads itself again at its own address
// with the choice in it (index.html?hold-up-at=ROW&hold-up-for=MS), which the
// browser's cache serves at once, and the choice stays in the form; leaving
// the page ends the sweep under way, as Escape would. The button is off, and
// says why, while no sweep can be started: before the program has started,
// where it cannot run at all, and while the row chosen is not one.
'use strict';

const combsweep_run_again = (() => {
  const last_row = 479;
  const form = document.getElementById('run-again');
  const held = document.getElementById('again-held');
  const row = document.getElementById('again-row');
  const length = document.getElementById('again-for');
  const button = document.getElementById('again');
  const why = document.getElementById('again-why');

  // The choice the page was opened with: the same again, unless another is chosen.
  const opened_with = combsweep_hold_up.from_address();
  held.checked = Boolean(opened_with);
  if (opened_with) {
    row.value = String(opened_with.row);
    if (![...length.options].some((option) => option.value === String(opened_with.ms))) {
      length.add(new Option(`${opened_with.ms} ms`, String(opened_with.ms)));
    }
    length.value = String(opened_with.ms);
  }

  const row_chosen = () => (/^[0-9]{1,3}$/.test(row.value) ? Number(row.value) : NaN);

  function update() {
    const state = combsweep_sweep.state();
    row.disabled = length.disabled = !held.checked;
    let reason = '';
    if (state === 'loading') {
      reason = 'Run again is on once combsweep has started.';
    } else if (state === 'failed') {
      reason = 'combsweep cannot run here, as it says above.';
    } else if (held.checked && !(row_chosen() >= 1 && row_chosen() <= last_row)) {
      reason = `The row to hold it up at is one from 1 to ${last_row}.`;
    }
    button.disabled = Boolean(reason);
    why.textContent = reason;
  }

  form.addEventListener('input', update);
  form.addEventListener('change', update);
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    update();
    if (button.disabled) {
      return;
    }
    const address = new URL(location.href);
    address.search = held.checked ? `?hold-up-at=${row_chosen()}&hold-up-for=${length.value}` : '';
    address.hash = '';
    location.assign(address.href);
  });
  combsweep_sweep.on('state', update);
  update();

  return {};
})();
