// What keeps this browser from running combsweep, and the page's words for
// each reason. page.js asks before it isolates the page (the reasons that hold
// whatever the headers) and once it is isolated (a browser offers shared
// memory only then); self_isolation.js says why isolating failed; and a host
// whose Content-Security-Policy refuses what the page needs is told the line
// it needs.
'use strict';

const combsweep_checks = (() => {
  // The headers that isolate the page, so that it needs no service worker of its own.
  const headers = 'the headers "Cross-Origin-Opener-Policy: same-origin" and ' +
    '"Cross-Origin-Embedder-Policy: require-corp" on every file';
  const how_to_serve = 'Serve this folder with any web server and open it through that: ' +
    '"python3 -m http.server" in the folder, say, then http://localhost:8000/ on the same machine.';

  // Why this browser's WebAssembly cannot run threads in an isolated page: 'shared memory off'
  // where it has no shared memory, or cannot hand it to a worker (a preference, a policy or a
  // build turned it off), 'no threads' where its WebAssembly has no threads, '' where it can.
  function find_threads_missing() {
    if (typeof SharedArrayBuffer !== 'function' || typeof Atomics !== 'object') {
      return 'shared memory off';
    }
    let memory;
    try {
      memory = new WebAssembly.Memory({initial: 1, maximum: 1, shared: true});
    } catch (error) {
      return 'no threads';
    }
    if (!(memory.buffer instanceof SharedArrayBuffer)) {
      return 'no threads';
    }
    try {
      new MessageChannel().port1.postMessage(memory);  // what starting a thread does with it
    } catch (error) {
      return 'shared memory off';
    }
    return '';
  }
  let threads_found = null;  // found out once, by the first row that asks
  function threads_missing() {
    if (threads_found === null) {
      threads_found = find_threads_missing();
    }
    return threads_found;
  }

  // Checked in this order; the first that holds says why. Those `before` isolation hold whatever
  // the server sends.
  const rows = [
    {reason: 'opened from a file', before: true, holds: () => location.protocol === 'file:',
     says: () => 'This page was opened from a file, and browsers run combsweep only from a web server. ' +
       how_to_serve},
    {reason: 'not a secure context', before: true, holds: () => !window.isSecureContext,
     says: () => `This page was opened at ${location.origin}, which is not a secure address: browsers let a ` +
       'page share memory with its threads only over https, or from localhost on the machine that serves it. ' +
       'Open it with https, or as http://localhost on that machine.'},
    {reason: 'in a frame', before: true, holds: () => window.top !== window.self && !window.crossOriginIsolated,
     says: () => 'This page is shown inside another page, and browsers let a page in a frame share memory ' +
       'with its threads only when the page around it is isolated as well. Open ' + location.href +
       ' in a tab of its own.'},
    {reason: 'no WebAssembly', before: true, holds: () => typeof WebAssembly !== 'object',
     says: () => 'This browser runs no WebAssembly here (it is turned off, or there is none), and combsweep ' +
       'is WebAssembly: turn it on, or try a current Firefox, Chrome, Edge or Safari.'},
    {reason: 'shared memory off', holds: () => threads_missing() === 'shared memory off',
     says: () => 'This browser has shared memory for WebAssembly threads turned off, and combsweep needs it ' +
       'to run its threads. The page is isolated as that asks; the browser would have to allow it.'},
    {reason: 'no threads', holds: () => threads_missing() === 'no threads',
     says: () => 'This browser cannot run WebAssembly with threads, which combsweep needs: ' +
       'try a current Firefox, Chrome, Edge or Safari.'},
  ];

  // Why isolating the page with its own service worker failed, `detail` saying more.
  const isolating = {
    'no service workers': () => 'The server did not send the headers that let this page share memory with ' +
      'its threads, and this browser has no service workers here (some private windows have none) for the ' +
      `page to add them itself. Open it in a normal window, or serve the folder with ${headers}.`,
    'not installed': (detail) => 'The server did not send the headers that let this page share memory with ' +
      `its threads, and the page could not install its service worker (isolation.js) to add them: ${detail}. ` +
      `Put every file of combsweep in the folder, or serve it with ${headers}.`,
    'not answered': (seconds) => 'The server did not send the headers that let this page share memory ' +
      `with its threads, and did not hand over the page's service worker (isolation.js), which adds them, ` +
      `within ${seconds} s. Reload the page to try again, or serve the folder with ${headers}.`,
    'site data blocked': () => 'The server did not send the headers that let this page share memory with ' +
      'its threads, and this browser keeps no cookies or site data for this site (its settings block them), ' +
      'without which the page cannot install its small service worker (isolation.js) to add them itself. ' +
      `Allow cookies and site data for ${location.origin} in the browser's settings for this site, or serve ` +
      `the folder with ${headers}.`,
    'page taken': (detail) => `Another service worker (${detail}) serves this page's own address, and ` +
      "combsweep's would take its place: combsweep needs a folder of its own. Put it in another folder, " +
      `or serve it with ${headers}.`,
    'not started': (detail) => `The page's service worker (isolation.js) ${detail}. Reload the page to try ` +
      `again, or serve the folder with ${headers}.`,
    'not isolated': () => 'The page installed its service worker to share memory with its threads, but is ' +
      `still not isolated after reloading: this browser does not take the headers from it. Serve the folder ` +
      `with ${headers}.`,
  };

  // What a host's Content-Security-Policy that refuses what combsweep needs is told: the line that
  // lets it run, with the isolation headers or without them (the page then isolates itself, and
  // its threads start from blob: copies of their script).
  const policy_that_runs = '"Content-Security-Policy: script-src \'self\' \'wasm-unsafe-eval\'; worker-src ' +
    '\'self\' blob:"';
  const longest_policy = 200;  // characters of the host's policy said back
  function refused_by_policy(event) {
    const directive = event.effectiveDirective || event.violatedDirective || 'a directive';
    const blocked = String(event.blockedURI || '');
    const sent = String(event.originalPolicy || '');
    const policy = `This host's Content-Security-Policy ("${sent.length > longest_policy
      ? `${sent.slice(0, longest_policy)}…` : sent}")`;
    let what;
    if (/^(wasm-)?eval$/.test(blocked) || (/^script-src/.test(directive) && !blocked)) {
      what = 'does not let the page compile WebAssembly, which combsweep is: its script-src needs ' +
        '\'wasm-unsafe-eval\'.';
    } else if (/^blob/.test(blocked)) {
      what = `does not let the page start combsweep's threads from blob: copies of their script, which it ` +
        `makes when the server sends no isolation headers and the page isolates itself (${directive} needs blob:).`;
    } else {
      what = `refused ${blocked || 'something'} (${directive}), which combsweep needs.`;
    }
    return `${policy} ${what} The header line that lets it run: ${policy_that_runs}; or, with the headers ` +
      '"Cross-Origin-Opener-Policy: same-origin" and "Cross-Origin-Embedder-Policy: require-corp", ' +
      '"Content-Security-Policy: script-src \'self\' \'wasm-unsafe-eval\'; worker-src \'self\'".';
  }

  return {
    // The words for a `securitypolicyviolation` event: what the host's policy refused, and the
    // header line that it needs.
    refused_by_policy,
    // The first reason that holds before or after isolation, or undefined.
    before_isolation: () => rows.find((row) => row.before && row.holds()),
    after_isolation: () => rows.find((row) => !row.before && row.holds()),
    // The words for a row of the table, or for why isolating failed.
    words: (row) => row.says(),
    isolating: (why, detail) => isolating[why](String(detail || '').replace(/\.+$/, '')),
  };
})();
