// The page of combsweep: makes sure that this browser can run the program,
// isolating the page with a service worker of its own (isolation.js) where the
// server sends no isolation headers, starts it (combsweep.js, on a worker of
// its own), sizes the canvas to the window and says how the program ended.
'use strict';

(function () {
  const status = document.getElementById('status');
  const canvas = document.getElementById('canvas');
  const escape_key = document.getElementById('escape');
  // The script that the program's threads start from, as the build made it (see index.html):
  // combsweep.worker.js (Emscripten before 3.1.58) or combsweep.js itself.
  const threads_start_from = document.currentScript.dataset.threads || 'combsweep.js';

  // Puts `text` in the page's status line.
  function say(text, failed) {
    status.textContent = text;
    status.classList.toggle('failed', Boolean(failed));
  }

  // Why this browser's WebAssembly cannot run threads: 'shared memory off' where it has them but
  // cannot hand the shared memory to a worker, 'no threads' where it has none, '' where it can.
  // Found out once, by the first of the table's rows that asks.
  let threads_found = null;
  function threads_missing() {
    if (threads_found === null) {
      threads_found = find_threads_missing();
    }
    return threads_found;
  }
  function find_threads_missing() {
    let memory;
    try {
      memory = new WebAssembly.Memory({initial: 1, maximum: 1, shared: true});
    } catch (error) {
      return 'no threads';
    }
    if (Object.prototype.toString.call(memory.buffer) !== '[object SharedArrayBuffer]' ||
        typeof Atomics !== 'object') {
      return 'no threads';
    }
    try {
      if (typeof SharedArrayBuffer !== 'function') {
        throw new TypeError('no SharedArrayBuffer');
      }
      new MessageChannel().port1.postMessage(memory);  // what starting a thread does with it
    } catch (error) {
      return 'shared memory off';
    }
    return '';
  }

  const how_to_serve = 'Serve this folder with any web server and open it through that: ' +
    '"python3 -m http.server" in the folder, say, then http://localhost:8000/ on the same machine.';

  // What keeps this browser from running combsweep, checked in this order; the first that holds
  // says why. Those `before` isolation are checked before the page tries to isolate itself, the
  // others once it is isolated (a browser offers shared memory only then).
  const unsupported = [
    {reason: 'opened from a file', before: true, holds: () => location.protocol === 'file:',
     says: 'This page was opened from a file, and browsers run combsweep only from a web server. ' + how_to_serve},
    {reason: 'not a secure context', before: true, holds: () => !window.isSecureContext,
     says: () => `This page was opened at ${location.origin}, which is not a secure address: browsers let a page ` +
       'share memory with its threads only over https, or from localhost on the machine that serves it. Open it ' +
       'with https, or as http://localhost on that machine.'},
    {reason: 'service workers unavailable', before: true,
     holds: () => !window.crossOriginIsolated && !('serviceWorker' in navigator && navigator.serviceWorker),
     says: 'The server did not send the headers that let this page share memory with its threads, and this ' +
       'browser has no service workers here (some private windows have none) for the page to add them itself. ' +
       'Open it in a normal window, or serve it with the headers "Cross-Origin-Opener-Policy: same-origin" and ' +
       '"Cross-Origin-Embedder-Policy: require-corp" (as "scripts/run --web" does).'},
    {reason: 'shared memory off', holds: () => threads_missing() === 'shared memory off',
     says: 'This browser has shared memory for WebAssembly threads turned off, and combsweep needs it to run its ' +
       'threads. The page is isolated as that asks; the browser would have to allow it.'},
    {reason: 'no threads', holds: () => threads_missing() === 'no threads',
     says: 'This browser cannot run WebAssembly with threads, which combsweep needs: ' +
       'try a current Firefox, Chrome, Edge or Safari.'},
  ];

  // What the page says for `reason`.
  function words_for(reason) {
    const says = unsupported.find((row) => row.reason === reason).says;
    return typeof says === 'function' ? says() : says;
  }

  // Once per tab: marks that the page reloads to be isolated, so that it never does so twice.
  const reloading = 'combsweep-isolating';
  function mark_reload(on) {
    try {
      if (on) {
        sessionStorage.setItem(reloading, '1');
      } else {
        sessionStorage.removeItem(reloading);
      }
      return true;
    } catch (error) {
      return false;
    }
  }
  function reloaded() {
    try {
      return sessionStorage.getItem(reloading) === '1';
    } catch (error) {
      return false;
    }
  }

  // Isolates the page through isolation.js and reloads it; resolves only if that cannot be done.
  async function isolate() {
    if (reloaded()) {
      mark_reload(false);
      say('The page installed its service worker to share memory with its threads, but is still not isolated ' +
          'after reloading: this browser does not take the headers from it. Serve the folder with the headers ' +
          '"Cross-Origin-Opener-Policy: same-origin" and "Cross-Origin-Embedder-Policy: require-corp" (as ' +
          '"scripts/run --web" does).', true);
      return;
    }
    say('Setting up the page to share memory with its threads…');
    try {
      await navigator.serviceWorker.register('isolation.js', {updateViaCache: 'none'});
      await navigator.serviceWorker.ready;
    } catch (error) {
      say(words_for('service workers unavailable'), true);
      return;
    }
    if (!mark_reload(true)) {
      say(words_for('service workers unavailable'), true);  // storage off, as service workers are with it
      return;
    }
    location.reload();
  }

  // The canvas as large as the window allows: scaled down to fit a narrow one, and up only
  // by whole multiples of its pixels on a large one, never smoothed.
  function fit_canvas() {
    const room_x = document.documentElement.clientWidth - 32;
    const room_y = window.innerHeight - 240;
    const scale = Math.max(1, Math.floor(Math.min(room_x / canvas.width, room_y / canvas.height)));
    document.documentElement.style.setProperty('--scale', String(scale));
  }

  // The URL that the program's threads load their script from: its own, or, where the page is
  // isolated by its service worker, a copy in memory. A worker from memory takes the page's
  // isolation as it is; one from the server needs the headers on its script, which WebKit, on a
  // later visit, takes from its HTTP cache past the service worker (and the thread never starts).
  async function thread_script() {
    if (!navigator.serviceWorker || !navigator.serviceWorker.controller) {
      return null;
    }
    const answer = await fetch(threads_start_from);
    if (!answer.ok) {
      throw new Error(`${threads_start_from}: ${answer.status} ${answer.statusText}`);
    }
    return URL.createObjectURL(await answer.blob());
  }

  // Compiles the program's module as it arrives, from the download begun in start(): the one
  // download in every engine (WebKit fetched a preloaded module a second time). A server that
  // does not say application/wasm gets it compiled once it is all there.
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
            (error) => say(`combsweep could not be loaded from the server: ${error.message}`, true));
    return {};  // the exports come later, through done
  }

  // Starts the program: its module is fetched while its script is, rather than after it.
  function start(threads_from) {
    const download = fetch('combsweep.wasm', {credentials: 'same-origin'});
    window.Module = Object.assign(window.Module || {}, {
      canvas: canvas,
      // The threads' script in memory, if it is: found by its name, or as the main script's copy.
      locateFile: (file, prefix) => (file === threads_start_from && threads_from ? threads_from : prefix + file),
      mainScriptUrlOrBlob: threads_start_from === 'combsweep.js' && threads_from ? threads_from : undefined,
      instantiateWasm: (imports, done) => instantiate(download, imports, done),
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
      onExit: (code) => {
        escape_key.disabled = true;
        say('combsweep ended with status ' + code, code !== 0);
      },
      onAbort: (what) => {
        escape_key.disabled = true;
        say('combsweep stopped: ' + what, true);
      },
    });
    window.addEventListener('error', (event) => say('combsweep stopped: ' + event.message, true));

    const program = document.createElement('script');
    program.src = 'combsweep.js';
    program.onerror = () => say('combsweep.js could not be loaded from the server.', true);
    say('Running combsweep: press Escape, or the Escape button, to end it.');
    escape_key.disabled = false;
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

  const blocked = unsupported.find((row) => row.before && row.holds());
  if (blocked) {
    say(words_for(blocked.reason), true);
  } else if (!window.crossOriginIsolated) {
    isolate();
  } else {
    mark_reload(false);
    const missing = unsupported.find((row) => !row.before && row.holds());
    if (missing) {
      say(words_for(missing.reason), true);
    } else {
      thread_script().then(start, (error) => say(`combsweep could not be loaded from the server: ${error.message}`,
                                                  true));
    }
  }
})();
