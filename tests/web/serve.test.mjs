// The page's server: only the build's own files, with the types a browser needs, on loopback.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { serve } from '../../web/serve.mjs';

const dir = mkdtempSync(join(tmpdir(), 'voltaro-serve-'));
mkdirSync(join(dir, 'build'));
writeFileSync(join(dir, 'build/voltaro.html'), '<!doctype html>');
writeFileSync(join(dir, 'build/voltaro.wasm'), Buffer.from([0, 97, 115, 109]));
writeFileSync(join(dir, 'build/notes.txt'), 'not served');
writeFileSync(join(dir, 'secret.html'), 'outside the folder');
let server;
before(async () => (server = await serve(join(dir, 'build'))));
after(() => {
  server.close();
  rmSync(dir, { recursive: true, force: true });
});

// The raw path is sent as written, so "../" reaches the server undecoded.
function get(path, method = 'GET') {
  return new Promise((ok, fail) => {
    const req = request({ host: '127.0.0.1', port: server.address().port, path, method }, (res) => {
      let body = '';
      res.on('data', (c) => (body += c));
      res.on('end', () => ok({ status: res.statusCode, type: res.headers['content-type'], body }));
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
  ];
  for (const row of table) {
    const r = await get(row.path, row.method);
    assert.equal(r.status, row.status, `${row.method || 'GET'} ${row.path}`);
    if (row.type) assert.equal(r.type, row.type, row.path);
    assert.doesNotMatch(r.body, /outside the folder/, row.path);
  }
});
