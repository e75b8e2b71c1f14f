// The web page's figures for bench/run, measured in Debian's chromium headless (one "name value"
// line each): node bench/web_measure.mjs SITE WHAT [ARGS], WHAT one of
//   startup            first frame of the menu, in ms from navigation
//   keys COUNT         from a key's event to its lines put on the canvas, in ms, each key
//   idle SECONDS       the idle menu's callbacks (timers, animation frames, rests ended), frames
//                      and the page's renderer process's CPU share
//   saver SECONDS      the saver's frames a second and the whole browser's CPU share, beside a
//                      bare page that puts a 640 x 480 picture 30 times a second, shown at its
//                      own size and at the size the saver's picture was shown
//   slow-startup       first frame on a simulated slow mobile link (1.6 Mbit/s, 150 ms round
//                      trip), the files sent with brotli
//   size               the bytes of every file the page loads, as their brotli and gzip copies
//   lighthouse PRESET  Lighthouse's four scores (PRESET mobile or desktop)
//   axe                axe's findings on the menu: violations of WCAG's rules, and of its best
//                      practices (rules, not elements)
import fs from 'node:fs';
import path from 'node:path';
import { launchChromium, openIssue, serveSite, settle } from '../tests/web/support.mjs';

const [site, what, arg] = process.argv.slice(2);
const print = (name, value) => console.log(`${name} ${Number(value).toFixed(3)}`);
const ticks = 100;  // USER_HZ

// Processor seconds of each process below this one (the browser and its children), or only of
// the renderers when `renderersOnly`, by process id.
function browserCpuTimes(renderersOnly = false) {
  const rootPid = process.pid;
  const parents = new Map();
  const times = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(entry), Number(fields[1]));
    if (renderersOnly) {
      let command = '';
      try {
        command = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8');
      } catch {
        continue;
      }
      if (!command.includes('--type=renderer')) continue;
    }
    times.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / ticks);
  }
  const below = new Map();
  for (const [pid, time] of times) {
    for (let p = parents.get(pid) ?? 0; p > 1; p = parents.get(p) ?? 0) {
      if (p === rootPid) {
        below.set(pid, time);
        break;
      }
    }
  }
  return below;
}

// The processor seconds those processes used since `before` (browserCpuTimes): a process that
// ended meanwhile (a page's renderer closed) takes none of its time away, one that started
// counts whole.
function browserCpuSince(before, renderersOnly = false) {
  let used = 0;
  for (const [pid, time] of browserCpuTimes(renderersOnly)) used += time - (before.get(pid) ?? 0);
  return used;
}

