// The page as a web product, in Debian's chromium: never a silent black page (each failure says
// what happened in one sentence), files named by their digests, offline and installable.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { after, before, test } from 'node:test';
import { chromium } from 'playwright-core';
import {
  inContext, issueDatabase, launchChromium, openIssue, press, serveSite, settle, storedFiles,
} from './support.mjs';

const siteDir = process.env.QPL1_WEB_SITE;
const digested = /\.[0-9a-f]{12}\.(js|css|wasm)$/;
const named = (pattern) => fs.readdirSync(siteDir).find((name) => pattern.test(name));
const wasmName = named(/^qpl1\.[0-9a-f]{12}\.wasm$/);
const programName = named(/^qpl1\.[0-9a-f]{12}\.js$/);
const pageName = named(/^page\.[0-9a-f]{12}\.js$/);

let site;
let strictSite;  // with a Content-Security-Policy that does not allow WebAssembly
let brokenSite;  // whose wasm download breaks off half way
let browser;
before(async () => {
  brokenSite = await serveSite(siteDir, {
    respond: (name, response) => {
      if (!/\/qpl1\.[0-9a-f]{12}\.wasm$/.test(name)) return false;
      const bytes = body(name.slice(1));
      response.writeHead(200, { 'content-type': 'application/wasm', 'content-length': bytes.length });
      response.write(bytes.subarray(0, bytes.length >> 1), () => response.destroy());
      return true;
    },
  });
  site = await serveSite();
  strictSite = await serveSite(siteDir, {
    headers: (name) => (name === '/' ? { 'content-security-policy': "script-src 'self'" } : {}),
  });
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  await site?.close();
  await strictSite?.close();
  await brokenSite?.close();
});

const body = (name) => fs.readFileSync(path.join(siteDir, name));
const cutShort = (name) => body(name).subarray(0, body(name).length >> 1);
const notFound = (route) => route.fulfill({ status: 404, body: '' });
const asPlainText = (name) => (route) => route.fulfill({
  status: 200, body: body(name), headers: { 'content-type': 'text/plain', 'x-content-type-options': 'nosniff' },
});
const answered = (name, bytes, type) => (route) => route.fulfill({
  status: 200, body: bytes, headers: { 'content-type': type },
});

