// SPDX-License-Identifier: GPL-2.0-or-later
// The page's service worker: after one visit the page's files come from a cache, so that the
// game and the editor start and play with the network off.
//
// Updates: tools/web/stamp-worker.sh writes a hash of the page's files and their names below,
// so a new build is a new worker. The browser checks this file at each start; the new worker
// fills a cache of its own, takes over at once (skipWaiting, clients.claim) and deletes the old
// caches, so the start after the one that found it runs the new version: a page is never stale
// for more than one start. A page already running keeps the program it loaded (only the audio
// worklet, fetched at the first key, may then come from the new version). The level files and
// saves are in IndexedDB, which the worker never touches.
const Version = '@VERSION@';
const Files = '@FILES@'.split(' ');
const Prefix = 'nibblot-page-';
const Cache = Prefix + Version;

self.addEventListener('install', event => {
  event.waitUntil((async () => {
    const cache = await caches.open(Cache);
    // Past the browser's own HTTP cache, which may still hold the old files.
    await cache.addAll(Files.map(f => new Request(f, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(Prefix) && name !== Cache) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The page's own files from the cache (whatever their query, such as ?fast), the rest from the
// network; the folder itself is the game's page, as the server answers it.
self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  // Matched by the cache's name rather than opened, which would make an empty cache again
  // under the name that a newer worker has just deleted.
  const key = url.pathname.endsWith('/') ? new URL('nibblot.html', url).href : request;
  event.respondWith((async () =>
    (await caches.match(key, { ignoreSearch: true, cacheName: Cache })) || fetch(request))());
});