const server = await serveSite(site);
if (what === 'lighthouse') {
  await measureLighthouse(arg || 'mobile');
  await server.close();
  process.exit(0);
}
const browser = await launchChromium();
try {
  // A first visit's page, without its service worker's copying of the files for later visits.
  const context = await browser.newContext({ viewport: { width: 1000, height: 800 },
                                             serviceWorkers: 'block' });
  if (what === 'startup') {
    const page = await openIssue(context, server.url);
    print('web_first_frame_ms', await page.evaluate(() => window.qpl1Stats.firstFrame));
  } else if (what === 'keys') {
    const page = await openIssue(context, server.url);
    await settle(page);
    await page.evaluate(() => {
      window.addEventListener('keydown', (event) => { window.qpl1KeyTime = event.timeStamp; },
                              true);
    });
    for (let i = 0; i < Number(arg || 50); ++i) {
      const before = await page.evaluate(() => window.qpl1Stats.frames);
      await page.keyboard.press(i % 2 === 0 ? 'ArrowDown' : 'ArrowUp');
      await page.waitForFunction((n) => window.qpl1Stats.frames > n, before);
      print('web_key_to_canvas_ms',
            await page.evaluate(() => window.qpl1Stats.lastFrame - window.qpl1KeyTime));
      await page.waitForTimeout(20);
    }
  } else if (what === 'idle') {
    await context.addInitScript(() => {
      window.qpl1Callbacks = 0;
      for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame']) {
        const original = window[name];
        window[name] = (...args) => { window.qpl1Callbacks++; return original(...args); };
      }
    });
    const page = await openIssue(context, server.url);
    await settle(page);
    const state = () => page.evaluate(() => [window.qpl1Callbacks, window.qpl1Stats.frames,
                                             window.qpl1Stats.rests]);
    const [callbacks, frames, rests] = await state();
    const busyBefore = browserCpuTimes(true);
    const seconds = Number(arg || 10);
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    const busy = browserCpuSince(busyBefore, true);
    const [callbacksAfter, framesAfter, restsAfter] = await state();
    print('web_idle_callbacks', callbacksAfter - callbacks + (restsAfter - rests));
    print('web_idle_frames', framesAfter - frames);
    print('web_idle_renderer_cpu_percent', busy / seconds * 100);
  } else if (what === 'saver') {
    const seconds = Number(arg || 5);
    const page = await openIssue(context, server.url);
    await settle(page);
    await page.keyboard.press('s');
    await page.waitForTimeout(500);
    const height = await page.evaluate(() => window.qpl1Stats.pictureHeight);
    const effect = height === 350 ? 'circles' : 'bubbles';
    const frames = await page.evaluate(() => window.qpl1Stats.frames);
    const cpu = browserCpuTimes();
    await page.waitForTimeout(seconds * 1000);
    const cpuUsed = browserCpuSince(cpu);
    const framesShown = (await page.evaluate(() => window.qpl1Stats.frames)) - frames;
    print(`web_saver_${effect}_fps`, framesShown / seconds);
    print(`web_saver_${effect}_cpu_percent`, cpuUsed / seconds * 100);
    const shown = await page.evaluate(() => {
      const box = document.getElementById('screen').getBoundingClientRect();
      return { width: box.width, height: box.height };
    });
    await page.close();
    // The bare page as it stands, and shown in the box the issue's picture had: a bigger picture
    // on the screen costs the compositor more whatever draws it.
    const bareUsed = await bareCpu(context, seconds, null);
    print('web_bare_page_cpu_percent', bareUsed / seconds * 100);
    if (bareUsed > 0) print(`web_saver_${effect}_cpu_ratio`, cpuUsed / bareUsed);
    const sameSizeUsed = await bareCpu(context, seconds, shown);
    print('web_bare_page_same_size_cpu_percent', sameSizeUsed / seconds * 100);
    if (sameSizeUsed > 0) print(`web_saver_${effect}_cpu_ratio_same_size`, cpuUsed / sameSizeUsed);
  } else if (what === 'slow-startup') {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8,
    });
    await page.goto(server.url);
    await page.waitForFunction(() => window.qpl1Stats && window.qpl1Stats.frames > 0,
                               null, { timeout: 60000 });
    print('web_slow_first_frame_ms', await page.evaluate(() => window.qpl1Stats.firstFrame));
  } else if (what === 'size') {
    const first = server.requests.length;
    const page = await openIssue(context, server.url);
    await settle(page);
    const size = (name, suffix) => {
      const file = path.join(site, name === '/' ? 'index.html' : name);
      return fs.existsSync(file + suffix) ? fs.statSync(file + suffix).size : fs.statSync(file).size;
    };
    const loaded = [...new Set(server.requests.slice(first))];
    const sum = (suffix) => loaded.reduce((total, name) => total + size(name, suffix), 0) / 1024;
    print('web_brotli_kib', sum('.br'));
    print('web_gzip_kib', sum('.gz'));
  } else if (what === 'axe') {
    const page = await openIssue(context, server.url);
    await settle(page);
    await page.addScriptTag({
      path: new URL('../tests/web/node_modules/axe-core/axe.min.js', import.meta.url).pathname,
    });
    const violations = await page.evaluate(async () =>
      (await window.axe.run(document, { resultTypes: ['violations'] })).violations
          .map((rule) => rule.tags));
    const practices = violations.filter((tags) => tags.includes('best-practice')).length;
    print('web_axe_violations', violations.length - practices);
    print('web_axe_best_practice', practices);
  } else {
    throw new Error(`unknown measurement ${what}`);
  }
} finally {
  await browser.close();
  await server.close();
}

// The processor seconds the browser used over `seconds` on a bare page that puts a 640 x 480
// picture 30 times a second, its canvas shown at its own size or at `shown` (CSS pixels).
async function bareCpu(context, seconds, shown) {
  const bare = await context.newPage();
  const style = shown ? `width: ${shown.width}px; height: ${shown.height}px` : '';
  await bare.setContent(`<body style="margin: 0; background: #000">
                         <canvas width="640" height="480" style="${style}"></canvas></body>`);
  await bare.evaluate(() => {
    const context = document.querySelector('canvas').getContext('2d', { alpha: false });
    const pictures = [0, 1].map((n) => {
      const image = context.createImageData(640, 480);
      for (let i = 0; i < image.data.length; i += 4) {
        image.data[i] = (i * 7 + n * 85) & 0xFF;
        image.data[i + 3] = 255;
      }
      return image;
    });
    let n = 0;
    setInterval(() => context.putImageData(pictures[n++ & 1], 0, 0), 1000 / 30);
  });
  await bare.waitForTimeout(500);
  const before = browserCpuTimes();
  await bare.waitForTimeout(seconds * 1000);
  const used = browserCpuSince(before);
  await bare.close();
  return used;
}

async function measureLighthouse(preset) {
  const { lighthouseScores } = await import('../tests/web/lighthouse.mjs');
  for (const [name, score] of Object.entries(await lighthouseScores(server.url, preset))) {
    print(`web_lighthouse_${preset}_${name.replace(/-/g, '_')}`, score);
  }
}