// Each: how the page is broken, and the sentence it must show instead of a black page.
const kBroken = [
  { what: 'a missing wasm', route: ['**/qpl1.*.wasm', notFound],
    says: /program \(qpl1\.[0-9a-f]+\.wasm\) is missing on the server \(HTTP 404\)/ },
  { what: 'a wasm cut short', route: ['**/qpl1.*.wasm', answered(wasmName, cutShort(wasmName), 'application/wasm')],
    says: /qpl1\.[0-9a-f]+\.wasm\) arrived broken: reload the page/ },
  { what: 'a wasm download that breaks off', site: () => brokenSite,
    says: /download of the issue's program \(qpl1\.[0-9a-f]+\.wasm\) broke off after \d+ KB: reload the page/ },
  { what: 'a CSP without wasm-unsafe-eval', site: () => strictSite,
    says: /Content-Security-Policy does not let the page run WebAssembly: its script-src needs 'wasm-unsafe-eval'/ },
  { what: 'a missing qpl1.js', route: ['**/qpl1.*.js', notFound],
    says: /program \(qpl1\.[0-9a-f]+\.js\) is missing on the server \(HTTP 404\)/ },
  { what: 'qpl1.js cut short', route: ['**/qpl1.*.js', answered(programName, cutShort(programName), 'text/javascript')],
    says: /qpl1\.[0-9a-f]+\.js\) arrived cut short or broken/ },
  { what: 'qpl1.js as text/plain with nosniff', route: ['**/qpl1.*.js', asPlainText(programName)],
    says: /sends the issue's program \(qpl1\.[0-9a-f]+\.js\) as text\/plain: it must be sent as text\/javascript/ },
  { what: 'a missing page.js', route: ['**/page.*.js', notFound],
    says: /page's script \(page\.js, or a module it loads\) is missing, cut short or not sent as JavaScript/ },
  { what: 'page.js cut short', route: ['**/page.*.js', answered(pageName, cutShort(pageName), 'text/javascript')],
    says: /page's script \(page\.js, or a module it loads\) is missing, cut short/ },
  { what: 'page.js as text/plain with nosniff', route: ['**/page.*.js', asPlainText(pageName)],
    says: /page's script \(page\.js, or a module it loads\) is missing, cut short/ },
  { what: 'the page opened as a file', url: () => 'file://' + path.resolve(siteDir, 'index.html'),
    says: /must be served over HTTP, not opened as a file: run \.\/run --web .* python3 -m http\.server/ },
];

test('a page that cannot start says why in one sentence, never the engine\'s words', async () => {
  for (const broken of kBroken) {
    await inContext(browser, {}, async (context) => {
      const page = await context.newPage();
      if (broken.route) await page.route(...broken.route);
      await page.goto(broken.url ? broken.url() : (broken.site ? broken.site() : site).url);
      await page.waitForSelector('#problem:not([hidden])', { timeout: 10000 })
          .catch(() => assert.fail(`${broken.what}: no sentence`));
      const problem = await page.textContent('#problem');
      assert.match(problem, broken.says, broken.what);
      assert.doesNotMatch(problem, /qpl1 stopped|Aborted|CompileError/, broken.what);
      assert.ok(!(await page.isVisible('#loading')), `${broken.what}: the loading line went`);
      assert.ok(!(await page.isVisible('#end')), `${broken.what}: no end of a program`);
    });
  }
});

// Storage that cannot be kept: the issue runs as it was published and says nothing is kept.
const kNoStorage = [
  { what: 'a refused Web Lock', init: () => {
    LockManager.prototype.request = () => Promise.reject(new DOMException('refused', 'SecurityError'));
  } },
  { what: 'an IndexedDB open that never answers', init: () => {
    IDBFactory.prototype.open = () => ({});
  } },
];

test('a refused lock or an IndexedDB that never answers runs the issue and keeps nothing', async () => {
  for (const storage of kNoStorage) {
    await inContext(browser, {}, async (context) => {
      await context.addInitScript(storage.init);
      const page = await openIssue(context, site.url);
      await settle(page);
      assert.match(await page.textContent('#notice'), /nothing will be kept/, storage.what);
    });
  }
});

test('only files named by their digests are loaded, beside index.html, the manifest and the icons', async () => {
  const fixed = new Set(['/', '/manifest.webmanifest', '/sw.js', '/icon-192.png', '/icon-512.png']);
  await inContext(browser, {}, async (context) => {
    const first = site.requests.length;
    const page = await openIssue(context, site.url);
    await settle(page);
    const asked = site.requests.slice(first);
    assert.ok(asked.some((name) => /\/qpl1\.[0-9a-f]{12}\.wasm$/.test(name)), asked.join(' '));
    // The issue's files keep their names: its index, which the page checks them against,
    // names each with its digest.
    for (const name of asked) {
      assert.ok(fixed.has(name) || digested.test(name) || name.startsWith('/issue/'),
                `${name} is named by its digest`);
    }
  });
});

test('while the wasm comes the loading line counts its bytes; then the full screen button only where allowed', async () => {
  await inContext(browser, {}, async (context) => {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8,
    });
    await page.goto(site.url);
    await page.waitForFunction(() => /Loading the issue: \d+ KB of \d+ KB/.test(
        document.getElementById('loading').textContent));
    await page.waitForFunction(() => window.qpl1Stats && window.qpl1Stats.frames > 0);
    assert.ok(!(await page.isVisible('#loading')));
    // The canvas took no room before it had its size: nothing on the page moved.
    const shifted = await page.evaluate(() => new Promise((resolve) => {
      let total = 0;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) total += entry.value;
      }).observe({ type: 'layout-shift', buffered: true });
      setTimeout(() => resolve(total), 300);
    }));
    assert.equal(shifted, 0, 'layout shift');
    assert.ok(await page.isVisible('#full-screen'), 'the full screen button where allowed');
  });
  await inContext(browser, {}, async (context) => {
    await context.addInitScript(() => {
      Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get: () => false });
    });
    const page = await openIssue(context, site.url);
    assert.ok(!(await page.isVisible('#full-screen')), 'no button that would do nothing');
  });
});

