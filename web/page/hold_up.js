// Holding combsweep up, as a busy machine would, to see its loop catch up:
// the program's own thread stops for a while (the port holds it where it next
// draws, see aintweb.h) while the library's timer goes on ticking. When it
// goes on, its loop replays the ticks that came meanwhile back to back, and a
// tick that finds exactly 10 waiting skips its left comb, one that finds
// exactly 20 its right comb. The page says how long the program was held and
// how many ticks came meanwhile, and, once the sweep has finished, where the
// catch-up skipped a phase, as the probe's own judgement reads the picture
// (judgement.js, loaded only then). From the control beside the Escape button
// while the sweep draws, or from the address: index.html?hold-up-at=ROW holds
// it once row ROW shows, for hold-up-for=MS (140 by default).
'use strict';

const combsweep_hold_up = (() => {
  const ticks_per_second = 100;  // combsweep's timer
  const last_row = 479;
  const default_ms = 140;
  const longest_ms = 1000;
  const bound_ms = 2000;  // for the program to be held once asked: it draws a row every 5 ms
  const said = document.getElementById('hold-up-said');
  const button = document.getElementById('hold-up');
  const length = document.getElementById('hold-up-for');
  const canvas = document.getElementById('canvas');

  let running = false;  // the program's keyboard listens, and it has not ended
  let asked = false;    // a hold-up asked for and not yet seen through
  let finished = false; // the last row shows: the program draws nothing more to hold it at

  function say(text, failed) {
    said.textContent = text;
    said.classList.toggle('failed', Boolean(failed));
  }

  function update_control() {
    const on = running && !asked && !finished;
    button.disabled = !on;
    length.disabled = !on;
  }

  // True once row `y` of the canvas shows something.
  function row_shows(y) {
    const row = canvas.getContext('2d').getImageData(0, y, canvas.width, 1).data;
    return row.some((byte, i) => i % 4 !== 3 && byte !== 0);
  }

  // Resolves once row `y` shows, looking every display frame (`every_ms` 0) or every `every_ms`.
  function when_row_shows(y, every_ms = 0) {
    return new Promise((resolve) => {
      const look = () => {
        if (canvas.height > y && row_shows(y)) {
          resolve();
        } else if (every_ms) {
          setTimeout(look, every_ms);
        } else {
          requestAnimationFrame(look);
        }
      };
      look();
    });
  }

  // The finished picture's judgement, by the probe's own rules: {verdict, skips: [{after, before, side}]}.
  let judgement = null;
  function judge_canvas() {
    if (!judgement) {
      judgement = new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = 'judgement.js';
        script.onload = () => combsweep_judgement().then(resolve, reject);
        script.onerror = () => reject(new Error('judgement.js could not be loaded from the server'));
        document.body.appendChild(script);
      });
    }
    return judgement.then((module) => {
      const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const count = canvas.width * canvas.height;
      const at = module._malloc(count * 4);
      try {
        const values = module.HEAPU32.subarray(at >> 2, (at >> 2) + count);
        for (let i = 0; i < count; i++) {
          values[i] = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
        }
        const [verdict, ...skips] = module.UTF8ToString(module._judge_picture(at)).split('\n');
        return {verdict, skips: skips.map((line) => {
          const [after, before, side] = line.split(' ');
          return {after: Number(after), before: Number(before), side};
        })};
      } finally {
        module._free(at);
      }
    });
  }

  // What the catch-up did, in words.
  function catch_up_words(judged) {
    if (judged.verdict === 'exact') {
      return 'No phase was skipped: no tick found exactly 10 or 20 ticks waiting.';
    }
    if (judged.verdict !== 'caught up') {
      return 'The finished picture is not one that the sweep draws.';
    }
    const comb = {L: 'the left comb', R: 'the right comb', '?': 'a comb'};
    const words = judged.skips.map((skip) => `${comb[skip.side]} skipped a phase between rows ${skip.after} and ` +
                                            `${skip.before}`);
    const none = ['L', 'R'].filter((side) => !judged.skips.some((skip) => skip.side === side))
      .map((side) => `${comb[side]} skipped none`);
    const sentence = words.concat(none).join('; ');
    return `${sentence.charAt(0).toUpperCase()}${sentence.slice(1)}. A tick that finds exactly 10 ticks waiting ` +
      'skips the left comb, one that finds exactly 20 the right one, and from a skip on the combs draw each ' +
      'other\'s rows.';
  }

  // Holds the program up for `ms`: resolves once it went on, or says why it was not held.
  function hold_up(ms) {
    asked = true;
    update_control();
    say(`Holding combsweep up for ${ms} ms…`);
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        window.removeEventListener('allegro-holding-up', stopped);
        window.removeEventListener('allegro-held-up', went_on);
        window.dispatchEvent(new CustomEvent('allegro-hold-up', {detail: {ms: 0}}));  // asked for nothing now
        asked = false;
        update_control();
        say('combsweep drew nothing meanwhile, so it was not held up.');
        resolve();
      }, bound_ms);
      const stopped = (event) => {
        clearTimeout(timer);
        window.removeEventListener('allegro-holding-up', stopped);
        say(`combsweep is held up, at row ${event.detail.line}, for ${ms} ms…`);
      };
      const went_on = (event) => {
        clearTimeout(timer);
        window.removeEventListener('allegro-holding-up', stopped);
        window.removeEventListener('allegro-held-up', went_on);
        const held_ms = Math.round(event.detail.ms);
        const ticks = Math.round(held_ms * ticks_per_second / 1000);
        say(`combsweep was held up for ${held_ms} ms while it drew row ${event.detail.line}. Its timer went on ` +
            `ticking, 100 times a second: about ${ticks} ticks came meanwhile and were waiting when it went on, ` +
            'and its loop replayed them back to back.');
        when_row_shows(last_row, 50).then(() => {
          finished = true;
          return judge_canvas();
        }).then((judged) => say(`${said.textContent} ${catch_up_words(judged)}`),
                (error) => say(`${said.textContent} What the catch-up did cannot be told: ${error.message}.`, true))
          .finally(() => {
            asked = false;
            update_control();
            resolve();
          });
      };
      window.addEventListener('allegro-holding-up', stopped);
      window.addEventListener('allegro-held-up', went_on);
      window.dispatchEvent(new CustomEvent('allegro-hold-up', {detail: {ms}}));
    });
  }

  // What the address asks for: {row, ms}, or null; a value the page cannot use is said.
  function asked_by_the_address() {
    const query = new URLSearchParams(location.search);
    const row = query.get('hold-up-at');
    const ms = query.get('hold-up-for');
    if (row === null && ms === null) {
      return null;
    }
    const whole = (text) => /^[0-9]+$/.test(text) ? Number(text) : NaN;
    let problem = '';
    if (row === null) {
      problem = 'hold-up-for goes with hold-up-at, the row to hold it up at';
    } else if (!(whole(row) >= 1 && whole(row) <= last_row)) {
      problem = `hold-up-at=${row} is not a row from 1 to ${last_row}`;
    } else if (ms !== null && !(whole(ms) >= 1 && whole(ms) <= longest_ms)) {
      problem = `hold-up-for=${ms} is not a length from 1 to ${longest_ms} ms`;
    }
    if (problem) {
      say(`The address asks for a hold-up that the page cannot make (${problem}): the sweep runs untouched.`, true);
      return null;
    }
    return {row: whole(row), ms: ms === null ? default_ms : whole(ms)};
  }

  const from_address = asked_by_the_address();
  button.addEventListener('click', () => hold_up(Number(length.value)));

  // Watches for the last row, after which there is nothing left to hold the program at.
  function watch_for_the_end() {
    when_row_shows(last_row, 250).then(() => {
      finished = true;
      update_control();
    });
  }

  return {
    // The program's keyboard listens (`on` true), or it has ended or failed (false).
    running(on) {
      const first = on && !running && !finished;
      running = on;
      update_control();
      if (!first) {
        return;
      }
      watch_for_the_end();
      if (from_address) {
        when_row_shows(from_address.row).then(() => running && hold_up(from_address.ms));
      }
    },
  };
})();
