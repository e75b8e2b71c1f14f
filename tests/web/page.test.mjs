// The page's keys, its rests, its files and its tabs, in Debian's chromium.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  canvasFrame, inContext, issueDatabase, openIssue, openSiteAndBrowser, press, readReferenceFrame,
  referenceScreens, settle, storedFiles,
} from './support.mjs';

const { site, browser } = await openSiteAndBrowser();

const { palette } = referenceScreens();

async function showsScreen(page, name) {
  const expected = readReferenceFrame(name);
  const actual = await canvasFrame(page, palette);
  return actual.pixels.every((pixel, i) => pixel === expected.pixels[i]);
}

// Counts, from before the page's own script runs, every timer and animation frame it asks for.
function countCallbacks() {
  window.qpl1Callbacks = { timers: 0, frames: 0 };
  const setTimer = window.setTimeout;
  const setRepeat = window.setInterval;
  const requestFrame = window.requestAnimationFrame;
  window.setTimeout = (...args) => { window.qpl1Callbacks.timers++; return setTimer(...args); };
  window.setInterval = (...args) => { window.qpl1Callbacks.timers++; return setRepeat(...args); };
  window.requestAnimationFrame = (...args) => {
    window.qpl1Callbacks.frames++;
    return requestFrame(...args);
  };
}

test('the idle menu makes no callbacks and draws no frames, its service worker at work', async () => {
  await inContext(browser, { serviceWorkers: 'allow' }, async (context) => {
    await context.addInitScript(countCallbacks);
    const page = await openIssue(context, site.url);
    await settle(page);
    const before = await page.evaluate(() => ({ ...window.qpl1Callbacks, ...window.qpl1Stats }));
    await page.waitForTimeout(2000);
    const after = await page.evaluate(() => ({ ...window.qpl1Callbacks, ...window.qpl1Stats }));
    assert.equal(after.timers - before.timers, 0, 'timers');
    assert.equal(after.frames - before.frames, 0, 'frames drawn');
    assert.equal(after.rests - before.rests, 0, 'rests ended');
    assert.equal(after.deadlines - before.deadlines, 0, 'deadlines');
  });
});

test('the keys the program takes are kept from the browser, the others are not', async () => {
  await inContext(browser, {}, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    await page.evaluate(() => {
      window.qpl1Prevented = [];
      window.addEventListener('keydown', (event) => {
        window.qpl1Prevented.push([event.key, event.defaultPrevented]);
      });
    });
    // Each a key the menu ignores, so the screen stays the menu; the browser's zoom keys stay the
    // browser's, and Tab, last, leaves the screen.
    const keys = [['F1', true], ['F5', true], ['Control+r', true], ['Control+ArrowUp', true],
                  ['AudioVolumeUp', false], ['Shift', false], ['Control+Minus', false],
                  ['Control+Equal', false], ['Control+Digit0', false], ['Tab', false]];
    for (const [key] of keys) await page.keyboard.press(key);
    const seen = await page.evaluate(() => window.qpl1Prevented);
    const byKey = new Map(seen.map(([key, prevented]) => [key, prevented]));
    for (const [key, taken] of keys) {
      const name = { Minus: '-', Equal: '=', Digit0: '0' }[key.split('+').pop()] ?? key.split('+').pop();
      assert.equal(byKey.get(name), taken, key);
    }
    await settle(page);
    assert.ok(await showsScreen(page, 'menu'), 'the menu ignores them');
  });
});

test('composed text comes through the text input', async () => {
  await inContext(browser, {}, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    await press(page, 'KeyR', 'r');
    await settle(page);
    // What an input method or a phone's keyboard gives: text, no key of its own.
    await page.focus('#typing');
    await page.keyboard.insertText('exit');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.ok(await showsScreen(page, 'menu'), 'exit typed as text leaves the session');
  });
});

test('exit leaves the session', async () => {
  await inContext(browser, {}, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    await press(page, 'KeyR', 'r');
    await settle(page);
    assert.ok(!(await showsScreen(page, 'menu')));
    await page.keyboard.type('exit');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.ok(await showsScreen(page, 'menu'));
  });
});

