// Holding combsweep up, as a busy machine would, to see its loop catch up:
// the program's own thread stops for a while (the port holds it where it
// draws, see aintweb.h) while the library's timer goes on ticking. When it
// goes on, its loop replays the ticks that came meanwhile back to back, and a
// tick that finds exactly 10 waiting skips its left comb, one that finds
// exactly 20 its right comb. Once the sweep has finished, the page says how
// long the program was held, how many ticks came meanwhile and where the
// catch-up skipped a phase, in the words of the probe's own judgement of the
// program's screen (sweep.js), which scripts/run --record says too.
//
// From the control beside the Escape button while the sweep draws (the next
// row it draws is held), or from the address: index.html?hold-up-at=ROW holds
// it as it draws row ROW, for hold-up-for=MS (140 by default). Nothing here
// waits on a timer or polls: it follows the port's events and the sweep's
// state, and ends with them.
'use strict';

const combsweep_hold_up = (() => {
  const last_row = 479;
  const default_ms = 140;
  const longest_ms = 1000;
  const longest_echo = 24;  // characters of an address value said back
  const said = document.getElementById('hold-up-said');
  const button = document.getElementById('hold-up');
  const length = document.getElementById('hold-up-for');

  let asked = null;      // the hold-up asked for and not yet made: {ms}
  let holding = false;   // the program is held up now
  let held_words = '';   // how long it was held, and where
  let escape_words = ''; // why Escape, tapped during the hold, went unseen
  let escape_let_go = false;  // Escape was let go while the program was held up

  function say(text, failed) {
    said.textContent = text;
    said.classList.toggle('failed', Boolean(failed));
  }

  // The control is on while the program draws, and no hold-up is under way. If it had the focus,
  // the focus goes on to the next control, rather than to the page.
  function update_control() {
    const on = combsweep_sweep.state() === 'running' && !asked && !holding && !combsweep_sweep.finished();
    const had_focus = document.activeElement === button || document.activeElement === length;
    button.disabled = !on;
    length.disabled = !on;
    if (had_focus && !on) {
      const controls = [...document.querySelectorAll('button, select, input, a[href]')];
      const next = controls.slice(controls.indexOf(length) + 1).find((control) => !control.disabled);
      if (next) {
        next.focus();
      }
    }
  }

  // A value of the address as it is said back: cut to a readable length.
  const echoed = (text) => (text.length > longest_echo ? `${text.slice(0, longest_echo)}…` : text);

  // What the address asks for: {row, ms}, or null; a value the page cannot use is said.
  function asked_by_the_address() {
    const query = new URLSearchParams(location.search);
    const row = query.get('hold-up-at');
    const ms = query.get('hold-up-for');
    if (row === null && ms === null) {
      return null;
    }
    const whole = (text) => (/^[0-9]{1,6}$/.test(text) ? Number(text) : NaN);
    let problem = '';
    if (row === null) {
      problem = 'hold-up-for goes with hold-up-at, the row to hold it up at';
    } else if (!(whole(row) >= 1 && whole(row) <= last_row)) {
      problem = `hold-up-at=${echoed(row)} is not a row from 1 to ${last_row}`;
    } else if (ms !== null && !(whole(ms) >= 1 && whole(ms) <= longest_ms)) {
      problem = `hold-up-for=${echoed(ms)} is not a length from 1 to ${longest_ms} ms`;
    }
    if (problem) {
      say(`The address asks for a hold-up that the page cannot make (${problem}): the sweep runs untouched.`, true);
      return null;
    }
    return {row: whole(row), ms: ms === null ? default_ms : whole(ms)};
  }

  // Asks the port to hold the program up for `ms` as it draws `row`, or the next row it draws.
  function hold_up(ms, row) {
    asked = {ms};
    update_control();
    say(row === undefined ? `Holding combsweep up for ${ms} ms as it draws its next row…`
                          : `Holding combsweep up for ${ms} ms as it draws row ${row}…`);
    window.dispatchEvent(new CustomEvent('allegro-hold-up', {detail: row === undefined ? {ms} : {ms, line: row}}));
  }

  // A hold-up asked for and not made: taken back, and said why.
  function not_made(why) {
    window.dispatchEvent(new CustomEvent('allegro-hold-up', {detail: {ms: 0}}));
    asked = null;
    say(why);
    update_control();
  }

  window.addEventListener('allegro-holding-up', (event) => {
    if (!asked) {
      return;
    }
    holding = true;
    escape_let_go = false;
    say(`combsweep is held up, as it draws row ${event.detail.line}, for ${asked.ms} ms…`);
  });
  window.addEventListener('allegro-held-up', (event) => {
    if (!asked) {
      return;
    }
    asked = null;
    holding = false;
    held_words = `combsweep was held up for ${Math.round(event.detail.ms)} ms while it drew row ${event.detail.line}.`;
    say(`${held_words} What its loop made of the ticks that waited is said once the sweep has finished.`);
    update_control();
    if (escape_let_go) {
      // The program looks at the key again only once it has drawn every tick that waited.
      requestAnimationFrame(() => requestAnimationFrame(() => {
        if (combsweep_sweep.state() !== 'ended') {
          escape_words = ' Escape was pressed and let go while combsweep was held up: its loop looks at the key ' +
            'only once it has drawn every tick that was waiting, and then sees only whether the key is down. It ' +
            'was up by then, so the program runs on: press Escape again, or the Escape button, which keeps the ' +
            'key down until the program has ended.';
          say(`${said.textContent}${escape_words}`);
        }
      }));
    }
  });
  // The keyboard's Escape (not the page's button, which holds it down until the end).
  window.addEventListener('keyup', (event) => {
    if (holding && event.code === 'Escape') {
      escape_let_go = true;
    }
  });

  combsweep_sweep.on('state', (state) => {
    if (state === 'running' && from_address) {
      hold_up(from_address.ms, from_address.row);
    } else if ((state === 'ended' || state === 'failed') && asked && !holding) {
      not_made(`combsweep ended before it was held up.`);
    } else if (state === 'finished' && asked && !holding) {
      not_made('combsweep had drawn its last row, and draws nothing more to hold it up at.');
    }
    update_control();
  });
  combsweep_sweep.on('judged', (judged) => {
    if (!combsweep_sweep.held()) {
      return;  // nobody held it up: nothing to say of it
    }
    if (judged.verdict === 'unfinished') {
      say(`${held_words} The sweep did not finish, so there is nothing to judge.${escape_words}`);
    } else {
      say(`${judged.words}${escape_words}`, judged.verdict === 'wrong');
    }
  });

  const from_address = asked_by_the_address();
  button.addEventListener('click', () => hold_up(Number(length.value)));
  update_control();

  return {
    // The hold-up that the address asks for, {row, ms}, or null.
    from_address: () => from_address,
  };
})();
