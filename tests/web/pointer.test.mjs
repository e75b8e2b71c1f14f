// The pointer over the page as the mouse driver knows it: followed at every moment, so that the
// saver starts from where it is, keeps on at a 1-pixel move and ends when it leaves its cell.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { inContext, openIssue, openSiteAndBrowser, press, settle } from './support.mjs';

const { site, browser } = await openSiteAndBrowser();

const pictureWidth = (page) => page.evaluate(() => window.qpl1Stats.pictureWidth);

test('the saver keeps on at a 1-pixel move and ends when the pointer leaves its cell', async () => {
  await inContext(browser, { viewport: { width: 1280, height: 720 } }, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    const box = await page.locator('#screen').boundingBox();
    // Over the menu, the middle of a cell low on the screen: the pointer's place is its height's
    // share of the picture's height.
    const at = { x: box.x + box.width * (20.5 / 80), y: box.y + box.height * (22.5 / 30) };
    await page.mouse.move(at.x, at.y, { steps: 3 });
    const share = await page.evaluate(() => window.qpl1Stats.pointer);
    assert.ok(Math.abs(share[0] - 20.5 / 80) < 0.01 && Math.abs(share[1] - 22.5 / 30) < 0.01,
              `the pointer's share of the picture: ${share}`);
    await press(page, 'KeyS', 's');
    await page.waitForFunction(() => window.qpl1Stats.pictureWidth === 640);
    await page.waitForTimeout(300);
    await page.mouse.move(at.x + 1, at.y);
    await page.mouse.move(at.x + 1, at.y + 1);
    await page.waitForTimeout(500);
    assert.equal(await pictureWidth(page), 640, 'a 1-pixel move keeps the saver');
    // A cell is an eightieth of the width and a thirtieth of the height.
    await page.mouse.move(at.x, at.y + box.height / 30);
    await page.waitForFunction(() => window.qpl1Stats.pictureWidth === 720, null, { timeout: 3000 });
    await settle(page);
  });
});