test('at the DOS prompt the reader runs and comes back to it, and type and dir answer', async () => {
  await inContext(browser, {}, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    await press(page, 'KeyR', 'r');
    await settle(page);
    // The reader rests for keys inside the session's command.
    await page.keyboard.type('browse art2.dat');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.match(await page.textContent('#screen-text'), /Sneak Previews/);
    await press(page, 'Escape', 'Escape');
    await settle(page);
    await page.keyboard.type('type manual.doc');
    await page.keyboard.press('Enter');
    await page.keyboard.type('dir');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.match(await page.textContent('#screen-text'), /BROWSE +COM/);
    await page.keyboard.type('exit');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.ok(await showsScreen(page, 'menu'));
  });
});

test('the prompt names only the working copy: nothing of the emulator\'s own files', async () => {
  await inContext(browser, {}, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    await press(page, 'KeyR', 'r');
    await settle(page);
    const run = async (line) => {
      await page.keyboard.type(line);
      await page.keyboard.press('Enter');
      await settle(page);
      return screenReaderText(context, page);
    };
    // A device of the page's file system would never end (or would ask the browser for input).
    assert.match(await run('type \\dev\\random'), /Path not found - \\DEV\\RANDOM\n/);
    assert.match(await run('type \\dev\\tty'), /Path not found - \\DEV\\TTY\n/);
    const above = await run('dir ..');
    assert.match(above, /C:\\QPL1>dir \.\.\n\nPath not found\n/);
    assert.doesNotMatch(above, /ISSUE1/);
    await run('cls');
    const root = await run('dir \\');
    assert.match(root, / Directory of C:\\QPL1\n/);
    assert.match(root, /ART1 +DAT/);
    assert.doesNotMatch(root, /\b(DEV|HOME|PROC|TMP|ISSUE1|QPL1) +<DIR>/);
    assert.ok(!(await showsScreen(page, 'menu')));
    await run('exit');
    assert.ok(await showsScreen(page, 'menu'), 'the prompt still answers');
  });
});

test('the quit\'s rename is kept over a reload', async () => {
  await inContext(browser, {}, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    assert.deepEqual((await storedFiles(page)).filter((name) => /\.(com|vol)$/.test(name)),
                     ['browse.com']);
    await press(page, 'KeyX', 'x');
    await settle(page);
    await press(page, 'Enter', 'Enter');
    await page.waitForSelector('#end:not([hidden])');
    assert.deepEqual((await storedFiles(page)).filter((name) => /\.(com|vol)$/.test(name)),
                     ['reader.vol']);
    // Reloaded without the program, the storage holds the rename.
    await page.route('**/qpl1.*.js', (route) => route.abort());
    await page.reload();
    assert.deepEqual((await storedFiles(page)).filter((name) => /\.(com|vol)$/.test(name)),
                     ['reader.vol']);
    // With it, the start puts the reader back to work, as renread does on disk.
    await page.unroute('**/qpl1.*.js');
    await page.reload();
    await page.waitForFunction(() => window.qpl1Stats.frames > 0);
    await settle(page);
    assert.ok(await showsScreen(page, 'menu'));
    assert.deepEqual((await storedFiles(page)).filter((name) => /\.(com|vol)$/.test(name)),
                     ['browse.com']);
  });
});

test('a second tab does not lose the first tab\'s rename', async () => {
  await inContext(browser, {}, async (context) => {
    const first = await openIssue(context, site.url);
    await settle(first);
    const second = await context.newPage();
    await second.goto(site.url);
    await second.waitForFunction(() => document.getElementById('notice').textContent !== '');
    assert.match(await second.textContent('#notice'), /open in another tab/);
    assert.equal(await second.evaluate(() => window.qpl1Stats.frames), 0);
    // The first quits; the second's copy, had it loaded one, would put browse.com back.
    await press(first, 'KeyX', 'x');
    await settle(first);
    await press(first, 'Enter', 'Enter');
    await first.waitForSelector('#end:not([hidden])');
    await second.waitForTimeout(300);
    assert.deepEqual((await storedFiles(second)).filter((name) => /\.(com|vol)$/.test(name)),
                     ['reader.vol']);
    // Once the first tab is closed the second opens the issue where the first left it.
    await first.close();
    await second.waitForFunction(() => window.qpl1Stats.frames > 0);
    await settle(second);
    assert.equal(await second.textContent('#notice'), '');
    assert.ok(await showsScreen(second, 'menu'));
  });
});

