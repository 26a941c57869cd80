// Run again: a new sweep in the same page, held up as chosen here (at any row
// from 1 to 479, for any whole length from 1 to 1000 ms, the lengths where
// skips begin a click away) or not at all. The page loads itself again at its
// own address with the choice in it (index.html?hold-up-at=ROW&hold-up-for=MS),
// which the browser's cache serves at once, and the choice stays in the form;
// leaving the page ends the sweep under way, as Escape would. The button is
// off, and says why, while no sweep can be started: before the program has
// started, where it cannot run at all, and while the row or the length chosen
// is not one.
'use strict';

const combsweep_run_again = (() => {
  const last_row = 479;
  const longest_ms = 1000;
  const form = document.getElementById('run-again');
  const held = document.getElementById('again-held');
  const row = document.getElementById('again-row');
  const length = document.getElementById('again-for');
  const lengths = document.getElementById('again-lengths');
  const button = document.getElementById('again');
  const why = document.getElementById('again-why');

  // The choice the page was opened with: the same again, unless another is chosen.
  const opened_with = combsweep_hold_up.from_address();
  held.checked = Boolean(opened_with);
  if (opened_with) {
    row.value = String(opened_with.row);
    length.value = String(opened_with.ms);
  }

  // A field's whole number from 1 to `most`, or NaN.
  const whole = (field, most) => {
    const value = /^[0-9]{1,4}$/.test(field.value) ? Number(field.value) : NaN;
    return value >= 1 && value <= most ? value : NaN;
  };

  function update() {
    const state = combsweep_sweep.state();
    row.disabled = length.disabled = !held.checked;
    for (const choice of lengths.querySelectorAll('button')) {
      choice.setAttribute('aria-pressed', String(held.checked && choice.value === length.value));
    }
    let reason = '';
    if (state === 'loading') {
      reason = 'Run again is on once combsweep has started.';
    } else if (state === 'failed') {
      reason = 'combsweep cannot run here, as it says above.';
    } else if (held.checked && Number.isNaN(whole(row, last_row))) {
      reason = `The row to hold it up at is a whole number from 1 to ${last_row}.`;
    } else if (held.checked && Number.isNaN(whole(length, longest_ms))) {
      reason = `The length to hold it up for is a whole number of ms from 1 to ${longest_ms}.`;
    }
    button.disabled = Boolean(reason);
    why.textContent = reason;
  }

  // A length chosen with a click: held up for it.
  lengths.addEventListener('click', (event) => {
    const choice = event.target instanceof Element && event.target.closest('button');
    if (choice) {
      held.checked = true;
      length.value = choice.value;
      update();
    }
  });
  form.addEventListener('input', update);
  form.addEventListener('change', update);
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    update();
    if (button.disabled) {
      return;
    }
    const address = new URL(location.href);
    address.search = held.checked ? `?hold-up-at=${whole(row, last_row)}&hold-up-for=${whole(length, longest_ms)}` : '';
    address.hash = '';
    location.assign(address.href);
  });
  combsweep_sweep.on('state', update);
  update();

  return {};
})();
