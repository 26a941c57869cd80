// Isolating the page with its own service worker (isolation.js) where the
// server sends no isolation headers: it registers the worker for this folder,
// waits until that worker runs, and reloads the page once, for the worker to
// add the headers to its answer. It never reloads twice: the mark that it did
// is kept in the page's own history entry, which needs no storage. It leaves a
// folder that another service worker already serves alone.
'use strict';

const combsweep_isolation = (() => {
  const mark = 'combsweep-isolating';
  const bound_ms = 10000;  // for the worker to start

  // Marks the history entry as reloaded to be isolated, or takes the mark away.
  function set_mark(on) {
    const state = Object.assign({}, history.state);
    if (on) {
      state[mark] = true;
    } else {
      delete state[mark];
    }
    history.replaceState(state, '');
  }

  // The worker that serves exactly this folder, if it is another than ours: its script's URL.
  async function another_worker_here(folder, ours) {
    const registration = await navigator.serviceWorker.getRegistration(folder);
    if (!registration || registration.scope !== folder) {
      return '';
    }
    const worker = registration.active || registration.waiting || registration.installing;
    return worker && worker.scriptURL !== ours ? worker.scriptURL : '';
  }

  // Resolves once `registration` has an active worker: '' then, or why it has none within the bound.
  function started(registration) {
    return new Promise((resolve) => {
      const timer = setTimeout(() => resolve(`did not start within ${bound_ms / 1000} s`), bound_ms);
      const done = (why) => {
        clearTimeout(timer);
        resolve(why);
      };
      const watch = (worker) => {
        if (!worker) {
          return;
        }
        worker.addEventListener('statechange', () => {
          if (worker.state === 'activated') {
            done('');
          } else if (worker.state === 'redundant') {
            done('was installed, but the browser set it aside before it started (it became redundant)');
          }
        });
      };
      if (registration.active && registration.active.state === 'activated') {
        done('');
        return;
      }
      watch(registration.installing || registration.waiting || registration.active);
      registration.addEventListener('updatefound', () => watch(registration.installing));
    });
  }

  // Isolates the page and reloads it; resolves, with the reason, only if that cannot be done:
  // {why, detail} for combsweep_checks.isolating().
  async function isolate(say) {
    if (history.state && history.state[mark]) {
      set_mark(false);
      return {why: 'not isolated'};
    }
    if (!('serviceWorker' in navigator) || !navigator.serviceWorker) {
      return {why: 'no service workers'};
    }
    say('Setting up the page to share memory with its threads…');
    const folder = new URL('./', location.href).href;
    const ours = new URL('isolation.js', location.href).href;
    let registration;
    try {
      const theirs = await another_worker_here(folder, ours);
      if (theirs) {
        return {why: 'folder taken', detail: theirs};
      }
      registration = await navigator.serviceWorker.register(ours, {scope: folder, updateViaCache: 'none'});
    } catch (error) {
      return {why: 'not installed', detail: error.message};
    }
    const why = await started(registration);
    if (why) {
      return {why: 'not started', detail: why};
    }
    set_mark(true);
    location.reload();
    return null;
  }

  return {
    isolate,
    // The page is isolated: a mark of an earlier reload has done its work.
    isolated: () => {
      if (history.state && history.state[mark]) {
        set_mark(false);
      }
    },
  };
})();