test('without IndexedDB the issue runs and says nothing will be kept', async () => {
  await inContext(browser, {}, async (context) => {
    await context.addInitScript(() => {
      Object.defineProperty(window, 'indexedDB', { get: () => undefined });
    });
    const page = await openIssue(context, site.url);
    await settle(page);
    assert.match(await page.textContent('#notice'), /nothing will be kept/);
    assert.ok(await showsScreen(page, 'menu'));
  });
});

test('after the farewell a button opens the issue again', async () => {
  await inContext(browser, {}, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    await press(page, 'KeyX', 'x');
    await settle(page);
    await press(page, 'Enter', 'Enter');
    await page.waitForSelector('#end:not([hidden])');
    await page.click('#reopen');
    await page.waitForFunction(() => window.qpl1Stats.frames > 0);
    await settle(page);
    assert.ok(await showsScreen(page, 'menu'));
  });
});

// The picture is 4:3 and as large as the page allows; the canvas holds at least as many pixels as
// the display shows it with, at a whole multiple of the picture, so the browser's smooth scaling
// only ever shrinks even blocks (a canvas smaller than its box is blurred all over); the touch
// row of keys stays clear of it.
test('the picture is 4:3, as large as the page allows, crisp, and clear of the touch keys', async () => {
  const phone = { hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
  for (const options of [
    { viewport: { width: 1280, height: 800 } },
    { viewport: { width: 1000, height: 800 }, deviceScaleFactor: 2 },
    { ...phone, viewport: { width: 390, height: 844 } },
    { ...phone, viewport: { width: 844, height: 390 } },
  ]) {
    await inContext(browser, options, async (context) => {
      const page = await openIssue(context, site.url);
      const shown = await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const box = canvas.getBoundingClientRect();
        const area = document.getElementById('screen-area').getBoundingClientRect();
        const keys = document.getElementById('touch-keys');
        const keysBox = keys.getBoundingClientRect();
        return {
          box: { width: box.width, height: box.height, top: box.top, bottom: box.bottom },
          keys: keys.hidden ? null : { left: keysBox.left, top: keysBox.top },
          boxRight: box.right,
          area: { width: area.width, height: area.height },
          canvas: { width: canvas.width, height: canvas.height },
          ratio: window.devicePixelRatio,
        };
      });
      const where = JSON.stringify({ options, shown });
      assert.ok(Math.abs(shown.box.width * 3 - shown.box.height * 4) <= 4, `4:3: ${where}`);
      assert.ok(shown.area.width - shown.box.width < 2 || shown.area.height - shown.box.height < 2,
                `as large as the page allows: ${where}`);
      assert.equal(shown.canvas.width % 720, 0, where);
      assert.equal(shown.canvas.height % 400, 0, where);
      assert.ok(shown.canvas.width >= Math.floor(shown.box.width * shown.ratio) &&
                    shown.canvas.height >= Math.floor(shown.box.height * shown.ratio),
                `the canvas has a pixel for each of the display's: ${where}`);
      // Below it, or beside it on a phone on its side.
      assert.ok(!shown.keys || shown.box.bottom <= shown.keys.top ||
                    shown.boxRight <= shown.keys.left, `the keys do not cover it: ${where}`);
    });
  }
});

