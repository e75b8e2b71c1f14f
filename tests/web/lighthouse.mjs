// Lighthouse's scores of a page, for bench/run (here, where its node packages are): Lighthouse
// drives a chromium of its own through the debugging port.
import * as chromeLauncher from 'chrome-launcher';
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';

// {category: score 0-100} for `preset` mobile (Lighthouse's default) or desktop.
export async function lighthouseScores(url, preset) {
  const chrome = await chromeLauncher.launch({
    chromePath: process.env.QPL1_CHROMIUM || '/usr/bin/chromium',
    chromeFlags: ['--headless=new', '--no-sandbox'],
  });
  try {
    const { lhr } = await lighthouse(url, { port: chrome.port, logLevel: 'error' },
                                     preset === 'desktop' ? desktopConfig : undefined);
    return Object.fromEntries(Object.entries(lhr.categories)
        .map(([name, category]) => [name, Math.round(category.score * 100)]));
  } finally {
    await chrome.kill();
  }
}
