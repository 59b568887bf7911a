// Packing a build for serving: names by content hash, a page and a service worker that name
// exactly those files, compressed copies that decode to their files, nothing rewritten when
// nothing changed, another build's files gone, and a page it cannot fill in refused by name.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, test } from 'node:test';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';
import { pack } from '../../web/pack.mjs';

const kWeb = join(dirname(fileURLToPath(import.meta.url)), '../../web');
const root = mkdtempSync(join(tmpdir(), 'voltaro-pack-'));
after(() => rmSync(root, { recursive: true, force: true }));

function aBuild(name, js = 'var Module;\n'.repeat(50)) {
  const dir = join(root, name);
  mkdirSync(dir);
  writeFileSync(join(dir, 'voltaro.js'), js);
  writeFileSync(join(dir, 'voltaro.wasm'), Buffer.concat([Buffer.from('\0asm'), Buffer.alloc(3000, 1)]));
  writeFileSync(join(dir, 'voltaro.data'), 'fonts '.repeat(300));
  return dir;
}
const hash12 = (bytes) => createHash('sha256').update(bytes).digest('hex').slice(0, 12);
// What the page's and the worker's build lines say.
const pageBuild = (dir) => JSON.parse(/var voltaroBuild = (\{.*\});/.exec(readFileSync(join(dir, 'voltaro.html'), 'utf8'))[1]);
const workerBuild = (dir) => JSON.parse(/const kBuild = (\{.*\});/.exec(readFileSync(join(dir, 'sw.js'), 'utf8'))[1]);

test('the page, the worker and the copies name and hold exactly this build', () => {
  const dir = aBuild('one');
  const { version, files, sizes } = pack(dir);
  for (const name of ['voltaro.js', 'voltaro.wasm', 'voltaro.data']) {
    const bytes = readFileSync(join(dir, name));
    assert.equal(files[name], name.replace('.', `-${hash12(bytes)}.`));
    assert.deepEqual(readFileSync(join(dir, files[name])), bytes, name);
  }
  const html = readFileSync(join(dir, 'voltaro.html'), 'utf8');
  assert.match(html, new RegExp(`<link rel="preload" href="${files['voltaro.js']}" as="script">`));
  for (const name of ['voltaro.wasm', 'voltaro.data'])
    assert.match(html, new RegExp(`<link rel="preload" href="${files[name]}" as="fetch" crossorigin>`), name);
  assert.deepEqual(pageBuild(dir), { version, files });

  const worker = workerBuild(dir);
  assert.equal(worker.version, version);
  assert.ok(worker.files.includes('voltaro.html') && worker.files.includes('voltaro.webmanifest'));
  for (const f of [...Object.values(files), 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png', 'apple-touch-icon.png'])
    assert.ok(worker.files.includes(f), f);
  for (const f of worker.files) assert.ok(existsSync(join(dir, f)), f);

  // Every text file has copies that decode to it; pictures have none.
  for (const row of sizes) {
    const bytes = readFileSync(join(dir, row.name));
    assert.equal(row.raw, bytes.length, row.name);
    if (row.name.endsWith('.png')) {
      assert.equal(row.brotli, null, row.name);
      assert.ok(!existsSync(join(dir, `${row.name}.br`)), row.name);
      continue;
    }
    assert.deepEqual(brotliDecompressSync(readFileSync(join(dir, `${row.name}.br`))), bytes, row.name);
    assert.deepEqual(gunzipSync(readFileSync(join(dir, `${row.name}.gz`))), bytes, row.name);
    assert.equal(row.brotli, statSync(join(dir, `${row.name}.br`)).size, row.name);
  }
});

test('packing an unchanged build again rewrites nothing, so its validators hold', () => {
  const dir = aBuild('same');
  const first = pack(dir);
  const times = Object.fromEntries(readdirSync(dir).map((n) => [n, statSync(join(dir, n)).mtimeMs]));
  const again = pack(dir);
  assert.equal(again.version, first.version);
  for (const n of readdirSync(dir)) assert.equal(statSync(join(dir, n)).mtimeMs, times[n], n);
});

test('a new build has new names and version, and the old build\'s files and copies are gone', () => {
  const dir = aBuild('two');
  const first = pack(dir);
  writeFileSync(join(dir, 'voltaro.js'), 'var Module; // rebuilt\n'.repeat(50));
  const second = pack(dir);
  assert.notEqual(second.version, first.version);
  assert.notEqual(second.files['voltaro.js'], first.files['voltaro.js']);
  // The wasm and data did not change, and keep their names.
  assert.equal(second.files['voltaro.wasm'], first.files['voltaro.wasm']);
  const names = readdirSync(dir);
  for (const gone of [first.files['voltaro.js'], `${first.files['voltaro.js']}.br`, `${first.files['voltaro.js']}.gz`])
    assert.ok(!names.includes(gone), gone);
  assert.deepEqual(pageBuild(dir), { version: second.version, files: second.files });
  assert.equal(workerBuild(dir).version, second.version);
  // The page's copies are the new page's, not the first build's.
  assert.deepEqual(brotliDecompressSync(readFileSync(join(dir, 'voltaro.html.br'))), readFileSync(join(dir, 'voltaro.html')));
  assert.deepEqual(gunzipSync(readFileSync(join(dir, 'sw.js.gz'))), readFileSync(join(dir, 'sw.js')));
});

test('a page or worker without what is filled in is refused, naming what is missing', () => {
  const table = [
    { file: 'voltaro.html', cut: `var voltaroBuild = { version: '', files: {} };` },
    { file: 'voltaro.html', cut: '<link rel="preload" href="voltaro.js"' },
    { file: 'voltaro.html', cut: '<link rel="preload" href="voltaro.wasm"' },
    { file: 'voltaro.html', cut: '<link rel="preload" href="voltaro.data"' },
    { file: 'sw.js', cut: `const kBuild = { version: '', files: [] };` },
  ];
  for (const [i, row] of table.entries()) {
    const source = join(root, `source-${i}`);
    mkdirSync(source);
    for (const f of ['voltaro.html', 'sw.js', 'voltaro.webmanifest']) copyFileSync(join(kWeb, f), join(source, f));
    const text = readFileSync(join(source, row.file), 'utf8');
    assert.ok(text.includes(row.cut), row.cut);
    writeFileSync(join(source, row.file), text.replace(row.cut, ''));
    const dir = aBuild(`refused-${i}`);
    assert.throws(() => pack(dir, { source }), (e) => e.message.includes(row.file) && e.message.includes(row.cut), row.cut);
  }
});
