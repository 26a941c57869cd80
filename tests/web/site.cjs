// A copy of a browser build (or of another page) for one test: the same files,
// but index.html runs the test's first script before any script of the page's
// own, in every engine alike (WebDriver classic has no way to run a script
// before a page's own). The first script keeps what a test asserts on: console errors,
// uncaught exceptions, what a content security policy refused, the workers the page made and ended, and how many times
// the page was loaded in its tab; in a frame, it tells the page around it what
// the status line says, and how many times it was loaded.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

// Runs first in the page: notes its problems and its workers in window.combsweep_test.
// The problems, and how many times the page was loaded, are kept for the tab's life in its
// session storage: a reload keeps them.
function watch() {
  const kept = 'combsweep-test-problems';
  const seen = {problems: [], workers_made: 0, workers_alive: 0, loads: 1};
  try {
    seen.problems = JSON.parse(sessionStorage.getItem(kept) || '[]');
    seen.loads = Number(sessionStorage.getItem('combsweep-test-loads') || 0) + 1;
    sessionStorage.setItem('combsweep-test-loads', String(seen.loads));
  } catch {
    // a page without storage keeps them for itself
  }
  const note = (problem) => {
    seen.problems.push(problem);
    try {
      sessionStorage.setItem(kept, JSON.stringify(seen.problems));
    } catch {
      // kept in the page alone
    }
  };
  window.combsweep_test = seen;
  const error = console.error.bind(console);
  console.error = (...args) => {
    note(`console error: ${args.join(' ')}`);
    error(...args);
  };
  window.addEventListener('error', (event) => note(`uncaught exception: ${event.message}`));
  // What a host's Content-Security-Policy refused, which no driver reports alike.
  document.addEventListener('securitypolicyviolation', (event) => {
    note(`refused by the content security policy (${event.effectiveDirective}): ${event.blockedURI || 'inline'}`);
  });
  window.addEventListener('unhandledrejection', (event) => {
    note(`unhandled rejection: ${event.reason && event.reason.message || event.reason}`);
  });
  // In a frame, the page around it hears of each status and load: {combsweep_status, loads}.
  if (window.top !== window.self) {
    const tell = () => {
      const status = document.getElementById('status');
      window.parent.postMessage({combsweep_status: status ? status.textContent : '', loads: seen.loads}, '*');
    };
    document.addEventListener('DOMContentLoaded', () => {
      tell();
      new MutationObserver(tell).observe(document.getElementById('status'), {childList: true, characterData: true,
                                                                              subtree: true});
    });
  }
  const Original = window.Worker;
  if (Original) {
    window.Worker = class extends Original {
      constructor(...args) {
        super(...args);
        seen.workers_made += 1;
        seen.workers_alive += 1;
        this.combsweep_alive = true;
      }
      terminate() {
        if (this.combsweep_alive) {
          this.combsweep_alive = false;
          seen.workers_alive -= 1;
        }
        return super.terminate();
      }
    };
  }
}

// Copies the build in `from` to a new directory, with `before` (a function, or none) run
// after watch() in the first script, and without the files named in `without`; {dir, remove}.
function make_site(from, before, without = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'combsweep-site.'));
  const remove = () => fs.rmSync(dir, {recursive: true, force: true});
  try {
    fs.chmodSync(dir, 0o755);
    fs.cpSync(from, dir, {recursive: true});
    for (const file of without) {
      fs.rmSync(path.join(dir, file));
    }
    const first = `'use strict';\n(${watch})();\n${before ? `(${before})();\n` : ''}`;
    fs.writeFileSync(path.join(dir, 'test-first.js'), first);
    const index = path.join(dir, 'index.html');
    const html = fs.readFileSync(index, 'utf8');
    const at = html.indexOf('<script');
    if (at < 0) {
      throw new Error(`${index} has no script to put the test's first script before`);
    }
    fs.writeFileSync(index, `${html.slice(0, at)}<script src="test-first.js"></script>\n  ${html.slice(at)}`);
  } catch (error) {
    remove();
    throw error;
  }
  return {dir, remove};
}

module.exports = {make_site};
