// The page's service worker: the build's files, named by their digests, kept in a cache of this
// build's own and answered from it first, so that the issue opens with the network gone. A new
// build's worker takes over once every tab of the old one is closed (the next visit), never in the
// middle of one, and drops the caches of other builds of this page; two builds' files never mix.
// scripts/assemble-site writes the build's name and its list of files in here.
const kBuild = 'unassembled';
const kFiles = [/* the site's files */];
const kPrefix = 'qpl1 ' + self.registration.scope + ' ';
const kCache = kPrefix + kBuild;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
      names.filter((name) => name.startsWith(kPrefix) && name !== kCache)
          .map((name) => caches.delete(name)))));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(kCache)
      .then((cache) => cache.match(request, { ignoreSearch: request.mode === 'navigate' }))
      .then((cached) => cached || fetch(request)));
});
