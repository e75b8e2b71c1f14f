// The page heard by a screen reader and used from a keyboard: what the live region says, where
// Tab goes, what axe finds, and the picture at the browser's zoom.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';
import { inContext, openIssue, openSiteAndBrowser, press, settle } from './support.mjs';

const { site, browser } = await openSiteAndBrowser();

const news = (page) => page.textContent('#news');
const focused = (page) => page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);

test('the live region says the bar\'s article and place, the quit\'s question and its choice', async () => {
  await inContext(browser, {}, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    assert.equal(await page.getAttribute('#news', 'aria-live'), 'polite');
    assert.match(await news(page), /Main Menu\. Featured Game - Ironveil: Last Ember, 1 of 5$/);
    await press(page, 'ArrowDown', 'ArrowDown');
    await press(page, 'ArrowDown', 'ArrowDown');
    await settle(page);
    assert.equal(await news(page), 'Editorial - Electronic Magazines, 3 of 5');
    assert.match(await page.textContent('#screen-text'), /Editorial - Electronic Magazines \(selected\)\n/);
    await press(page, 'KeyX', 'x');
    await settle(page);
    assert.equal(await news(page), 'Quit. Are you sure you want to quit? <Y>');
    await press(page, 'ArrowRight', 'ArrowRight');
    await settle(page);
    assert.equal(await news(page), '<N>');
    await press(page, 'Escape', 'Escape');
    await press(page, 'KeyS', 's');
    await settle(page);
    assert.match(await news(page), /screen saver/);
  });
});

test('Tab leaves the screen for the page\'s buttons, and at the prompt after Esc', async () => {
  await inContext(browser, {}, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    assert.equal(await focused(page), 'screen', 'the screen has the focus from the start');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'full-screen');
    // Keys on the button are the button's, not the program's.
    await page.keyboard.press('ArrowDown');
    await settle(page);
    assert.match(await news(page), /1 of 5$/);
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(page), 'screen');
    // At the prompt Tab is the program's; Esc then Tab leaves.
    await press(page, 'KeyR', 'r');
    await settle(page);
    assert.equal(await focused(page), 'typing');
    assert.match(await news(page), /Esc then Tab leaves the screen/);
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'typing');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'full-screen');
  });
});

test('axe finds no violations and nothing of best practice, on the menu and at the prompt', async () => {
  const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
  await inContext(browser, {}, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    await page.addScriptTag({ path: axePath });
    for (const where of ['menu', 'prompt']) {
      if (where === 'prompt') {
        await press(page, 'KeyR', 'r');
        await settle(page);
      }
      const found = await page.evaluate(async () => {
        const results = await window.axe.run(document, { resultTypes: ['violations'] });
        return results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`);
      });
      assert.deepEqual(found, [], where);
    }
    assert.equal(await page.locator('h1').count(), 1);
    assert.equal(await page.getAttribute('#screen', 'role'), 'application');
    assert.match(await page.getAttribute('#screen', 'aria-label'), /arrows|Up and Down.*Enter.*h.*r.*s.*x/);
  });
});

// Browser zoom makes a CSS pixel more device pixels and the viewport fewer CSS pixels.
test('zoomed in, the picture is no smaller than at 100 %', async () => {
  await inContext(browser, { viewport: { width: 1280, height: 720 } }, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    const shown = () => page.evaluate(() => {
      const box = document.getElementById('screen').getBoundingClientRect();
      return { width: box.width * devicePixelRatio, height: box.height * devicePixelRatio };
    });
    const atStart = await shown();
    const cdp = await context.newCDPSession(page);
    for (const zoom of [1.5, 2, 3]) {
      await cdp.send('Emulation.setDeviceMetricsOverride', {
        width: Math.round(1280 / zoom), height: Math.round(720 / zoom), deviceScaleFactor: zoom,
        mobile: false,
      });
      await page.waitForTimeout(200);
      const zoomed = await shown();
      assert.ok(zoomed.height >= atStart.height - 2 * zoom,
                `at ${zoom * 100} %: ${JSON.stringify({ atStart, zoomed })}`);
    }
  });
});