// What a screen reader finds in Chromium's accessibility tree below the canvas.
async function screenReaderText(context, page) {
  const cdp = await context.newCDPSession(page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  await cdp.detach();
  const byId = new Map(nodes.map((node) => [node.nodeId, node]));
  const canvas = nodes.find((node) => ['Canvas', 'application'].includes(node.role?.value));
  let text = '';
  const walk = (node) => {
    if (node.role?.value === 'StaticText') text += node.name?.value ?? '';
    for (const child of node.childIds ?? []) walk(byId.get(child));
  };
  if (canvas) walk(canvas);
  return text;
}

test('a reader finds a title, a language, a description, and the screen\'s words', async () => {
  await inContext(browser, {}, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    assert.match(await page.title(), /Quillmoor Playletter/);
    assert.equal(await page.getAttribute('html', 'lang'), 'en');
    assert.ok((await page.getAttribute('meta[name="description"]', 'content')).length > 0);
    const menu = await screenReaderText(context, page);
    assert.match(menu, /Quillmoor Playletter Main Menu\n/);
    assert.match(menu, /Exit Quillmoor Playletter\n/);
    assert.doesNotMatch(menu, /[\u2500-\u259f]/, 'no frame or shadow read out');
    await press(page, 'KeyH', 'h');
    await settle(page);
    const help = await screenReaderText(context, page);
    assert.notEqual(help, menu, 'the text follows the screen');
  });
});

test('on a touch screen the row of buttons gives the issue\'s keys', async () => {
  const phone = { hasTouch: true, isMobile: true, viewport: { width: 400, height: 700 } };
  await inContext(browser, phone, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    assert.ok(await page.isVisible('#touch-keys'));
    await page.tap('#touch-keys button[data-code="ArrowDown"]');
    await settle(page);
    assert.ok(await showsScreen(page, 'down'));
    assert.ok(!(await page.evaluate(() => document.activeElement.id === 'typing')),
              'a key button brings up no keyboard');
    await page.tap('#open-keyboard');
    assert.ok(await page.evaluate(() => document.activeElement.id === 'typing'));
  });
});

test('on a touch screen the row of keys goes with the program, leaving the button to reopen', async () => {
  const phone = { hasTouch: true, isMobile: true, viewport: { width: 390, height: 844 } };
  await inContext(browser, phone, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    await page.tap('#touch-keys button[data-code="KeyX"]');
    await settle(page);
    await page.tap('#touch-keys button[data-code="Enter"]');
    await page.waitForSelector('#end:not([hidden])');
    assert.ok(!(await page.isVisible('#touch-keys')), 'no keys left that do nothing');
    await page.tap('#reopen');
    await page.waitForFunction(() => window.qpl1Stats.frames > 0);
    assert.ok(await page.isVisible('#touch-keys'), 'back with the issue');
  });
});

test('an error report keeps its screen and is written below it and to the console', async () => {
  await inContext(browser, {}, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    // Both names of the reader's settings in the storage: the quit's rename cannot replace one.
    await page.route('**/qpl1.*.js', (route) => route.abort());
    await page.reload();
    await page.evaluate((name) => new Promise((resolve, reject) => {
      const open = indexedDB.open(name);
      open.onsuccess = () => {
        const store = open.result.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA');
        const read = store.get(name + '/browse.com');
        read.onsuccess = () => {
          store.put(read.result, name + '/reader.vol').onsuccess = () => resolve();
        };
        read.onerror = () => reject(read.error);
      };
      open.onerror = () => reject(open.error);
    }), await issueDatabase(page));
    await page.unroute('**/qpl1.*.js');
    const errors = [];
    page.on('console', (message) => {
      if (message.type() === 'error') errors.push(message.text());
    });
    await page.reload();
    await page.waitForFunction(() => window.qpl1Stats.frames > 0);
    await settle(page);
    await press(page, 'KeyX', 'x');
    await settle(page);
    await press(page, 'Enter', 'Enter');
    await settle(page);
    await press(page, 'Space', ' ');  // the report's key wait
    await page.waitForSelector('#end:not([hidden])');
    const report = await page.textContent('#report');
    assert.match(report, /File already exists/);
    assert.ok(errors.some((text) => text.includes('File already exists')), errors.join('\n'));
    assert.ok(!(await showsScreen(page, 'menu')), 'the report\'s screen stays');
  });
});

