// The page of combsweep: makes sure that this browser can run the program
// (checks.js), isolating the page with a service worker of its own where the
// server sends no isolation headers (self_isolation.js), loads and starts it
// (combsweep.js, on a worker of its own), sizes the canvas to the window and
// says how the program is doing, and how it ended, which it tells the page's
// account of the sweep (sweep.js) too: the hold-up control (hold_up.js), the
// timeline (timeline.js), the views of the skips (skips.js), the slow replay
// (replay.js) and Run again (run_again.js) follow it. The Escape button is
// enabled while the program's keyboard listens, and never after a failure. The build joins those scripts
// and this one into the page.js that the page loads (cmake/page_script.cmake):
// this one after checks.js, self_isolation.js and sweep.js, which it uses, and
// before those that follow the sweep, so that the program's download begins
// before they are set up.
'use strict';

(function () {
  // The page's script that did not load has been said (missing.js), unless it is that one.
  if (typeof combsweep_missing === 'undefined') {
    const status = document.getElementById('status');
    status.textContent = 'combsweep could not be loaded from the server: missing.js did not load. ' +
      'Put every file of combsweep in its folder.';
    status.className = 'failed';
    return;
  }
  const status = document.getElementById('status');
  const canvas = document.getElementById('canvas');
  const escape_key = document.getElementById('escape');
  // The script that the program's threads start from, as the build made it (see index.html):
  // combsweep.worker.js (Emscripten before 3.1.58) or combsweep.js itself.
  const threads_script = document.currentScript.dataset.threads || 'combsweep.js';

  // Puts `text` in the page's status line.
  function say(text, failed) {
    status.textContent = text;
    status.classList.toggle('failed', Boolean(failed));
  }

  // The one way to fail: said in red, and the Escape button, which could do nothing more, disabled.
  // What the host's policy refused is the cause of whatever fails after it, and its words stay.
  let failed = false;
  let refused = false;
  function fail(text) {
    failed = true;
    escape_key.disabled = true;
    combsweep_sweep.set_state('failed');
    if (!refused) {
      say(text, true);
    }
  }

  // The host's Content-Security-Policy refused something the page or the program needs (its
  // module's compile, its threads' start, a script or the module's download): said at once, rather
  // than a failure it leads to, or a page that waits for ever. A policy that only reports is no
  // refusal, and one of a picture or a style leaves the program running.
  document.addEventListener('securitypolicyviolation', (event) => {
    const needed = /^(script-src|worker-src|child-src|connect-src)/.test(event.effectiveDirective || '');
    if (event.disposition === 'report' || refused || !needed) {
      return;
    }
    fail(combsweep_checks.refused_by_policy(event));
    refused = true;
  });

  // What an uncaught error says: a worker that could not start sends an Event, not an error.
  function what_failed(event) {
    const error = event.error;
    if (error instanceof Event && !(error instanceof ErrorEvent)) {
      return `a thread of the program could not start: its script, ${threads_script}, could not be loaded ` +
        'from the server';
    }
    return (error instanceof ErrorEvent && error.message) || event.message || String(error);
  }

  // The canvas as large as the window allows: scaled down to fit a narrow one, and up only
  // by whole multiples of its pixels on a large one, never smoothed; the timeline beside it where
  // there is room for it too (18rem, and the gap between), below it otherwise.
  function fit_canvas() {
    const room_x = document.documentElement.clientWidth - 32;
    const room_y = window.innerHeight - 240;
    const scale = Math.max(1, Math.floor(Math.min(room_x / canvas.width, room_y / canvas.height)));
    const rem = parseFloat(getComputedStyle(document.documentElement).fontSize);
    document.documentElement.style.setProperty('--scale', String(scale));
    document.querySelector('main').classList.toggle('beside', room_x >= canvas.width * scale + 19 * rem);
  }

  // A copy in memory of the script that the program's threads start from, or null where they
  // load it from the server. Only under the page's service worker is it a copy: a worker from
  // memory takes the page's isolation as it is, and one from the server would need the headers on
  // its script, which that service worker adds to the page alone (and WebKit, on a later visit,
  // takes from its HTTP cache past the worker, so that the thread never starts). Where the server
  // sends the headers, the threads load it from the server, as a host that allows workers from
  // its own files alone (worker-src 'self') lets them. A script of the threads' own is taken first
  // all the same, so that one that cannot be had is found missing here, not by a thread;
  // combsweep.js itself, which the page loads anyway, only under the service worker.
  async function copy_of_threads_script() {
    const controlled = Boolean(navigator.serviceWorker && navigator.serviceWorker.controller);
    if (threads_script === 'combsweep.js' && !controlled) {
      return null;
    }
    const answer = await fetch(threads_script);
    if (!answer.ok) {
      throw new Error(`${threads_script}: ${answer.status} ${answer.statusText}`);
    }
    const script = await answer.blob();
    return controlled ? URL.createObjectURL(script) : null;
  }

  // Compiles the program's module as it arrives, from the download begun before its script
  // was asked for: the one download in every engine (WebKit fetched a preloaded module a
  // second time). A server that does not say application/wasm gets it compiled once it is all
  // there.
  function instantiate(download, imports, done) {
    download
      .then((answer) => {
        if (!answer.ok) {
          throw new Error(`combsweep.wasm: ${answer.status} ${answer.statusText}`);
        }
        return WebAssembly.instantiateStreaming(answer.clone(), imports)
          .catch(() => answer.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports)));
      })
      .then((made) => done(made.instance, made.module),
            (error) => (refused_compile(error) ? refused_by_policy_of_page(error)
                                               : fail(`combsweep could not be loaded from the server: ${error.message}`)));
    return {};  // the exports come later, through done
  }

  // A compile that the host's policy refused, where the browser says so only in its error (WebKit
  // sends no securitypolicyviolation event for it).
  const refused_compile = (error) => /Content.Security.Policy|wasm-unsafe-eval|wasm-eval/i.test(String(error.message));

  // Said as the policy's own event says it, the policy read from the page's own headers.
  function refused_by_policy_of_page(error) {
    const directive = /directive:?\s*"([^"]*)"/.exec(error.message);
    fetch(location.href, {method: 'HEAD', cache: 'no-store'})
      .then((answer) => answer.headers.get('Content-Security-Policy'), () => null)
      .then((sent) => {
        if (!refused) {
          fail(combsweep_checks.refused_by_policy({effectiveDirective: 'script-src', blockedURI: 'wasm-eval',
                                                   originalPolicy: sent || (directive ? directive[1] : '')}));
          refused = true;
        }
      });
  }

  // Running once the program's keyboard listens, and the Escape button with it: a key of the
  // page's own pressed before would reach no one.
  window.addEventListener('allegro-keyboard', (event) => {
    const listening = Boolean(event.detail && event.detail.listening);
    if (listening && !failed) {
      say('Running combsweep: press Escape, or the Escape button, to end it.');
    }
    escape_key.disabled = !listening || failed;
    if (listening && !failed) {
      combsweep_sweep.set_state('running');
    }
  });

  // Loads and starts the program, its module from `download`, its threads from `threads_copy` if
  // it is a copy of their script in memory.
  function start(download, threads_copy) {
    window.Module = Object.assign(window.Module || {}, {
      canvas: canvas,
      // The threads' script in memory, if it is: found by its name, or as the main script's copy.
      locateFile: (file, prefix) => (file === threads_script && threads_copy ? threads_copy : prefix + file),
      mainScriptUrlOrBlob: threads_script === 'combsweep.js' && threads_copy ? threads_copy : undefined,
      instantiateWasm: (imports, done) => instantiate(download, imports, done),
      onRuntimeInitialized: () => failed || say('Starting combsweep…'),
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
      onExit: (code) => {
        escape_key.disabled = true;
        combsweep_sweep.set_state('ended');
        say('combsweep ended with status ' + code, code !== 0);
      },
      onAbort: (what) => fail('combsweep stopped: ' + what),
    });
    window.addEventListener('error', (event) => fail('combsweep stopped: ' + what_failed(event)));

    const program = document.createElement('script');
    program.src = 'combsweep.js';
    program.onerror = () => fail('combsweep.js could not be loaded from the server.');
    say('Loading combsweep…');
    document.body.appendChild(program);
  }

  fit_canvas();
  window.addEventListener('resize', fit_canvas);
  // Left, the program was ended (see the keyboard driver); shown again from the browser's
  // back-and-forward cache, the page starts a new one.
  window.addEventListener('pageshow', (event) => {
    if (event.persisted) {
      location.reload();
    }
  });

  const blocked = combsweep_checks.before_isolation();
  if (blocked) {
    fail(combsweep_checks.words(blocked));
  } else if (!window.crossOriginIsolated) {
    combsweep_isolation.isolate(say).then((why) => why && fail(combsweep_checks.isolating(why.why, why.detail)),
                                          (error) => fail(`combsweep could not set the page up: ${error.message}`));
  } else {
    combsweep_isolation.isolated();
    const missing = combsweep_checks.after_isolation();
    if (missing) {
      fail(combsweep_checks.words(missing));
    } else {
      // The module comes while the threads' script does, rather than after it.
      const download = fetch('combsweep.wasm', {credentials: 'same-origin'});
      download.catch(() => {});  // a failure is said where the module is compiled, or not asked for
      copy_of_threads_script().then((threads_copy) => start(download, threads_copy),
                                    (error) => fail(`combsweep could not be loaded from the server: ${error.message}`));
    }
  }
})();
