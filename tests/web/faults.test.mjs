// Faults found by trying to break the page: keys at the worst moment, tabs opened together,
// clicks that take the focus, the browser's own keys, storage cleared behind the page's back.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { inContext, openIssue, openSiteAndBrowser, press, settle, storedFiles } from './support.mjs';

const { site, browser } = await openSiteAndBrowser();

// Whether the page still answers within `ms`: a tab stuck in a loop never does.
async function answers(page, ms = 3000) {
  return Promise.race([
    page.evaluate(() => true),
    new Promise((resolve) => setTimeout(() => resolve(false), ms)),
  ]);
}

test('keys during the quit\'s save leave the farewell to come and the tab at rest', async () => {
  // Keys in the same task as the Enter, and keys while the save is under way.
  for (const laterMs of [0, 1, 5]) {
    await inContext(browser, {}, async (context) => {
      const page = await openIssue(context, site.url);
      await settle(page);
      await press(page, 'KeyX', 'x');
      await settle(page);
      await page.evaluate((later) => {
        const key = (code, key) => document.dispatchEvent(
          new KeyboardEvent('keydown', { code, key, bubbles: true, cancelable: true }));
        key('Enter', 'Enter');
        key('KeyA', 'a');
        setTimeout(() => { key('KeyB', 'b'); key('Enter', 'Enter'); }, later);
      }, laterMs);
      assert.ok(await answers(page), `the tab answers (keys ${laterMs} ms after Enter)`);
      await page.waitForSelector('#end:not([hidden])', { timeout: 3000 });
      // The farewell's hold rests: only the banner's blinks wake it.
      const before = await page.evaluate(() => ({ ...window.qpl1Stats }));
      await page.waitForTimeout(1000);
      const after = await page.evaluate(() => ({ ...window.qpl1Stats }));
      assert.ok(after.rests - before.rests <= 6, `rests in a second: ${after.rests - before.rests}`);
    });
  }
});

test('at the prompt a click on the picture or the page gives the focus back to the text input', async () => {
  await inContext(browser, {}, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    await press(page, 'KeyR', 'r');
    await settle(page);
    for (const where of ['#screen', 'footer span', 'body']) {
      await page.click(where, { position: { x: 5, y: 5 } });
      assert.equal(await page.evaluate(() => document.activeElement.id), 'typing', where);
    }
    // What a dead key or an input method composes reaches the prompt through it.
    await page.keyboard.insertText('\u00e9');
    await settle(page);
    assert.match(await page.textContent('#screen-text'), /C:\\QPL1>\u00e9\n/);
  });
});

test('without Web Locks only one tab keeps the issue, however close together they open', async () => {
  for (const apartMs of [0, 50, 100, 200]) {
    await inContext(browser, {}, async (context) => {
      await context.addInitScript(() => {
        Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined });
      });
      const tabs = [];
      const opened = [];
      for (let i = 0; i < 3; ++i) {
        const tab = await context.newPage();
        tabs.push(tab);
        opened.push(tab.goto(site.url));
        if (apartMs > 0) await new Promise((resolve) => setTimeout(resolve, apartMs));
      }
      await Promise.all(opened);
      await tabs[0].waitForTimeout(1500);
      const running = [];
      for (const tab of tabs) running.push(await tab.evaluate(() => window.qpl1Stats.frames > 0));
      assert.equal(running.filter(Boolean).length, 1, `tabs ${apartMs} ms apart: ${running}`);
      const waiting = tabs[running.indexOf(false)];
      assert.match(await waiting.textContent('#notice'), /open in another tab/);
    });
  }
});

test('after the browser cleared the page\'s storage the next save keeps the whole working copy', async () => {
  await inContext(browser, {}, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Storage.clearDataForOrigin', {
      origin: new URL(site.url).origin, storageTypes: 'indexeddb',
    });
    assert.deepEqual(await storedFiles(page), []);
    await press(page, 'KeyX', 'x');
    await settle(page);
    await press(page, 'Enter', 'Enter');
    await page.waitForSelector('#end:not([hidden])');
    assert.equal(await page.textContent('#report'), '', 'the farewell, not an error report');
    assert.equal(await page.textContent('#notice'), '');
    const stored = await storedFiles(page);
    assert.ok(stored.includes('reader.vol') && stored.includes('art1.dat'), `${stored}`);
  });
});