test('a save that fails leaves the last complete save whole', async () => {
  await inContext(browser, {}, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    // From now on the storage takes the quit's delete of browse.com and then fails (as a disk
    // filling up would): a save that let the failure pass would commit the delete.
    await page.evaluate(() => {
      const remove = IDBObjectStore.prototype.delete;
      IDBObjectStore.prototype.delete = function (key) {
        const request = remove.call(this, key);
        if (String(key).endsWith('/browse.com')) {
          throw new DOMException('the disk is full', 'QuotaExceededError');
        }
        return request;
      };
    });
    await press(page, 'KeyX', 'x');
    await settle(page);
    await press(page, 'Enter', 'Enter');
    await settle(page);
    // Neither half of the failed save was kept: not the deleted browse.com, not the new name.
    const stored = (await storedFiles(page)).filter((name) => /\.(com|vol)$/.test(name));
    assert.deepEqual(stored, ['browse.com']);
    assert.ok((await storedFiles(page)).includes('art1.dat'));
  });
});

test('without Web Locks a second tab says the issue is open elsewhere and opens after it', async () => {
  await inContext(browser, {}, async (context) => {
    await context.addInitScript(() => {
      Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined });
    });
    const first = await openIssue(context, site.url);
    await settle(first);
    const second = await context.newPage();
    await second.goto(site.url);
    await second.waitForFunction(() => document.getElementById('notice').textContent !== '');
    assert.match(await second.textContent('#notice'), /open in another tab/);
    await first.close();
    await second.waitForFunction(() => window.qpl1Stats.frames > 0);
  });
});

test('over the saver\'s picture the pointer is the program\'s: hidden, and a move ends it', async () => {
  await inContext(browser, {}, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    const cursor = () => page.evaluate(() => document.getElementById('screen').style.cursor);
    assert.equal(await cursor(), '');
    await press(page, 'KeyS', 's');
    await page.waitForFunction(() => window.qpl1Stats.pictureHeight !== 400);
    assert.equal(await cursor(), 'none');
    const box = await page.locator('#screen').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.move(box.x + box.width / 4, box.y + box.height / 4, { steps: 5 });
    await page.waitForFunction(() => window.qpl1Stats.pictureHeight === 400);
    await settle(page);
    assert.equal(await cursor(), '');
    assert.ok(await showsScreen(page, 'menu'));
  });
});

// Headless chromium has no real full screen and no keyboard lock, so both are stood in for from
// before the page's script runs; what is checked is what the page asks of them, and that the
// program never sees Alt+Enter while Esc stays its own.
function recordFullScreen() {
  window.qpl1FullScreen = { requests: 0, exits: 0, locked: [] };
  let element = null;
  Object.defineProperty(document, 'fullscreenElement', { get: () => element });
  Element.prototype.requestFullscreen = function () {
    window.qpl1FullScreen.requests++;
    element = this;
    document.dispatchEvent(new Event('fullscreenchange'));
    return Promise.resolve();
  };
  document.exitFullscreen = () => {
    window.qpl1FullScreen.exits++;
    element = null;
    document.dispatchEvent(new Event('fullscreenchange'));
    return Promise.resolve();
  };
  Object.defineProperty(navigator, 'keyboard', {
    value: {
      lock: (codes) => { window.qpl1FullScreen.locked.push(codes); return Promise.resolve(); },
      unlock: () => {},
    },
  });
}

test('Alt+Enter toggles full screen with Esc locked to the program, and the program never sees it', async () => {
  await inContext(browser, {}, async (context) => {
    await context.addInitScript(recordFullScreen);
    const page = await openIssue(context, site.url);
    await settle(page);
    await page.keyboard.press('Alt+Enter');
    await settle(page);
    let seen = await page.evaluate(() => window.qpl1FullScreen);
    assert.equal(seen.requests, 1, 'full screen asked for');
    assert.deepEqual(seen.locked, [['Escape']], 'Esc locked to the page');
    assert.ok(await showsScreen(page, 'menu'), 'Alt+Enter reached the program as no key');
    await page.keyboard.press('Alt+Enter');
    await settle(page);
    seen = await page.evaluate(() => window.qpl1FullScreen);
    assert.equal(seen.exits, 1, 'full screen left');
    await page.click('#full-screen');
    seen = await page.evaluate(() => window.qpl1FullScreen);
    assert.equal(seen.requests, 2, 'the button asks for it too');
    await press(page, 'ArrowDown', 'ArrowDown');
    await settle(page);
    assert.ok(await showsScreen(page, 'down'), 'the keys go on to the issue after the button');
  });
});
