// Holding combsweep up, as a busy machine would, to see its loop catch up:
// the program's own thread stops for a while (the port holds it where it
// draws, see aintweb.h) while the library's timer goes on ticking, and the
// port counts the ticks it gives meanwhile. When it goes on, its loop replays
// the ticks that waited back to back, and a tick that finds exactly 10
// waiting skips its left comb, one that finds exactly 20 its right comb.
// While it is held, the page says how many ticks have come; once the sweep
// is judged, how long it was held, how many ticks came, how many waited and
// where each comb skipped, in the words of the judgement of the port's record
// by the program's rule (sweep.js), never worked out from a length.
//
// From the control beside the Escape button while the sweep draws (the next
// row it draws is held), or from the address: index.html?hold-up-at=ROW holds
// it as it draws row ROW, for hold-up-for=MS (140 by default). The control
// keeps the focus when it has done its part, so that a second Enter does
// nothing more, and says why it does nothing when it can do nothing. Nothing
// here waits on a timer or polls: it follows the port's events and the
// sweep's state, and ends with them.
'use strict';

const combsweep_hold_up = (() => {
  const last_row = 479;
  const default_ms = 140;
  const longest_ms = 1000;
  const longest_echo = 24;  // characters of an address value said back
  const said_every_ms = 500;  // how often the count of a hold under way is said again
  const said = document.getElementById('hold-up-said');
  const button = document.getElementById('hold-up');
  const length = document.getElementById('hold-up-for');
  const why = document.getElementById('hold-up-why');
  const told = document.getElementById('hold-up-told');
  const escape_button = document.getElementById('escape');

  let asked = null;          // the hold-up asked for and not yet over: {ms}
  let holding = null;        // the hold-up under way, as the port tells it: {line, ticks}
  let last_said = 0;         // when the count of the hold under way was last said
  let escape_down = false;   // Escape went down while the program was held up
  let escape_let_go = false; // ... and the keyboard's was let go before the program looked
  let escape_words = '';     // what Escape during the hold came to

  function say(text, failed) {
    said.textContent = text;
    said.classList.toggle('failed', Boolean(failed));
  }

  const ticks = (count) => `${count} tick${count === 1 ? '' : 's'}`;

  // Why the control can do nothing now, or '' when it can.
  function unavailable() {
    const state = combsweep_sweep.state();
    if (state === 'loading') {
      return 'Hold it up is on once combsweep draws.';
    }
    if (combsweep_sweep.finished()) {
      return 'The sweep has finished, so there is nothing left to hold up: Run again, below, starts a new one.';
    }
    if (state !== 'running') {
      return 'combsweep is not running, so there is nothing to hold up: Run again, below, starts it again.';
    }
    if (asked) {
      return 'combsweep is being held up already; the control is on again once the hold-up is over.';
    }
    return '';
  }

  // The control is off while it can do nothing, and says why; it keeps the focus all the same
  // (aria-disabled, not disabled), so that the focus never moves on to a control that an Enter
  // meant for this one would press.
  function update_control() {
    const reason = unavailable();
    button.setAttribute('aria-disabled', String(Boolean(reason)));
    length.disabled = Boolean(reason);
    why.textContent = reason;
  }

  // A value of the address as it is said back: cut to a readable length.
  const echoed = (text) => (text.length > longest_echo ? `${text.slice(0, longest_echo)}…` : text);

  // What the address asks for: {row, ms}, or null; a value the page cannot use is said.
  function asked_by_the_address() {
    const query = new URLSearchParams(location.search);
    const rows = query.getAll('hold-up-at');
    const lengths = query.getAll('hold-up-for');
    if (!rows.length && !lengths.length) {
      return null;
    }
    const row = rows[0];
    const ms = lengths[0];
    const whole = (text) => (/^[0-9]{1,6}$/.test(text) ? Number(text) : NaN);
    let problem = '';
    if (rows.length > 1 || lengths.length > 1) {
      problem = `${rows.length > 1 ? 'hold-up-at' : 'hold-up-for'} is given more than once, and the page does not ` +
        'choose between them';
    } else if (row === undefined) {
      problem = 'hold-up-for goes with hold-up-at, the row to hold it up at';
    } else if (!(whole(row) >= 1 && whole(row) <= last_row)) {
      problem = `hold-up-at=${echoed(row)} is not a row from 1 to ${last_row}`;
    } else if (ms !== undefined && !(whole(ms) >= 1 && whole(ms) <= longest_ms)) {
      problem = `hold-up-for=${echoed(ms)} is not a whole number of ms from 1 to ${longest_ms}`;
    }
    if (problem) {
      say(`The address asks for a hold-up that the page cannot make (${problem}): the sweep runs untouched.`, true);
      return null;
    }
    return {row: whole(row), ms: ms === undefined ? default_ms : whole(ms)};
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
  function not_made(why_not) {
    window.dispatchEvent(new CustomEvent('allegro-hold-up', {detail: {ms: 0}}));
    asked = null;
    said_aloud();
    say(why_not);
    update_control();
  }

  // The hold-up under way, and what Escape pressed meanwhile will do: shown each display frame,
  // and told to screen readers as it begins and then twice a second (by a status of its own,
  // the shown words' own being quiet meanwhile), so that they are not flooded.
  function say_holding(tell) {
    const count = `combsweep is held up, as it draws row ${holding.line}, for ${asked.ms} ms: ` +
      `${ticks(holding.ticks)} waiting.`;
    const escape = escape_down ? ' Escape is down: the loop looks at the key only when no tick is waiting, so it ' +
      `sees it once it has drawn the ${ticks(holding.ticks)} waiting and the one it was drawing, and only if the ` +
      'key is still down then.' : '';
    said.setAttribute('aria-live', 'off');
    say(count + escape);
    if (tell || performance.now() - last_said >= said_every_ms) {
      told.textContent = count + escape;
      last_said = performance.now();
    }
  }

  // The hold-up is over: the shown words are told again as they change, the count's status quiet.
  function said_aloud() {
    said.removeAttribute('aria-live');
    told.textContent = '';
  }

  // Escape going down while the program is held: said at once.
  function escape_pressed() {
    if (holding && !escape_down) {
      escape_down = true;
      say_holding(true);
    }
  }

  combsweep_sweep.on('holding', (now) => {
    if (!asked) {
      return;
    }
    const first = !holding;
    holding = now;
    say_holding(first);
  });
  combsweep_sweep.on('held', (held) => {
    if (!asked) {
      return;
    }
    asked = null;
    holding = null;
    said_aloud();
    say(`combsweep was held up for ${held.ms} ms while it drew row ${held.line}, and its timer gave ` +
        `${ticks(held.ticks)} meanwhile. What its loop made of them is said once the sweep has finished.`);
    update_control();
    if (escape_down && escape_let_go) {
      escape_words = ' Escape was pressed and let go while combsweep was held up: its loop looks at the key ' +
        'only once it has drawn every tick that was waiting, and then sees only whether the key is down. It was ' +
        'up by then, so the program ran on: press Escape again, or the Escape button, which keeps the key down ' +
        'until the program has ended.';
    } else if (escape_down) {
      escape_words = ' Escape went down while combsweep was held up: its loop saw it once it had drawn the ticks ' +
        'that waited, and combsweep ended.';
    }
  });
  window.addEventListener('keydown', (event) => {
    if (event.code === 'Escape') {
      escape_let_go = false;
      escape_pressed();
    }
  });
  // The keyboard's Escape (not the page's button, which holds it down until the end).
  window.addEventListener('keyup', (event) => {
    if (holding && event.code === 'Escape') {
      escape_let_go = true;
    }
  });
  escape_button.addEventListener('pointerdown', escape_pressed);
  escape_button.addEventListener('click', escape_pressed);

  button.addEventListener('click', () => {
    const reason = unavailable();
    if (reason) {
      why.textContent = reason;
      return;
    }
    hold_up(Number(length.value));
  });

  combsweep_sweep.on('state', (state) => {
    if (state === 'running' && from_address) {
      hold_up(from_address.ms, from_address.row);
    } else if ((state === 'ended' || state === 'failed') && asked && !holding) {
      not_made('combsweep ended before it was held up.');
    } else if (state === 'finished' && asked && !holding) {
      not_made('combsweep had drawn its last row, and draws nothing more to hold it up at.');
    }
    update_control();
  });
  combsweep_sweep.on('judged', (judged) => {
    const held = combsweep_sweep.held();
    if (!held) {
      return;  // nobody held it up: nothing to say of it
    }
    if (judged.verdict === 'unfinished') {
      say(`combsweep was held up for ${held.ms} ms while it drew row ${held.line}. The sweep drew nothing, so there ` +
          `is nothing to judge.${escape_words}`);
    } else {
      say(`${judged.words}${escape_words}`, judged.verdict === 'wrong');
    }
  });

  const from_address = asked_by_the_address();
  update_control();

  return {
    // The hold-up that the address asks for, {row, ms}, or null.
    from_address: () => from_address,
  };
})();
