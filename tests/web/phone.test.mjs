// The page on a phone and at the DOS prompt: the keyboard kept up by taps, the row of keys, the
// picture on a phone on its side, a paste, and the line's editing across a wrapped row.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { inContext, openIssue, openSiteAndBrowser, press, settle } from './support.mjs';

const { site, browser } = await openSiteAndBrowser();

const kPortrait = { hasTouch: true, isMobile: true, viewport: { width: 390, height: 844 } };
const kLandscape = { hasTouch: true, isMobile: true, deviceScaleFactor: 3, viewport: { width: 844, height: 390 } };
const focused = (page) => page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);
const screenLines = async (page) => (await page.textContent('#screen-text')).split('\n');

async function openPrompt(page) {
  await page.tap('#touch-keys button[data-code="KeyR"]');
  await settle(page);
  assert.equal(await focused(page), 'typing', 'the prompt gives the text input the focus');
}

test('at the prompt a tap on the screen, the page or a key of the row keeps the keyboard up', async () => {
  await inContext(browser, kPortrait, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    await openPrompt(page);
    await page.tap('#screen');
    assert.equal(await focused(page), 'typing', 'a tap on the screen');
    await page.tap('footer span');
    assert.equal(await focused(page), 'typing', 'a tap on the page round it');
    // The row's keys type at the prompt with the keyboard open, and leave it open.
    await page.keyboard.insertText('dix');
    await page.tap('#touch-keys button[data-code="Backspace"]');
    assert.equal(await focused(page), 'typing', 'a tap on a key of the row');
    await page.keyboard.insertText('r');
    await settle(page);
    assert.ok((await screenLines(page)).includes('C:\\QPL1>dir'), await page.textContent('#screen-text'));
  });
});

test('the row has Backspace and Tab where the prompt shows, and stands beside the picture on a phone on its side', async () => {
  await inContext(browser, kLandscape, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    const atPrompt = () => page.evaluate(() => ['Backspace', 'Tab'].map((code) => {
      const button = document.querySelector(`#touch-keys button[data-code="${code}"]`);
      return button.getBoundingClientRect().width > 0;
    }));
    assert.deepEqual(await atPrompt(), [false, false], 'not at the menu');
    const shown = await page.evaluate(() => {
      const box = document.getElementById('screen').getBoundingClientRect();
      const keys = document.getElementById('touch-keys').getBoundingClientRect();
      return { height: box.height, right: box.right, keysLeft: keys.left, keysWidth: keys.width };
    });
    assert.ok(shown.height >= 0.8 * 390, `the picture takes 80 % of the height: ${JSON.stringify(shown)}`);
    assert.ok(shown.keysLeft >= shown.right && shown.keysWidth > 0, `the keys beside it: ${JSON.stringify(shown)}`);
    await openPrompt(page);
    assert.deepEqual(await atPrompt(), [true, true], 'at the prompt');
  });
});

test('a paste at the prompt types its text to the line\'s 124 characters, without control characters', async () => {
  await inContext(browser, {}, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    await press(page, 'KeyR', 'r');
    await settle(page);
    const paste = (text) => page.evaluate((pasted) => {
      const data = new DataTransfer();
      data.setData('text/plain', pasted);
      document.activeElement.dispatchEvent(
        new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    }, text);
    await paste('ve\u0007r\r\n\u001b[2J');
    await settle(page);
    assert.ok((await screenLines(page)).includes('C:\\QPL1>ver[2J'), await page.textContent('#screen-text'));
    await press(page, 'Escape', 'Escape');
    await paste('x'.repeat(200));
    await settle(page);
    const typed = (await page.textContent('#screen-text')).match(/x/g).length;
    assert.equal(typed, 124);
  });
});

test('Backspace across a wrapped row takes back the row above\'s last column', async () => {
  await inContext(browser, {}, async (context) => {
    const page = await openIssue(context, site.url);
    await settle(page);
    await press(page, 'KeyR', 'r');
    await settle(page);
    // The prompt's 8 columns and 72 characters fill the row; the 73rd wraps.
    const typed = 'a'.repeat(70) + 'YZ' + 'W';
    await page.keyboard.type(typed);
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await settle(page);
    const lines = await screenLines(page);
    const row = lines.findIndex((line) => line.startsWith('C:\\QPL1>aaa'));
    assert.equal(lines[row], 'C:\\QPL1>' + 'a'.repeat(70) + 'Y');
    assert.equal(lines[row + 1], '');
    await page.keyboard.type('!');
    await settle(page);
    assert.equal((await screenLines(page))[row], 'C:\\QPL1>' + 'a'.repeat(70) + 'Y!', 'typed where it was erased');
  });
});
