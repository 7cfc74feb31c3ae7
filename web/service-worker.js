// Keeps the page, its manifest and its icon in the browser's cache, so that
// a page once served opens again offline. Each page built has a cache of its
// own (the version is its digest); the old ones go when the new one is ready.
'use strict';
const cacheName = 'quorvel-@VERSION@';
const files = ['@PAGE_NAME@', 'manifest.webmanifest', 'quorvel.svg'];

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files))
        .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys()
        .then((names) => Promise.all(names.filter((name) => name !== cacheName)
            .map((name) => caches.delete(name))))
        .then(() => self.clients.claim()));
});

// The cache first: the page makes no other request, and a page that has not
// changed need not be fetched again. The folder's own address is the page,
// as a server that serves it as the folder's index answers it.
self.addEventListener('fetch', (event) => {
    const url = new URL(event.request.url);
    const folder = new URL('./', self.registration.scope).href;
    const asked = url.origin + url.pathname === folder ? '@PAGE_NAME@' : event.request;
    event.respondWith(caches.match(asked, { ignoreSearch: true })
        .then((cached) => cached ?? fetch(event.request)));
});
