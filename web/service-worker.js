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
// changed need not be fetched again.
self.addEventListener('fetch', (event) => {
    event.respondWith(caches.match(event.request, { ignoreSearch: true })
        .then((cached) => cached ?? fetch(event.request)));
});
