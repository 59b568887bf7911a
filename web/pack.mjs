// Makes the web build's folder ready to serve: `node web/pack.mjs DIR` after each build.
// - voltaro.js, .wasm and .data are copied under names that carry their content's hash
//   (voltaro-0123456789ab.wasm), so a browser may keep them for good and a new build is new names;
// - voltaro.html is written from web/voltaro.html with those names (script, preloads, the file map
//   the runtime asks for the wasm and data by), with the build's version for the service worker;
// - sw.js, the manifest and the icons are written beside it;
// - each file the server compresses gets a brotli (.br) and a gzip (.gz) copy.
// Files already there with the same bytes are left alone, so an unchanged build keeps its
// validators; hashed copies and compressed copies of other builds are removed. Prints each served
// file's size raw, gzip and brotli.
import { createHash } from 'node:crypto';
import { existsSync, readdirSync, readFileSync, statSync, unlinkSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { drawIcon, kIcons } from './icons.mjs';

const kSource = dirname(fileURLToPath(import.meta.url));
export const kHashed = /^voltaro-[0-9a-f]{12}\.(js|wasm|data)$/;
// What the server sends compressed when the browser takes it; PNG is compressed already.
export const kCompressed = /\.(html|js|wasm|data|webmanifest)$/;

const hashOf = (bytes) => createHash('sha256').update(bytes).digest('hex');


// `text` with `from` replaced by `to`, which must be there exactly once: a page that no longer
// has what is replaced is an error here, not a page that quietly loads the wrong files.
function replaceOnce(text, from, to, what) {
  const at = text.indexOf(from);
  if (at < 0 || text.indexOf(from, at + 1) >= 0) throw new Error(`${what}: expected "${from}" exactly once`);
  return text.slice(0, at) + to + text.slice(at + from.length);
}

export function pack(dir, { source = kSource } = {}) {
  // Writes only when the bytes differ, so an unchanged file keeps its modification time; the
  // files written get new compressed copies whatever the copies' times say.
  const written = new Set();
  const put = (path, bytes) => {
    if (existsSync(path) && readFileSync(path).equals(bytes)) return;
    writeFileSync(path, bytes);
    written.add(path);
  };
  const files = {};
  for (const name of ['voltaro.js', 'voltaro.wasm', 'voltaro.data']) {
    const bytes = readFileSync(join(dir, name));
    const hashed = name.replace('.', `-${hashOf(bytes).slice(0, 12)}.`);
    put(join(dir, hashed), bytes);
    files[name] = hashed;
  }
  const served = Object.values(files);

  for (const icon of kIcons) {
    put(join(dir, icon.name), drawIcon(icon.size, icon));
    served.push(icon.name);
  }
  put(join(dir, 'voltaro.webmanifest'), readFileSync(join(source, 'voltaro.webmanifest')));
  served.push('voltaro.webmanifest');

  // The version names the service worker's cache: every byte the worker keeps is in it.
  const version = hashOf(served.map((n) => hashOf(readFileSync(join(dir, n)))).join()).slice(0, 12);
  let html = readFileSync(join(source, 'voltaro.html'), 'utf8');
  html = replaceOnce(html, `var voltaroBuild = { version: '', files: {} };`,
    `var voltaroBuild = ${JSON.stringify({ version, files })};`, 'voltaro.html');
  html = replaceOnce(html, '<link rel="preload" href="voltaro.js"', `<link rel="preload" href="${files['voltaro.js']}"`, 'voltaro.html');
  for (const name of ['voltaro.wasm', 'voltaro.data'])
    html = replaceOnce(html, `<link rel="preload" href="${name}"`, `<link rel="preload" href="${files[name]}"`, 'voltaro.html');
  put(join(dir, 'voltaro.html'), Buffer.from(html));
  served.unshift('voltaro.html');

  const worker = replaceOnce(readFileSync(join(source, 'sw.js'), 'utf8'), `const kBuild = { version: '', files: [] };`,
    `const kBuild = ${JSON.stringify({ version, files: served })};`, 'sw.js');
  put(join(dir, 'sw.js'), Buffer.from(worker));
  served.push('sw.js');

  // Other builds' hashed files, and compressed copies of files that are gone or changed since.
  const keep = new Set(served);
  for (const name of readdirSync(dir)) {
    const stale = kHashed.test(name) && !keep.has(name);
    const variant = /\.(br|gz)$/.test(name) && !keep.has(name.slice(0, -3));
    if (stale || variant) unlinkSync(join(dir, name));
  }

  const sizes = [];
  for (const name of served) {
    const path = join(dir, name), bytes = readFileSync(path);
    const row = { name, raw: bytes.length, gzip: null, brotli: null };
    if (kCompressed.test(name)) {
      for (const [ext, make] of [
        ['.gz', () => gzipSync(bytes, { level: 9 })],
        ['.br', () => brotliCompressSync(bytes, {
          params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } })],
      ]) {
        // A copy older than its file is another build's (or was cut short): made again.
        const copy = path + ext;
        if (written.has(path) || !existsSync(copy) || statSync(copy).mtimeMs < statSync(path).mtimeMs)
          writeFileSync(copy, make());
        row[ext === '.gz' ? 'gzip' : 'brotli'] = statSync(copy).size;
      }
    }
    sizes.push(row);
  }
  return { version, files, sizes };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const dir = process.argv[2];
  if (!dir) {
    console.error('usage: node web/pack.mjs DIR');
    process.exit(2);
  }
  let out;
  try {
    out = pack(dir);
  } catch (e) {
    console.error(`pack: ${e.message}`);
    process.exit(1);
  }
  const total = { raw: 0, gzip: 0, brotli: 0 };
  console.log(`${'file'.padEnd(28)} ${'bytes'.padStart(10)} ${'gzip'.padStart(10)} ${'brotli'.padStart(10)}`);
  for (const r of out.sizes) {
    // What a browser that takes brotli downloads: the brotli copy where there is one.
    total.raw += r.raw;
    total.gzip += r.gzip ?? r.raw;
    total.brotli += r.brotli ?? r.raw;
    const cell = (v) => String(v ?? '-').padStart(10);
    console.log(`${basename(r.name).padEnd(28)} ${cell(r.raw)} ${cell(r.gzip)} ${cell(r.brotli)}`);
  }
  console.log(`${'total'.padEnd(28)} ${String(total.raw).padStart(10)} ${String(total.gzip).padStart(10)} ${String(total.brotli).padStart(10)}`);
  console.log(`build ${out.version}`);
}