// A record of the working copy written straight into the page's IndexedDB.
async function putRecord(page, name, text) {
  return page.evaluate(([database, name, text]) => new Promise((resolve, reject) => {
    const open = indexedDB.open(database);
    open.onsuccess = () => {
      const put = open.result.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA')
          .put({ timestamp: new Date(), mode: 0o100666, contents: new TextEncoder().encode(text) },
               database + '/' + name);
      put.onsuccess = () => resolve();
      put.onerror = () => reject(put.error);
    };
    open.onerror = () => reject(open.error);
  }), [await issueDatabase(page), name, text]);
}

test('with the network gone after a visit a reload opens the issue with its working copy', async () => {
  await inContext(browser, { serviceWorkers: 'allow' }, async (context) => {
    const page = await openIssue(context, site.url);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await settle(page);
    // The reader quits (the browser is asked once to keep the storage), then the working copy
    // gets a file the built-in copy does not have.
    await page.evaluate(() => {
      window.persistAsked = 0;
      navigator.storage.persist = () => { window.persistAsked++; return Promise.resolve(true); };
    });
    await press(page, 'KeyX', 'x');
    await settle(page);
    await press(page, 'Enter', 'Enter');
    await page.waitForSelector('#end:not([hidden])');
    assert.equal(await page.evaluate(() => window.persistAsked), 1);
    await putRecord(page, 'note.txt', 'kept');
    await context.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => window.qpl1Stats.frames > 0);
    await settle(page);
    const stored = await storedFiles(page);
    assert.ok(stored.includes('note.txt'), stored.join(' '));
    assert.ok(stored.includes('browse.com'), 'the quit\'s rename put back to work at the start');
  });
});

test('the page is installable: the installability check has no error', async () => {
  const profile = fs.mkdtempSync(path.join(process.env.QPL1_TEST_TMP || os.tmpdir(), 'profile-'));
  // A private context always answers in-incognito: a profile of its own.
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.QPL1_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox'],
  });
  try {
    const page = await context.newPage();
    await page.goto(site.url);
    await page.waitForFunction(() => window.qpl1Stats && window.qpl1Stats.frames > 0);
    await page.evaluate(() => navigator.serviceWorker.ready);
    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
});

test('a new build is taken on the next visit, never in the middle of one, and never mixed', async () => {
  // A site of our own, assembled again with a changed title while a visit is open.
  const dir = fs.mkdtempSync(path.join(process.env.QPL1_TEST_TMP || os.tmpdir(), 'builds-'));
  const page = path.join(dir, 'page');
  const built = path.resolve(siteDir, '../page');
  fs.cpSync(built, page, { recursive: true });
  const source = path.resolve(process.env.QPL1_SOURCE_DIR || '../..');
  const assemble = () => execFileSync(path.join(source, 'scripts/publish'),
      ['--page', page, path.join(source, 'issue1'), path.join(dir, 'site')]);
  assemble();
  const server = await serveSite(path.join(dir, 'site'));
  try {
    await inContext(browser, { serviceWorkers: 'allow' }, async (context) => {
      const first = await openIssue(context, server.url);
      await first.evaluate(() => navigator.serviceWorker.ready);
      const oldTitle = await first.title();
      const index = path.join(page, 'index.html');
      fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('</title>', ' (new)</title>'));
      assemble();
      // A reload while the old build's tab is the only one: the old build whole, the new one
      // made ready meanwhile.
      const asked = server.requests.length;
      await first.reload();
      await first.waitForFunction(() => window.qpl1Stats && window.qpl1Stats.frames > 0);
      assert.equal(await first.title(), oldTitle);
      await first.evaluate(() => new Promise((resolve) => {
        navigator.serviceWorker.getRegistration().then((registration) => {
          if (registration.waiting) resolve();
          registration.addEventListener('updatefound', () => {
            registration.installing.addEventListener('statechange', (event) => {
              if (event.target.state === 'installed') resolve();
            });
          });
        });
      }));
      const newNames = new Set(fs.readdirSync(path.join(dir, 'site')));
      const pageFiles = server.requests.slice(asked).filter((name) => digested.test(name));
      assert.ok(pageFiles.every((name) => newNames.has(name.slice(1))),
                'only the new worker asked the server for files');
      await first.close();
      // The next visit is the new build's.
      const next = await openIssue(context, server.url);
      assert.match(await next.title(), / \(new\)$/);
    });
  } finally {
    await server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
