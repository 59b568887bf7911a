// The page's server: only the build's own files, with the types a browser needs, on loopback;
// a file it cannot read costs that request alone.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, unlinkSync, writeFileSync } from 'node:fs';
import * as fsPromises from 'node:fs/promises';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Readable } from 'node:stream';
import { after, before, test } from 'node:test';
import { serve } from '../../web/serve.mjs';

const dir = mkdtempSync(join(tmpdir(), 'voltaro-serve-'));
mkdirSync(join(dir, 'build'));
writeFileSync(join(dir, 'build/voltaro.html'), '<!doctype html>');
writeFileSync(join(dir, 'build/voltaro.wasm'), Buffer.from([0, 97, 115, 109]));
writeFileSync(join(dir, 'build/notes.txt'), 'not served');
writeFileSync(join(dir, 'secret.html'), 'outside the folder');
mkdirSync(join(dir, 'outside'));
writeFileSync(join(dir, 'outside/voltaro.js'), 'outside the folder');
// Links out of the folder, to nothing, and one within it.
symlinkSync('../secret.html', join(dir, 'build/escape.html'));
symlinkSync(join(dir, 'secret.html'), join(dir, 'build/absolute.html'));
symlinkSync('../outside', join(dir, 'build/linked'));
symlinkSync('gone.js', join(dir, 'build/dangling.js'));
symlinkSync('voltaro.html', join(dir, 'build/again.html'));
mkdirSync(join(dir, 'build/folder.js'));
let server;
before(async () => (server = await serve(join(dir, 'build'))));
after(() => {
  server.close();
  rmSync(dir, { recursive: true, force: true });
});

// The raw path is sent as written, so "../" reaches the server undecoded. An answer cut off
// after its head comes back with `cut` set.
function get(path, method = 'GET', port = server.address().port) {
  return new Promise((ok, fail) => {
    const req = request({ host: '127.0.0.1', port, path, method }, (res) => {
      let body = '';
      const done = (cut) => ok({ status: res.statusCode, type: res.headers['content-type'], body, cut });
      res.on('data', (c) => (body += c));
      res.on('end', () => done(false));
      res.on('error', () => done(true));
      res.on('aborted', () => done(true));
    });
    req.on('error', fail);
    req.end();
  });
}

test('listens on loopback only by default', () => {
  assert.equal(server.address().address, '127.0.0.1');
});

test('serves the build and nothing else', async () => {
  const table = [
    { path: '/', status: 200, type: 'text/html; charset=utf-8' },
    { path: '/voltaro.wasm', status: 200, type: 'application/wasm' },
    { path: '/voltaro.html?level=7', status: 200 },
    { path: '/notes.txt', status: 404 },
    { path: '/missing.js', status: 404 },
    { path: '/../secret.html', status: 404 },
    { path: '/%2e%2e/secret.html', status: 404 },
    { path: '/..%2fsecret.html', status: 404 },
    { path: '/%E0%A4%A', status: 400 },
    { path: '/voltaro.html', method: 'POST', status: 405 },
    { path: '/escape.html', status: 404 },
    { path: '/absolute.html', status: 404 },
    { path: '/linked/voltaro.js', status: 404 },
    { path: '/dangling.js', status: 404 },
    { path: '/folder.js', status: 404 },
    { path: '/voltaro%00.html', status: 404 },
    { path: '/again.html', status: 200, type: 'text/html; charset=utf-8' },
  ];
  for (const row of table) {
    const r = await get(row.path, row.method);
    assert.equal(r.status, row.status, `${row.method || 'GET'} ${row.path}`);
    if (row.type) assert.equal(r.type, row.type, row.path);
    assert.doesNotMatch(r.body, /outside the folder/, row.path);
  }
});

// The file system failing under the server: each request is answered or cut off, and the next
// one is served. `files` stands for node:fs/promises, failing for some names.
test('a file it cannot open or read costs that request alone', async () => {
  const build = join(dir, 'build');
  writeFileSync(join(build, 'vanishing.html'), 'here a moment ago');
  const fail = (code) => Object.assign(new Error(code), { code });
  const files = {
    realpath: (p) => fsPromises.realpath(p),
    async open(p, flags) {
      if (p.endsWith('denied.html')) throw fail('EACCES');
      if (p.endsWith('vanishing.html')) unlinkSync(p);  // gone between the look-up and the open
      if (p.endsWith('broken.wasm')) {
        // Opens, describes itself and gives its first bytes, then fails, as a bad disk does.
        let reads = 0;
        return {
          stat: async () => ({ isFile: () => true, size: 4096 }),
          close: async () => {},
          createReadStream: () =>
            new Readable({
              read() {
                // The failure comes back from the disk later, as a real read's does.
                if (reads++ === 0) this.push('\0asm');
                else setImmediate(() => this.destroy(fail('EIO')));
              },
            }),
        };
      }
      return fsPromises.open(p, flags);
    },
  };
  writeFileSync(join(build, 'denied.html'), 'locked');
  writeFileSync(join(build, 'broken.wasm'), 'never read');
  const faulty = await serve(build, { files });
  try {
    const port = faulty.address().port;
    const table = [
      { path: '/denied.html', status: 500 },
      { path: '/vanishing.html', status: 404 },
      { path: '/broken.wasm', status: 200, cut: true },
      { path: '/broken.wasm', method: 'HEAD', status: 200 },
    ];
    for (const row of table) {
      const r = await get(row.path, row.method, port);
      assert.equal(r.status, row.status, row.path);
      assert.equal(r.cut, !!row.cut, `${row.path} cut off`);
      const next = await get('/voltaro.html', 'GET', port);
      assert.equal(next.status, 200, `still serving after ${row.path}`);
      assert.equal(next.body, '<!doctype html>');
    }
  } finally {
    faulty.close();
  }
});
