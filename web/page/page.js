// The page of combsweep: makes sure that this browser can run the program,
// starts it (combsweep.js, on a worker of its own) and says how it ended.
'use strict';

(function () {
  const status = document.getElementById('status');
  const canvas = document.getElementById('canvas');

  // Puts `text` in the page's status line.
  function say(text, failed) {
    status.textContent = text;
    status.classList.toggle('failed', Boolean(failed));
  }

  // True if this browser has WebAssembly memory that threads can share.
  function has_wasm_threads() {
    try {
      return new WebAssembly.Memory({initial: 1, maximum: 1, shared: true}).buffer instanceof SharedArrayBuffer;
    } catch (error) {
      return false;
    }
  }

  const how_to_serve = 'Serve this folder with "scripts/run --web", or with any web server that sends the headers ' +
    '"Cross-Origin-Opener-Policy: same-origin" and "Cross-Origin-Embedder-Policy: require-corp".';

  // What keeps this browser from running combsweep, or '' when nothing does.
  function what_is_missing() {
    if (location.protocol === 'file:') {
      return 'This page was opened from a file, and browsers run combsweep only from a web server. ' + how_to_serve;
    }
    if (!window.crossOriginIsolated) {
      return 'The server did not send the two headers that let this page share memory with its threads. ' +
        how_to_serve;
    }
    if (typeof SharedArrayBuffer !== 'function' || typeof Atomics !== 'object' || !has_wasm_threads()) {
      return 'This browser cannot run WebAssembly with threads, which combsweep needs: ' +
        'try a current Firefox, Chrome, Edge or Safari.';
    }
    return '';
  }

  const missing = what_is_missing();
  if (missing) {
    say(missing, true);
    return;
  }

  // The program's settings, merged into whatever the page was given before (files to add, say).
  window.Module = Object.assign(window.Module || {}, {
    canvas: canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onExit: (code) => say('combsweep ended with status ' + code, code !== 0),
    onAbort: (what) => say('combsweep stopped: ' + what, true),
  });
  window.addEventListener('error', (event) => say('combsweep stopped: ' + event.message, true));

  // The module is fetched while the program's script is, rather than after it.
  const module = document.createElement('link');
  module.rel = 'preload';
  module.href = 'combsweep.wasm';
  module.as = 'fetch';
  module.crossOrigin = 'anonymous';
  document.head.appendChild(module);

  const program = document.createElement('script');
  program.src = 'combsweep.js';
  program.onerror = () => say('combsweep.js could not be loaded from the server.', true);
  say('Running combsweep: press Escape to end it.');
  document.body.appendChild(program);
})();
