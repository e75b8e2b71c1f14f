// The page's canvas against the native renderer's frames of the same screens, reached by the
// same keys (qpl1_reference_frames), at two sizes of the page.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  canvasFrame, inContext, openIssue, openSiteAndBrowser, press, readReferenceFrame,
  referenceScreens, settle,
} from './support.mjs';

const { site, browser } = await openSiteAndBrowser();

const { palette, screens } = referenceScreens();

// Differences a blinking cursor may make: all within the underline of one cell.
function differences(actual, expected) {
  const out = [];
  for (let i = 0; i < expected.pixels.length; ++i) {
    if (actual.pixels[i] !== expected.pixels[i]) {
      out.push({ x: i % expected.width, y: Math.floor(i / expected.width) });
    }
  }
  return out;
}

function withinOneCell(points) {
  if (points.length === 0) return true;
  const columns = new Set(points.map((p) => Math.floor(p.x / 9)));
  const rows = new Set(points.map((p) => Math.floor(p.y / 16)));
  return columns.size === 1 && rows.size === 1;
}

for (const viewport of [{ width: 1000, height: 800 }, { width: 1600, height: 1250 }]) {
  for (const screen of screens) {
    test(`${screen.name} at ${viewport.width} x ${viewport.height} is the native frame`, async () => {
      await inContext(browser, { viewport }, async (context) => {
        const page = await openIssue(context, site.url);
        await settle(page);
        for (const [code, key] of screen.keys) {
          if (code === '') {
            await page.waitForTimeout(400);  // the saver's passes
            continue;
          }
          await press(page, code, key);
          await settle(page);
        }
        const expected = readReferenceFrame(screen.name);
        let actual = await canvasFrame(page, palette);
        let wrong = differences(actual, expected);
        // What blinks is sampled until it shows in the reference's phase.
        for (let i = 0; i < 12 && wrong.length > 0 && (screen.cursorBlinks || screen.textBlinks);
             ++i) {
          await page.waitForTimeout(60);
          actual = await canvasFrame(page, palette);
          wrong = differences(actual, expected);
        }
        assert.equal(actual.width, expected.width);
        assert.equal(actual.height, expected.height);
        if (screen.cursorBlinks) {
          assert.ok(withinOneCell(wrong), `${wrong.length} pixels differ outside the cursor's cell`);
        } else {
          assert.equal(wrong.length, 0, `${wrong.length} pixels differ, first at ` +
                                         JSON.stringify(wrong[0]));
        }
        // The canvas holds a whole multiple of the picture; the browser scales only the rest.
        assert.ok(Number.isInteger(actual.scaleX) && Number.isInteger(actual.scaleY));
      });
    });
  }
}
