// Isolating the page with its own service worker (isolation.js) where the
// server sends no isolation headers: it registers the worker for the page's
// own address alone (its index.html: a registration's scope is matched as the
// start of an address, so no other page of the site is ever in it), waits
// until that worker runs, and reloads the page once, at that address, for the
// worker to add the headers to its answer. Opened by its folder's address, the
// page is brought to its own file's address as it reloads. It never reloads
// twice: the mark that it did is kept in the tab's name (window.name), which
// needs no storage and outlives a host's redirect of the reload (the history
// entry's state does not), and the tab's own name is given back once the
// mark has done its work. Installing and starting the worker each have a
// bound.
'use strict';

const combsweep_isolation = (() => {
  const mark = 'combsweep-isolating\n';  // before the tab's own name, while the page reloads
  const bound_ms = 10000;  // for the worker's script to be installed, and then for the worker to start

  // True if the page was reloaded to be isolated.
  const marked = () => window.name.startsWith(mark);

  // Marks the tab as reloaded to be isolated, or takes the mark away, giving the tab its name back.
  function set_mark(on) {
    if (on && !marked()) {
      window.name = mark + window.name;
    } else if (!on && marked()) {
      window.name = window.name.slice(mark.length);
    }
  }

  // The page's own address, which its worker is registered for: the file it was opened as, or
  // its folder's index.html when it was opened by the folder's address.
  function page_address() {
    const here = new URL(location.href);
    here.search = '';
    here.hash = '';
    return here.pathname.endsWith('/') ? new URL('index.html', here).href : here.href;
  }

  // Who serves exactly `scope`: {theirs}, the script's URL of another worker than ours; {ours},
  // our registration, once its worker runs; or nothing.
  async function worker_at(scope, ours) {
    const registration = await navigator.serviceWorker.getRegistration(scope);
    if (!registration || registration.scope !== scope) {
      return {};
    }
    const worker = registration.active || registration.waiting || registration.installing;
    if (worker && worker.scriptURL !== ours) {
      return {theirs: worker.scriptURL};
    }
    return registration.active && registration.active.state === 'activated' ? {ours: registration} : {};
  }

  // An earlier combsweep registered its worker for the page's whole folder: that registration goes.
  async function forget_the_folders(folder, ours) {
    const registration = await navigator.serviceWorker.getRegistration(folder);
    const worker = registration && (registration.active || registration.waiting || registration.installing);
    if (registration && registration.scope === folder && worker && worker.scriptURL === ours) {
      await registration.unregister();
    }
  }

  // `promise`, or, once the bound has passed, a rejection whose name is TimeoutError.
  function within_bound(promise) {
    let timer;
    const late = new Promise((resolve, reject) => {
      timer = setTimeout(() => reject(new DOMException(`not within ${bound_ms / 1000} s`, 'TimeoutError')),
                         bound_ms);
    });
    return Promise.race([promise, late]).finally(() => clearTimeout(timer));
  }

  // Resolves once `registration` has an active worker: to '' then, or to why it has none within
  // the bound.
  function why_not_started(registration) {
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

  // True if the browser keeps no cookies or site data for the page (its settings block them), so
  // that it installs no service worker: it says so (Firefox), refuses with a SecurityError, or
  // denies the page its storage (Chromium, which answers cookieEnabled as ever). `error` is what
  // the browser said as it refused, if it did.
  function site_data_blocked(error) {
    if (navigator.cookieEnabled === false || (error && error.name === 'SecurityError')) {
      return true;
    }
    try {
      void window.localStorage;  // null where web storage alone is turned off, which blocks no worker
      return false;
    } catch (denied) {
      return denied.name === 'SecurityError';
    }
  }

  // Isolates the page and reloads it; resolves, with the reason, only if that cannot be done:
  // {why, detail} for combsweep_checks.isolating().
  async function isolate(say) {
    if (marked()) {
      set_mark(false);
      return {why: 'not isolated'};
    }
    let workers;
    try {
      workers = navigator.serviceWorker;
    } catch (error) {
      return {why: site_data_blocked(error) ? 'site data blocked' : 'no service workers'};
    }
    if (!workers) {
      return {why: site_data_blocked() ? 'site data blocked' : 'no service workers'};
    }
    if (site_data_blocked()) {
      return {why: 'site data blocked'};
    }
    say('Setting up the page to share memory with its threads…');
    const scope = page_address();
    const ours = new URL('isolation.js', scope).href;
    let registration;
    try {
      const found = await worker_at(scope, ours);
      if (found.theirs) {
        return {why: 'page taken', detail: found.theirs};
      }
      // Opened by its folder's address, which the worker does not serve, the page needs only to go
      // to its own; else the worker is installed, and started.
      registration = found.ours;
      if (!registration) {
        await forget_the_folders(new URL('./', scope).href, ours);
        registration = await within_bound(workers.register(ours, {scope, updateViaCache: 'none'}));
      }
    } catch (error) {
      if (error.name === 'TimeoutError') {
        return {why: 'not answered', detail: bound_ms / 1000};
      }
      return site_data_blocked(error) ? {why: 'site data blocked'} : {why: 'not installed', detail: error.message};
    }
    const why = await why_not_started(registration);
    if (why) {
      return {why: 'not started', detail: why};
    }
    set_mark(true);
    history.replaceState(history.state, '', scope + location.search + location.hash);
    location.reload();
    return null;
  }

  return {
    isolate,
    // The page is isolated: a mark of an earlier reload has done its work.
    isolated: () => set_mark(false),
  };
})();
