// The page kept for visits without the network (sw.js), and the reader's settings kept from the
// browser's eviction once the reader has quit once.
export function keepOffline() {
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  // After the page's own files, so the worker's copies do not slow the first visit.
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('./sw.js').catch((error) => {
      console.error('qpl1: the page cannot be kept for offline visits', error);
    });
  }, { once: true });
}

let persistenceAsked = false;
export function keepSettings() {
  if (persistenceAsked || !navigator.storage || !navigator.storage.persist) return;
  persistenceAsked = true;
  navigator.storage.persist().catch(() => {});
}
