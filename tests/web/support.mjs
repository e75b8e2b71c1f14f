// What the browser tests and bench/run share: the page served on localhost by a small static
// server of our own, and Debian's chromium driven through playwright-core.
import { after } from 'node:test';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { chromium } from 'playwright-core';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};

// Serves `root` on localhost (a secure context, so the page has Web Locks), as scripts/serve-web
// does: a file's brotli copy where the browser takes one. Only files below the root are served.
// `headers(name)` adds or replaces headers of a file's answer (a test's Content-Security-Policy);
// `respond(name, response)` may answer a request itself (true when it did).
export async function serveSite(root = process.env.QPL1_WEB_SITE, { headers, respond } = {}) {
  const base = path.resolve(root);
  const requests = [];
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    // A page built by scripts/asyncify-list reports the call stack of each of its rests here.
    if (request.method === 'POST' && name === '/qpl1-rest-stack') {
      const stacks = process.env.QPL1_REST_STACKS;
      let body = '';
      request.on('data', (chunk) => { body += chunk; });
      request.on('end', () => {
        if (stacks) fs.appendFileSync(stacks, body + '\n\n');
        response.writeHead(204).end();
      });
      return;
    }
    requests.push(name);
    if (respond && respond(name, response)) return;
    const file = path.resolve(base, '.' + (name.endsWith('/') ? name + 'index.html' : name));
    if (!file.startsWith(base + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    const brotli = /\bbr\b/.test(request.headers['accept-encoding'] || '') &&
                   fs.existsSync(file + '.br');
    fs.readFile(brotli ? file + '.br' : file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {
        'content-type': kTypes[path.extname(file)] || 'application/octet-stream',
        'cache-control': 'no-store',
        ...(brotli ? { 'content-encoding': 'br', vary: 'Accept-Encoding' } : {}),
        ...(headers ? headers(name) : {}),
      });
      response.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://localhost:${server.address().port}/`,
    // The paths asked for since the server started.
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// The built site served and a browser launched for a whole test file, both closed after its
// tests: `const { site, browser } = await openSiteAndBrowser();` at the file's top.
export async function openSiteAndBrowser() {
  const site = await serveSite();
  const browser = await launchChromium();
  after(async () => {
    await browser.close();
    await site.close();
  });
  return { site, browser };
}

export function launchChromium(extraArgs = []) {
  return chromium.launch({
    executablePath: process.env.QPL1_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', ...extraArgs],
  });
}

// Opens the page and waits for its first frame.
export async function openIssue(context, url, { viewport } = {}) {
  const page = await context.newPage();
  if (viewport) await page.setViewportSize(viewport);
  await page.goto(url);
  await page.waitForFunction(() => window.qpl1Stats && window.qpl1Stats.frames > 0);
  return page;
}

// Waits until the page has rested with nothing new shown for `quietMs`, or a blink's turn
// (a cursor keeps turning) at most.
export async function settle(page, quietMs = 200) {
  let last = null;
  for (let tries = 0; tries < 5; ++tries) {
    await page.waitForTimeout(quietMs);
    const now = await page.evaluate(() => window.qpl1Stats.frames);
    if (now === last) return;
    last = now;
  }
}

export async function press(page, code, key) {
  await page.keyboard.press(playwrightKey(code, key));
}

// playwright names keys by `key` for characters and by `code` otherwise.
function playwrightKey(code, key) {
  if (key.length === 1) return key === ' ' ? 'Space' : key;
  return code;
}

// The canvas read back as PC colours at the picture's own size: each block's middle pixel, found
// in the palette (255 for a colour that is none of the PC's).
export async function canvasFrame(page, palette) {
  const { width, height, scaleX, scaleY, text } = await page.evaluate((colours) => {
    const canvas = document.getElementById('screen');
    const { pictureWidth, pictureHeight } = window.qpl1Stats;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const sx = canvas.width / pictureWidth;
    const sy = canvas.height / pictureHeight;
    const index = new Map(colours.map((rgb, i) => [(rgb[0] << 16) | (rgb[1] << 8) | rgb[2], i]));
    let out = '';
    for (let y = 0; y < pictureHeight; ++y) {
      const line = [];
      for (let x = 0; x < pictureWidth; ++x) {
        const at = ((y * sy + (sy >> 1)) * canvas.width + x * sx + (sx >> 1)) * 4;
        const colour = index.get((data[at] << 16) | (data[at + 1] << 8) | data[at + 2]);
        line.push(colour === undefined ? 255 : colour);
      }
      out += String.fromCharCode(...line);
    }
    return { width: pictureWidth, height: pictureHeight, scaleX: sx, scaleY: sy, text: out };
  }, palette);
  return { width, height, scaleX, scaleY, pixels: Uint8Array.from(text, (c) => c.charCodeAt(0)) };
}

export function readReferenceFrame(name, directory = process.env.QPL1_FRAMES) {
  const bytes = fs.readFileSync(path.join(directory, name + '.pgm'));
  const header = bytes.toString('latin1', 0, 32).match(/^P5\s+(\d+)\s+(\d+)\s+15\s/);
  return {
    width: Number(header[1]),
    height: Number(header[2]),
    pixels: bytes.subarray(header[0].length),
  };
}

export function referenceScreens(directory = process.env.QPL1_FRAMES) {
  return JSON.parse(fs.readFileSync(path.join(directory, 'screens.json'), 'utf8'));
}

// The IndexedDB database (and the path in it) of the working copy of the issue the page shows:
// named by its index's key.
export async function issueDatabase(page) {
  return '/qpl1/' + (await page.evaluate(
    async () => (await (await fetch('issue/index.json')).json()).key));
}

// The names of the files of a working copy kept in the page's IndexedDB: the issue's own unless
// another database is named.
export async function storedFiles(page, database) {
  const name = database || await issueDatabase(page);
  return page.evaluate((name) => new Promise((resolve, reject) => {
    const open = indexedDB.open(name);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      // Closed once read: a connection left open would hold up the page's own opening of the
      // database at its version.
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) {
        db.close();
        resolve([]);
        return;
      }
      const keys = db.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
      keys.onsuccess = () => {
        db.close();
        resolve(keys.result.map((key) => String(key).split('/').pop()).sort());
      };
      keys.onerror = () => {
        db.close();
        reject(keys.error);
      };
    };
  }), name);
}

// Runs `body` in a browser context of its own (its own storage), closed afterwards.
// The page's service worker is kept out unless the options allow it: it would answer the page's
// requests before a test's routes see them.
export async function inContext(browser, options, body) {
  const context = await browser.newContext({ serviceWorkers: 'block', ...options });
  try {
    await body(context);
  } finally {
    await context.close();
  }
}
