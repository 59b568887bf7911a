// The server's compressed copies and validators: each browser gets the encoding it takes (brotli
// first), the bytes it decodes are the file's, a copy that is stale or leads out of the folder is
// never sent, and a browser that already has the file gets 304 by its tag or its date.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, utimesSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { brotliCompressSync, brotliDecompressSync, gunzipSync, gzipSync } from 'node:zlib';
import { encodingsTaken, serve } from '../../web/serve.mjs';

const dir = mkdtempSync(join(tmpdir(), 'voltaro-serve-cache-'));
const build = join(dir, 'build');
mkdirSync(build);
// Compressible text, so a copy that is sent is visibly smaller than the file.
const kScript = Buffer.from('var batteries = ["red", "blue", "green"];\n'.repeat(200));
const kWasm = Buffer.concat([Buffer.from([0, 97, 115, 109, 1, 0, 0, 0]), Buffer.alloc(4000, 7)]);
const kHashedJs = 'voltaro-0123456789ab.js';
function withCopies(name, bytes, { gzip = true, brotli = true } = {}) {
  writeFileSync(join(build, name), bytes);
  if (gzip) writeFileSync(join(build, `${name}.gz`), gzipSync(bytes));
  if (brotli) writeFileSync(join(build, `${name}.br`), brotliCompressSync(bytes));
}
withCopies('voltaro.js', kScript);
withCopies(kHashedJs, kScript);
withCopies('only-gzip.js', kScript, { brotli: false });
withCopies('voltaro.wasm', kWasm);
withCopies('stale.js', kScript);
withCopies('escaping.js', kScript, { gzip: false, brotli: false });
writeFileSync(join(build, 'plain.html'), '<!doctype html><p>no copies');
writeFileSync(join(build, 'icon.png'), Buffer.from([0x89, 0x50, 0x4e, 0x47]));
writeFileSync(join(build, 'icon.png.br'), 'never sent');
// A copy older than its file is another build's.
const old = new Date(Date.now() - 3600e3);
utimesSync(join(build, 'stale.js.br'), old, old);
utimesSync(join(build, 'stale.js.gz'), old, old);
// A compressed copy that is a link out of the folder.
writeFileSync(join(dir, 'secret.br'), brotliCompressSync('outside the folder'));
symlinkSync('../secret.br', join(build, 'escaping.js.br'));

let server;
before(async () => (server = await serve(build)));
after(() => {
  server.close();
  rmSync(dir, { recursive: true, force: true });
});

