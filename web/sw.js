// The page's service worker: keeps one build's files in a cache named after that build, so a
// reload without a network plays, and a new build (a new sw.js, its version changed) replaces the
// old cache on the next visit. The page comes from the network while there is one; the other files
// from the cache, falling back to the network for anything the build does not list.
const kBuild = { version: '', files: [] };
const kCache = `voltaro-${kBuild.version}`;

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches.open(kCache)
      // Revalidated with the server, not taken from the HTTP cache unasked, so the page and the
      // files cached together are one build's.
      .then((cache) => cache.addAll(kBuild.files.map((f) => new Request(f, { cache: 'no-cache' }))))
      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('voltaro-') && n !== kCache).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    // Any address of the page (?autoplay=3, the start address "./") is the one page.
    event.respondWith(fetch(request).catch(() =>
      caches.open(kCache).then((cache) => cache.match('voltaro.html')).then((r) => r || Response.error())));
    return;
  }
  event.respondWith(
    caches.open(kCache).then((cache) => cache.match(request)).then((r) => r || fetch(request)));
});
