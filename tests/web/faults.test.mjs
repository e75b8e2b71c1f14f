// Faults found by trying to break the page: keys at the worst moment, tabs opened together,
// clicks that take the focus, the browser's own keys, storage cleared behind the page's back.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { inContext, launchChromium, openIssue, press, serveSite, settle } from './support.mjs';

let site;
let browser;
before(async () => {
  site = await serveSite();
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  await site?.close();
});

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
