// The service worker that isolates combsweep's page where the server does not.
// It adds the two headers that let the page share memory with its threads,
//
//   Cross-Origin-Opener-Policy: same-origin
//   Cross-Origin-Embedder-Policy: require-corp
//
// to one answer alone: the page of combsweep itself (this folder, or its
// index.html), as the network gave it. Everything else goes on as if there
// were no worker, other pages of the site and combsweep's own files alike
// (those load under the page's policy as they are: they are of its origin).
// It caches nothing, so a new release's files are what is served; and when
// its own script is gone from the server (the folder now holds something
// else), it takes itself away. page.js registers it only where the server
// sent no such headers, and only where no other worker has the folder.
'use strict';

// Takes over at once, the page that registered it included, rather than on its next visit.
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

// True if `url` is combsweep's page: the folder the worker was registered for, or its index.html.
function is_the_page(url) {
  const folder = new URL(self.registration.scope).pathname;
  const path = new URL(url).pathname;
  return path === folder || path === `${folder}index.html`;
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

// Whether this worker's script is still on the server; false only when the server says it is not.
async function still_served() {
  try {
    const answer = await fetch(self.serviceWorker ? self.serviceWorker.scriptURL : self.location.href,
                               {cache: 'no-cache', credentials: 'same-origin'});
    return !(answer.status === 404 || answer.status === 410);
  } catch (error) {
    return true;  // offline, say: the server did not say so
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
    .then(([response, staying]) => (staying ? isolated(response) : response)));
});
