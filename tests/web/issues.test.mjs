// Any issue on the page: sites written by scripts/publish from the built page, a link straight to
// an article, two issues on one origin, and the working copy the former page kept.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  inContext, launchChromium, openIssue, press, serveSite, settle, storedFiles,
} from './support.mjs';

const source = path.resolve(process.env.QPL1_SOURCE_DIR || '../..');
const publishScript = path.join(source, 'scripts/publish');
const builtPage = process.env.QPL1_WEB_PAGE || path.join(process.env.QPL1_WEB_SITE, '../page');
const tmp = fs.mkdtempSync(path.join(process.env.QPL1_TEST_TMP || '/tmp', 'web-issues-'));

let browser;
let server;
before(async () => {
  browser = await launchChromium();
  server = await serveSite(tmp);
});
after(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(tmp, { recursive: true, force: true });
});

function publish(issue, out) {
  return spawnSync(publishScript, ['--page', builtPage, issue, out], { encoding: 'utf8' });
}

// The demo issue with one article's text changed, published as a site under the server's root.
function publishChanged(name, article, text) {
  const issue = path.join(tmp, 'issue-' + name);
  fs.cpSync(path.join(source, 'issue1'), issue, { recursive: true });
  fs.writeFileSync(path.join(issue, article), text);
  const result = publish(issue, path.join(tmp, name));
  assert.equal(result.status, 0, result.stderr);
  return server.url + name + '/';
}

const screenText = (page) => page.textContent('#screen-text');

test('a published issue shows its own article, straight from ?read=3, and Esc comes back', async () => {
  const url = publishChanged('changed', 'art3.dat', 'A CHANGED EDITORIAL\n\nWritten for this test.\n');
  await inContext(browser, {}, async (context) => {
    const page = await openIssue(context, url + '?read=3');
    await settle(page);
    assert.match(await screenText(page), /A CHANGED EDITORIAL/);
    await press(page, 'Escape', 'Escape');
    await settle(page);
    assert.match(await screenText(page), /Quillmoor Playletter Main Menu/);
    // ?help opens the help page as 'h' does.
    await page.goto(url + '?help');
    await page.waitForFunction(() => window.qpl1Stats.frames > 0);
    await settle(page);
    const help = fs.readFileSync(path.join(source, 'issue1/manual.doc'), 'latin1').split('\n')[0];
    assert.ok((await screenText(page)).includes(help.trim()), 'the help page');
  });
});

test('publish refuses an issue without its articles or help page, and a directory not its own', () => {
  const issue = path.join(tmp, 'incomplete');
  fs.cpSync(path.join(source, 'issue1'), issue, { recursive: true });
  fs.rmSync(path.join(issue, 'art2.dat'));
  fs.rmSync(path.join(issue, 'manual.doc'));
  const out = path.join(tmp, 'incomplete-site');
  const refused = publish(issue, out);
  assert.notEqual(refused.status, 0);
  assert.match(refused.stderr, /lacks art2\.dat manual\.doc/);
  assert.ok(!fs.existsSync(out), 'nothing written');

  const foreign = path.join(tmp, 'foreign');
  fs.mkdirSync(foreign);
  fs.writeFileSync(path.join(foreign, 'notes.txt'), 'mine\n');
  const kept = publish(path.join(source, 'issue1'), foreign);
  assert.notEqual(kept.status, 0);
  assert.match(kept.stderr, /notes\.txt/);
  assert.deepEqual(fs.readdirSync(foreign), ['notes.txt']);

  // An earlier publication is replaced whole: a file the new issue lacks goes.
  const site = path.join(tmp, 'again');
  const extra = path.join(tmp, 'issue-extra');
  fs.cpSync(path.join(source, 'issue1'), extra, { recursive: true });
  fs.writeFileSync(path.join(extra, 'extra.txt'), 'extra\n');
  assert.equal(publish(extra, site).status, 0);
  assert.ok(fs.existsSync(path.join(site, 'issue/extra.txt')));
  const again = publish(path.join(source, 'issue1'), site);
  assert.equal(again.status, 0, again.stderr);
  assert.ok(!fs.existsSync(path.join(site, 'issue/extra.txt')));
  // A file put into an earlier site by hand is not the site's to replace.
  fs.writeFileSync(path.join(site, 'mine.txt'), 'mine\n');
  const added = publish(path.join(source, 'issue1'), site);
  assert.notEqual(added.status, 0);
  assert.match(added.stderr, /mine\.txt/);
  assert.ok(fs.existsSync(path.join(site, 'mine.txt')));
});

