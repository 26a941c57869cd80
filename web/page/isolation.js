// combsweep: the service worker that isolates its page where the server does not.
//
// It adds the two headers that let the page share memory with its threads,
//
//   Cross-Origin-Opener-Policy: same-origin
//   Cross-Origin-Embedder-Policy: require-corp
//
// to one answer alone: combsweep's page, as the network gave it. It is
// registered for the page's own address (its index.html), so that no other
// page of the site is ever in its scope; the page's own files load under the
// page's policy as they are (they are of its origin). It caches nothing, so a
// new release's files are what is served. On every visit it asks the server
// for its own script, and it stays only while the answer is that script: when
// the folder no longer holds combsweep (the answer is a 404, a site's page for
// every missing file, or a redirect), it takes itself away, and that visit is
// not isolated either. page.js registers it only where the server sent no
// such headers.
'use strict';

// What this script holds and no other answer does: a server's answer without it is not this script.
const signature = 'combsweep: the service worker that isolates its page';

// A registration for a folder is an earlier combsweep's, which served the whole folder: it goes.
const for_a_folder = () => self.registration.scope.endsWith('/');

// Takes over at once, the page that registered it included, rather than on its next visit.
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => {
  event.waitUntil(for_a_folder() ? self.registration.unregister() : self.clients.claim());
});

// True if `url` is the page: the address the worker was registered for, whatever its query.
function is_the_page(url) {
  return new URL(url).pathname === new URL(self.registration.scope).pathname;
}

// True if `url` is the page's folder or the page itself: where a redirect of the page may lead.
function is_the_page_or_its_folder(url) {
  const scope = new URL(self.registration.scope).pathname;
  const path = new URL(url).pathname;
  return path === scope || path === scope.slice(0, scope.lastIndexOf('/') + 1);
}

// Statuses whose answers have no body, which a Response cannot be made with.
const no_body = new Set([101, 204, 205, 304]);

// The answer as the network gave it, with the two headers added.
function isolated(response) {
  // An opaque answer (a redirect not followed, say) has no headers to add to.
  if (response.type === 'opaque' || response.type === 'opaqueredirect' || response.status === 0) {
    return response;
  }
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  return new Response(no_body.has(response.status) ? null : response.body,
                      {status: response.status, statusText: response.statusText, headers});
}

// The page, isolated, from the network's `answer` to `request`. A host that sends the page's own
// address on to the folder's (index.html to ./, as some do) is followed there, and its answer is
// the page's, isolated; a redirect anywhere else is the browser's to follow, as if there were no
// worker.
async function the_page(request, answer) {
  if (answer.type !== 'opaqueredirect') {
    return isolated(answer);
  }
  try {
    const followed = await fetch(request.url, {redirect: 'follow', mode: 'same-origin', credentials: 'same-origin',
                                               cache: request.cache});
    return is_the_page_or_its_folder(followed.url) ? isolated(followed) : answer;
  } catch (error) {
    return answer;  // to another origin: the browser follows it
  }
}

// Whether this worker's script is still on the server: the answer to it must be a script, this
// one. Offline (no answer at all), it stays, as the server did not say otherwise.
async function still_served() {
  let answer;
  try {
    answer = await fetch(self.serviceWorker ? self.serviceWorker.scriptURL : self.location.href,
                         {cache: 'no-cache', credentials: 'same-origin'});
  } catch (error) {
    return true;
  }
  if (!answer.ok || answer.redirected || !/javascript|ecmascript/i.test(answer.headers.get('Content-Type') || '')) {
    return false;
  }
  try {
    return (await answer.text()).includes(signature);
  } catch (error) {
    return true;  // cut off as it came: the server said nothing
  }
}

// Takes the worker away if its script is gone: the pages it controls are left to the network.
async function leave_if_gone() {
  if (await still_served()) {
    return true;
  }
  await self.registration.unregister();
  return false;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.mode !== 'navigate') {
    return;  // the browser's own, as if there were no worker
  }
  if (!is_the_page(request.url)) {
    event.waitUntil(leave_if_gone());
    return;
  }
  // The page, isolated, unless the folder no longer holds combsweep.
  event.respondWith(Promise.all([fetch(request), leave_if_gone()])
    .then(([answer, staying]) => (staying ? the_page(request, answer) : answer)));
});
