// The service worker that isolates combsweep's page where the server does not:
// it passes every request of the page's own origin through to the network and
// adds the two headers that let the page share memory with its threads,
//
//   Cross-Origin-Opener-Policy: same-origin
//   Cross-Origin-Embedder-Policy: require-corp
//
// to the answers. It caches nothing, so a new release's files are what is
// served. page.js registers it only where the server sent no such headers.
'use strict';

// Takes over at once, the page that registered it included, rather than on its next visit.
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

// The answer as the network gave it, with the two headers added.
function isolated(response) {
  // An opaque answer (a redirect not followed, say) has no headers to add to.
  if (response.type === 'opaque' || response.type === 'opaqueredirect' || response.status === 0) {
    return response;
  }
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  return new Response(response.body, {status: response.status, statusText: response.statusText, headers});
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  // Another origin's requests are the browser's own; so is a request that may only come from its cache.
  if (new URL(request.url).origin !== self.location.origin ||
      (request.cache === 'only-if-cached' && request.mode !== 'same-origin')) {
    return;
  }
  event.respondWith(fetch(request).then(isolated));
});