test('two issues on one origin keep their own working copies', async () => {
  const first = publishChanged('first', 'art1.dat', 'FIRST ISSUE\n');
  const second = publishChanged('second', 'art1.dat', 'SECOND ISSUE\n');
  await inContext(browser, {}, async (context) => {
    const one = await openIssue(context, first);
    await settle(one);
    await press(one, 'KeyX', 'x');
    await settle(one);
    await press(one, 'Enter', 'Enter');
    await one.waitForSelector('#end:not([hidden])');
    await one.close();

    const two = await openIssue(context, second + '?read=1');
    await settle(two);
    assert.match(await screenText(two), /SECOND ISSUE/);
    // Its own reader's settings, at work; the first's quit stays the first's.
    assert.deepEqual((await storedFiles(two)).filter((name) => /\.(com|vol)$/.test(name)),
                     ['browse.com']);
    await two.goto(first);
    await two.waitForFunction(() => window.qpl1Stats.frames > 0);
    await settle(two);
    await press(two, 'Enter', 'Enter');
    await settle(two);
    assert.match(await screenText(two), /FIRST ISSUE/);
  });
});

// What the former page kept: IDBFS's database /qpl1/issue1 of the demo issue, with the reader's
// settings as it left them.
function keepFormerCopy({ files, settings }) {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open('/qpl1/issue1', 21);
    open.onupgradeneeded = () => {
      open.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
    };
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const transaction = open.result.transaction('FILE_DATA', 'readwrite');
      const store = transaction.objectStore('FILE_DATA');
      const put = (name, contents) => store.put(
        { timestamp: new Date(), mode: 0o100644, contents }, '/qpl1/issue1/' + name);
      for (const [name, bytes] of Object.entries(files)) put(name, Uint8Array.from(bytes));
      put('reader.vol', new TextEncoder().encode(settings));
      transaction.oncomplete = () => {
        open.result.close();
        resolve();
      };
      transaction.onerror = () => reject(transaction.error);
    };
  });
}

function readStored(page, database, name) {
  return page.evaluate(([database, name]) => new Promise((resolve, reject) => {
    const open = indexedDB.open(database);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const read = open.result.transaction('FILE_DATA').objectStore('FILE_DATA')
        .get(database + '/' + name);
      read.onsuccess = () => resolve(read.result ? new TextDecoder().decode(read.result.contents) : null);
      read.onerror = () => reject(read.error);
    };
  }), [database, name]);
}

test('the former page\'s working copy is taken over by its issue and left in place', async () => {
  const demo = server.url + 'demo/';
  assert.equal(publish(path.join(source, 'issue1'), path.join(tmp, 'demo')).status, 0);
  const other = publishChanged('other', 'art2.dat', 'ANOTHER ISSUE\n');
  const articles = {};
  for (const name of ['art1.dat', 'art2.dat', 'art3.dat', 'art4.dat', 'art5.dat', 'manual.doc']) {
    articles[name] = Array.from(fs.readFileSync(path.join(source, 'issue1', name)));
  }
  const settings = fs.readFileSync(path.join(source, 'issue1/reader.vol'), 'utf8') + '\n; the reader\'s own\n';
  await inContext(browser, {}, async (context) => {
    const page = await context.newPage();
    await page.goto(server.url + 'demo/issue/index.json');
    await page.evaluate(keepFormerCopy, { files: articles, settings });

    // Another issue does not take it.
    await page.goto(other);
    await page.waitForFunction(() => window.qpl1Stats && window.qpl1Stats.frames > 0);
    await settle(page);
    const otherKey = JSON.parse(fs.readFileSync(path.join(tmp, 'other/issue/index.json'))).key;
    assert.notEqual(await readStored(page, '/qpl1/' + otherKey, 'browse.com'), settings);

    await page.goto(demo);
    await page.waitForFunction(() => window.qpl1Stats && window.qpl1Stats.frames > 0);
    await settle(page);
    const key = JSON.parse(fs.readFileSync(path.join(tmp, 'demo/issue/index.json'))).key;
    // renread brought the reader's own settings to work in the issue's working copy.
    assert.equal(await readStored(page, '/qpl1/' + key, 'browse.com'), settings);
    assert.equal(await readStored(page, '/qpl1/issue1', 'reader.vol'), settings, 'left in place');
  });
});
