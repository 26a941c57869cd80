// Says, in red, which of the page's own scripts did not load from the server,
// rather than leave the page starting for ever. Loaded first, it hears the
// failure of every script after it that has no handler of its own (the page's,
// from index.html; those the page adds later say their own failures): a
// script that cannot be loaded tells only itself, so the page listens before
// the event reaches it. In a file of its own, with no handler in index.html,
// so that the page runs where the host allows no inline script (a
// Content-Security-Policy of script-src 'self'). Where this file is the one
// missing, page.js says so.
'use strict';

const combsweep_missing = (() => {
  // Puts the words for the script at `src` that did not load in the status line.
  function say(src) {
    const status = document.getElementById('status');
    status.textContent = `combsweep could not be loaded from the server: ${src} did not load. ` +
      'Put every file of combsweep in its folder.';
    status.className = 'failed';
  }

  window.addEventListener('error', (event) => {
    const script = event.target;
    if (script instanceof HTMLScriptElement && !script.onerror) {
      say(script.getAttribute('src'));
    }
  }, true);
  return {say};
})();
