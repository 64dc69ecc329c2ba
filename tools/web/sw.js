// The service worker: keeps one build's files (tools/web/package.py writes
// the build's name and list in) so the game starts without a network. The
// page is asked from the network first, so a new build is seen on the next
// visit; the hashed files never change under their names, so the cache
// answers them. A new build installs beside the old one and takes over at
// once; the old build's cache is dropped then.
const BUILD = /*BUILD*/'';
const FILES = /*FILES*/[];
const CACHE = 'curbside-' + BUILD;

self.addEventListener('install', (event) => {
  // The page registers the worker after its own download, so these come from the HTTP cache.
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('curbside-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    // The page from the network (revalidated, so mostly a 304), the kept one offline.
    event.respondWith(fetch(request).catch(() =>
      caches.open(CACHE).then((cache) => cache.match('./')).then((page) => page || Response.error())));
    return;
  }
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(request)));
});