function get(path, headers = {}, method = 'GET') {
  return new Promise((ok, fail) => {
    const req = request({ host: '127.0.0.1', port: server.address().port, path, method, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => ok({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', fail);
    req.end();
  });
}

function decoded(r) {
  const e = r.headers['content-encoding'];
  if (e === 'br') return brotliDecompressSync(r.body);
  if (e === 'gzip') return gunzipSync(r.body);
  assert.equal(e, undefined, 'an encoding the test does not know');
  return r.body;
}

describe('compressed copies', () => {
  test('Accept-Encoding is read with its weights, brotli before gzip', () => {
    const table = [
      ['br', ['br']],
      ['gzip, deflate, br', ['br', 'gzip']],
      ['gzip', ['gzip']],
      ['GZIP, BR', ['br', 'gzip']],
      ['br;q=0, gzip', ['gzip']],
      ['gzip;q=0.5, br;q=0.1', ['br', 'gzip']],
      ['br ; q=0 , gzip ; q=0', []],
      ['*', ['br', 'gzip']],
      ['*;q=0', []],
      ['br;q=0, *', ['gzip']],
      ['gzip;q=nonsense', []],
      ['identity', []],
      ['deflate', []],
      ['', []],
      [undefined, []],
    ];
    for (const [header, want] of table) assert.deepEqual(encodingsTaken(header).map(([e]) => e), want, `"${header}"`);
  });

  test('each request gets the encoding it takes, with its own length, and decodes to the file', async () => {
    const table = [
      { path: '/voltaro.js', accept: 'gzip, deflate, br', encoding: 'br', bytes: kScript },
      { path: '/voltaro.js', accept: 'gzip', encoding: 'gzip', bytes: kScript },
      { path: '/voltaro.js', accept: 'br;q=0, gzip', encoding: 'gzip', bytes: kScript },
      { path: '/voltaro.js', accept: 'deflate', encoding: undefined, bytes: kScript },
      { path: '/voltaro.js', accept: undefined, encoding: undefined, bytes: kScript },
      { path: '/voltaro.wasm', accept: 'br', encoding: 'br', bytes: kWasm, type: 'application/wasm' },
      // Brotli is asked for but only gzip is there.
      { path: '/only-gzip.js', accept: 'br, gzip', encoding: 'gzip', bytes: kScript },
      { path: '/only-gzip.js', accept: 'br', encoding: undefined, bytes: kScript },
      // Copies older than the file, and a copy that leads out of the folder, are not sent.
      { path: '/stale.js', accept: 'br, gzip', encoding: undefined, bytes: kScript },
      { path: '/escaping.js', accept: 'br', encoding: undefined, bytes: kScript },
      { path: '/plain.html', accept: 'br, gzip', encoding: undefined, bytes: Buffer.from('<!doctype html><p>no copies') },
      // A picture is sent as it is, whatever lies beside it.
      { path: '/icon.png', accept: 'br', encoding: undefined, bytes: Buffer.from([0x89, 0x50, 0x4e, 0x47]), vary: false },
    ];
    for (const row of table) {
      const what = `${row.path} for "${row.accept}"`;
      const r = await get(row.path, row.accept === undefined ? {} : { 'Accept-Encoding': row.accept });
      assert.equal(r.status, 200, what);
      assert.equal(r.headers['content-encoding'], row.encoding, what);
      assert.equal(Number(r.headers['content-length']), r.body.length, what);
      assert.deepEqual(decoded(r), row.bytes, what);
      if (row.encoding) assert.ok(r.body.length < row.bytes.length, `${what}: ${r.body.length} bytes sent`);
      assert.equal(r.headers['content-type'], row.type || r.headers['content-type'], what);
      assert.equal(r.headers.vary, row.vary === false ? undefined : 'Accept-Encoding', what);
    }
    const js = await get('/voltaro.js', { 'Accept-Encoding': 'br' });
    assert.equal(js.headers['content-type'], 'text/javascript; charset=utf-8');
  });

  test('HEAD describes what GET sends, encoding and length included', async () => {
    for (const accept of ['br', 'gzip', 'identity']) {
      const got = await get('/voltaro.wasm', { 'Accept-Encoding': accept });
      const head = await get('/voltaro.wasm', { 'Accept-Encoding': accept }, 'HEAD');
      assert.equal(head.body.length, 0);
      for (const h of ['content-encoding', 'content-length', 'content-type', 'etag', 'last-modified', 'cache-control'])
        assert.equal(head.headers[h], got.headers[h], `${h} for ${accept}`);
    }
  });
});

describe('validators', () => {
  test('each encoding has its own tag, and every answer a date', async () => {
    const tags = new Set();
    for (const accept of ['br', 'gzip', 'identity']) {
      const r = await get('/voltaro.js', { 'Accept-Encoding': accept });
      assert.match(r.headers.etag, /^"[^"]+"$/, accept);
      tags.add(r.headers.etag);
      assert.ok(Number.isFinite(Date.parse(r.headers['last-modified'])), r.headers['last-modified']);
    }
    assert.equal(tags.size, 3);
  });

  test('a request that has the file gets 304 with no body; one that has another gets the file', async () => {
    const br = await get('/voltaro.js', { 'Accept-Encoding': 'br' });
    const gz = await get('/voltaro.js', { 'Accept-Encoding': 'gzip' });
    const tag = br.headers.etag, modified = Date.parse(br.headers['last-modified']);
    const date = (ms) => new Date(ms).toUTCString();
    const table = [
      { headers: { 'If-None-Match': tag }, status: 304 },
      { headers: { 'If-None-Match': `W/${tag}` }, status: 304 },
      { headers: { 'If-None-Match': `"other", ${tag}` }, status: 304 },
      { headers: { 'If-None-Match': '*' }, status: 304 },
      { headers: { 'If-None-Match': '"other"' }, status: 200 },
      // The gzip form's tag does not stand for the brotli form.
      { headers: { 'If-None-Match': gz.headers.etag }, status: 200 },
      { headers: { 'If-Modified-Since': date(modified) }, status: 304 },
      { headers: { 'If-Modified-Since': date(modified + 60e3) }, status: 304 },
      { headers: { 'If-Modified-Since': date(modified - 60e3) }, status: 200 },
      { headers: { 'If-Modified-Since': 'not a date' }, status: 200 },
      // A tag that does not match outweighs a date that would.
      { headers: { 'If-None-Match': '"other"', 'If-Modified-Since': date(modified) }, status: 200 },
    ];
    for (const row of table) {
      const what = JSON.stringify(row.headers);
      const r = await get('/voltaro.js', { 'Accept-Encoding': 'br', ...row.headers });
      assert.equal(r.status, row.status, what);
      assert.equal(r.headers.etag, tag, what);
      assert.equal(r.headers['cache-control'], 'no-cache', what);
      assert.equal(r.headers.vary, 'Accept-Encoding', what);
      if (row.status === 304) assert.equal(r.body.length, 0, what);
      else assert.deepEqual(decoded(r), kScript, what);
    }
  });

  test('a changed file has a new tag, and the old tag gets the new bytes', async () => {
    writeFileSync(join(build, 'changing.js'), 'var a = 1;');
    const first = await get('/changing.js');
    const later = new Date(Date.now() + 5000);
    writeFileSync(join(build, 'changing.js'), 'var a = 22;');
    utimesSync(join(build, 'changing.js'), later, later);
    const again = await get('/changing.js', { 'If-None-Match': first.headers.etag });
    assert.equal(again.status, 200);
    assert.notEqual(again.headers.etag, first.headers.etag);
    assert.equal(again.body.toString(), 'var a = 22;');
  });

  test('only names that carry their content hash are kept for good', async () => {
    writeFileSync(join(build, 'voltaro-abc.js'), 'a hash too short');
    const table = [
      { path: `/${kHashedJs}`, cache: 'public, max-age=31536000, immutable' },
      { path: '/voltaro.js', cache: 'no-cache' },
      { path: '/plain.html', cache: 'no-cache' },
      { path: '/voltaro-abc.js', cache: 'no-cache' },
    ];
    for (const row of table) {
      const r = await get(row.path, { 'Accept-Encoding': 'br' });
      assert.equal(r.status, 200, row.path);
      assert.equal(r.headers['cache-control'], row.cache, row.path);
    }
  });
});
