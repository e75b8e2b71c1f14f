// The site's assembly (scripts/assemble-site) on a small page of its own, and scripts/serve-web's
// answers for the built site: no browser needed.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import zlib from 'node:zlib';

const source = path.resolve(process.env.QPL1_SOURCE_DIR || '../..');
const run = promisify(execFile);
const temporary = () =>
  fs.mkdtempSync(path.join(process.env.QPL1_TEST_TMP || os.tmpdir(), 'site-'));

function writePage(directory, files) {
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(directory, name)), { recursive: true });
    fs.writeFileSync(path.join(directory, name), text);
  }
}

const kPage = {
  'index.html': '<link rel="stylesheet" href="page.css"><script type="module" src="page.js"></script>',
  'page.css': 'body { color: #aaa; }',
  'page.js': "import { go } from './start.js';\ngo();\n",
  'start.js': "export const size = /* size of qpl1.wasm */0;\nexport function go() { return import('./qpl1.js'); }\n",
  'qpl1.js': "export default new URL('qpl1.wasm', import.meta.url);\n",
  'qpl1.wasm': '\0asm\x01\0\0\0',
  'sw.js': "const kBuild = 'unassembled';\nconst kFiles = [/* the site's files */];\n",
  'icon-192.png': 'png',
  'issue/art1.dat': 'an article',
};

test('the site names each file by its digest, the names inside follow, and each has its copies', async () => {
  const dir = temporary();
  try {
    writePage(path.join(dir, 'page'), kPage);
    await run(path.join(source, 'scripts/assemble-site'), [path.join(dir, 'page'), path.join(dir, 'site')]);
    const site = path.join(dir, 'site');
    const names = fs.readdirSync(site);
    const find = (pattern) => names.find((name) => pattern.test(name));
    const read = (name) => fs.readFileSync(path.join(site, name), 'utf8');
    const wasm = find(/^qpl1\.[0-9a-f]{12}\.wasm$/);
    const program = find(/^qpl1\.[0-9a-f]{12}\.js$/);
    const start = find(/^start\.[0-9a-f]{12}\.js$/);
    const page = find(/^page\.[0-9a-f]{12}\.js$/);
    const style = find(/^page\.[0-9a-f]{12}\.css$/);
    for (const name of [wasm, program, start, page, style]) assert.ok(name, names.join(' '));
    assert.match(read(program), new RegExp(`'${wasm.replace(/\./g, '\\.')}'`));
    assert.ok(read(start).includes(`'./${program}'`));
    assert.ok(read(start).includes('const size = 8;'), 'the wasm\'s size written in');
    assert.ok(read(page).includes(`'./${start}'`));
    assert.ok(read('index.html').includes(`src="${page}"`) && read('index.html').includes(`href="${style}"`));
    assert.ok(names.includes('icon-192.png') && !names.includes('page.js'));
    // The worker lists every file once, copies and itself left out.
    const listed = read('sw.js').match(/const kFiles = \[(.*)\];/)[1];
    for (const name of ['./', './index.html', `./${wasm}`, './issue/art1.dat']) {
      assert.ok(listed.includes(`'${name}'`), `${name} in ${listed}`);
    }
    assert.doesNotMatch(listed, /\.br'|\.gz'|sw\.js/);
    assert.doesNotMatch(read('sw.js'), /unassembled/);
    // The compressed copies hold the file.
    const bytes = fs.readFileSync(path.join(site, program));
    assert.deepEqual(zlib.brotliDecompressSync(fs.readFileSync(path.join(site, program + '.br'))), bytes);
    assert.deepEqual(zlib.gunzipSync(fs.readFileSync(path.join(site, program + '.gz'))), bytes);
    assert.ok(fs.existsSync(path.join(site, 'issue/art1.dat.br')));
    // A change to the wasm renames it and every file that leads to it, and nothing else.
    fs.writeFileSync(path.join(dir, 'page/qpl1.wasm'), '\0asm\x01\0\0\0\0');
    await run(path.join(source, 'scripts/assemble-site'), [path.join(dir, 'page'), path.join(dir, 'site')]);
    const again = fs.readdirSync(site);
    for (const name of [wasm, program, start, page]) assert.ok(!again.includes(name), name);
    assert.ok(again.includes(style));
    // Another issue beside the same page is another build: its worker takes the new files.
    const build = () => read('sw.js').match(/const kBuild = '([0-9a-f]+)'/)[1];
    const before = build();
    fs.writeFileSync(path.join(dir, 'page/issue/art1.dat'), 'another article');
    await run(path.join(source, 'scripts/assemble-site'), [path.join(dir, 'page'), path.join(dir, 'site')]);
    assert.notEqual(build(), before);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the site is not written over a folder that holds other files', async () => {
  const dir = temporary();
  try {
    writePage(path.join(dir, 'page'), kPage);
    writePage(path.join(dir, 'site'), { 'notes.txt': 'mine' });
    await assert.rejects(run(path.join(source, 'scripts/assemble-site'),
                             [path.join(dir, 'page'), path.join(dir, 'site')]),
                         /holds files that are not a site/);
    assert.deepEqual(fs.readdirSync(path.join(dir, 'site')), ['notes.txt']);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

test('serve-web sends the brotli copy with its encoding, digests immutable, the page and the worker no-cache', async () => {
  const site = path.resolve(process.env.QPL1_WEB_SITE);
  const port = await freePort();
  const server = spawn(path.join(source, 'scripts/serve-web'), [site], {
    env: { ...process.env, QPL1_WEB_PORT: String(port) }, stdio: ['ignore', 'pipe', 'inherit'],
  });
  try {
    await new Promise((resolve) => server.stdout.once('data', resolve));
    const wasm = fs.readdirSync(site).find((name) => /^qpl1\.[0-9a-f]{12}\.wasm$/.test(name));
    const ask = async (name, encoding) => {
      for (let tries = 0; ; ++tries) {
        try {
          // node's fetch would decode the body: the headers and the bytes as sent, by http.
          return await new Promise((resolve, reject) => {
            const request = http.get({ port, path: '/' + name, headers: { 'accept-encoding': encoding } },
                (response) => {
                  const chunks = [];
                  response.on('data', (chunk) => chunks.push(chunk));
                  response.on('end', () => resolve({ headers: response.headers, body: Buffer.concat(chunks) }));
                });
            request.on('error', reject);
          });
        } catch (error) {
          if (tries > 50) throw error;
          await new Promise((resolve) => setTimeout(resolve, 100));
        }
      }
    };
    const compressed = await ask(wasm, 'gzip, deflate, br');
    assert.equal(compressed.headers['content-encoding'], 'br');
    assert.equal(compressed.headers['content-type'], 'application/wasm');
    assert.equal(compressed.headers['cache-control'], 'public, max-age=31536000, immutable');
    assert.deepEqual(zlib.brotliDecompressSync(compressed.body), fs.readFileSync(path.join(site, wasm)));
    const gzipped = await ask(wasm, 'gzip');
    assert.equal(gzipped.headers['content-encoding'], 'gzip');
    const plain = await ask(wasm, 'identity');
    assert.equal(plain.headers['content-encoding'], undefined);
    assert.deepEqual(plain.body, fs.readFileSync(path.join(site, wasm)));
    for (const name of ['', 'index.html', 'sw.js']) {
      assert.equal((await ask(name, 'br')).headers['cache-control'], 'no-cache', name);
    }
  } finally {
    server.kill();
  }
});
