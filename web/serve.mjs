// Serves the web build's folder over HTTP: `node web/serve.mjs DIR [--host ADDRESS] [--port N]`.
// It listens on 127.0.0.1 unless told otherwise, serves only the files whose real path (symbolic
// links followed) lies in DIR (no listings, nothing outside it) and prints the address once it
// listens. Port 0 picks a free one. A file it cannot open or read is answered with 404 or 500, and
// the server goes on serving.
// A file with a brotli (NAME.br) or gzip (NAME.gz) copy beside it, no older than it, is sent as
// that copy to a browser that takes the encoding (brotli first). Every answer carries an ETag and
// Last-Modified, and a request that already has the file gets 304. Files whose names carry their
// content's hash (voltaro-0123456789ab.wasm) are kept by browsers for good; the rest, the page
// first, are checked with the server on every use.
import { createServer } from 'node:http';
import { realpathSync } from 'node:fs';
import * as fsPromises from 'node:fs/promises';
import { networkInterfaces } from 'node:os';
import { basename, extname, join, normalize, resolve, sep } from 'node:path';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};
const kCompressible = new Set(['.html', '.js', '.wasm', '.data', '.webmanifest']);
const kHashedName = /^voltaro-[0-9a-f]{12}\.(js|wasm|data)$/;
const kForGood = 'public, max-age=31536000, immutable';

// Errors that mean "there is no such file here"; any other is the server's own trouble.
const kMissing = new Set(['ENOENT', 'ENOTDIR', 'ELOOP', 'ENAMETOOLONG']);

// The encodings a request's Accept-Encoding takes ("br;q=0.5, gzip", "*"), in the order we
// prefer them: brotli, gzip. Identity is always there as the last resort.
export function encodingsTaken(header) {
  const q = new Map();
  for (const part of String(header || '').split(',')) {
    const [token, ...params] = part.trim().toLowerCase().split(';').map((p) => p.trim());
    if (!token) continue;
    const qp = params.find((p) => p.startsWith('q='));
    const value = qp ? Number(qp.slice(2)) : 1;
    q.set(token, Number.isFinite(value) ? value : 0);
  }
  const takes = (e) => (q.has(e) ? q.get(e) > 0 : q.has('*') && q.get('*') > 0);
  return [['br', '.br'], ['gzip', '.gz']].filter(([e]) => takes(e));
}

// Whether If-None-Match (a list of tags, or "*") names this tag; weak tags compare as strong.
function tagMatches(header, tag) {
  if (header.trim() === '*') return true;
  const bare = (t) => t.trim().replace(/^W\//, '');
  return header.split(',').some((t) => bare(t) === bare(tag));
}

function answer(res, status, text) {
  if (res.headersSent) {
    res.destroy();
    return;
  }
  res.writeHead(status, { 'Content-Type': 'text/plain' }).end(text);
}

// `files` stands for node:fs/promises (realpath and open); tests give one that fails on purpose.
export function serve(dir, { host = '127.0.0.1', port = 0, files = fsPromises } = {}) {
  const root = realpathSync(resolve(dir));
  const notFound = (res) => answer(res, 404, 'not found\n');

  async function send(req, res, path) {
    const type = kTypes[extname(path)];
    if (!type) return notFound(res);
    let real;
    try {
      real = await files.realpath(normalize(join(root, path)));
    } catch {
      return notFound(res);
    }
    // The real path, links followed: a link inside the folder may point anywhere.
    if (!real.startsWith(root + sep) || kTypes[extname(real)] !== type) return notFound(res);
    let handle;
    try {
      handle = await files.open(real, 'r');
    } catch (e) {
      // Gone since the look-up, or not readable.
      return kMissing.has(e.code) ? notFound(res) : answer(res, 500, 'cannot read the file\n');
    }
    let sent = handle;
    try {
      // What was opened is what is described and sent, whatever happens to the name meanwhile.
      const st = await handle.stat();
      if (!st.isFile()) {
        await handle.close();
        return notFound(res);
      }
      const ext = extname(real);
      let size = st.size, encoding = null;
      if (kCompressible.has(ext)) {
        const copy = await compressedCopy(real, st, req.headers['accept-encoding']);
        if (copy) {
          await handle.close();
          ({ handle: sent, size, encoding } = copy);
        }
      }
      // The identity file's size and time name every form of it; the encoding tells them apart.
      const mtime = st.mtimeMs ?? 0;
      const tag = `"${st.size.toString(16)}-${Math.floor(mtime).toString(16)}${encoding ? `-${encoding}` : ''}"`;
      const modified = new Date(Math.floor(mtime / 1000) * 1000);
      const head = {
        'Content-Type': type,
        'Cache-Control': kHashedName.test(basename(real)) ? kForGood : 'no-cache',
        ETag: tag,
        'Last-Modified': modified.toUTCString(),
      };
      if (kCompressible.has(ext)) head.Vary = 'Accept-Encoding';
      const since = Date.parse(req.headers['if-modified-since'] || '');
      const fresh = req.headers['if-none-match'] !== undefined ? tagMatches(req.headers['if-none-match'], tag)
                                                              : Number.isFinite(since) && modified.getTime() <= since;
      if (fresh) {
        await sent.close();
        res.writeHead(304, head).end();
        return;
      }
      if (encoding) head['Content-Encoding'] = encoding;
      head['Content-Length'] = size;
      res.writeHead(200, head);
      if (req.method === 'HEAD') {
        await sent.close();
        res.end();
        return;
      }
      const stream = sent.createReadStream();
      stream.on('error', () => res.destroy());
      res.on('close', () => stream.destroy());
      stream.pipe(res);
    } catch {
      sent.close().catch(() => {});
      answer(res, 500, 'cannot read the file\n');
    }
  }

  // The brotli or gzip copy beside `real` that the request takes, opened, if there is one inside
  // the folder and no older than the file itself (an older one is another build's).
  async function compressedCopy(real, st, acceptEncoding) {
    for (const [encoding, suffix] of encodingsTaken(acceptEncoding)) {
      let copyReal, handle;
      try {
        copyReal = await files.realpath(real + suffix);
      } catch {
        continue;
      }
      if (!copyReal.startsWith(root + sep)) continue;
      try {
        handle = await files.open(copyReal, 'r');
      } catch {
        continue;
      }
      try {
        const cst = await handle.stat();
        if (cst.isFile() && (cst.mtimeMs ?? 0) >= (st.mtimeMs ?? 0)) return { handle, size: cst.size, encoding };
      } catch {
        // Unreadable: the file itself is sent instead.
      }
      await handle.close().catch(() => {});
    }
    return null;
  }

  const server = createServer((req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end('bad address\n');
      return;
    }
    if (path === '/') path = '/voltaro.html';
    if (path.includes('\0')) return notFound(res);
    send(req, res, path).catch(() => answer(res, 500, 'cannot read the file\n'));
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => ok(server));
  });
}

function addresses(server, host) {
  const port = server.address().port;
  if (host !== '0.0.0.0' && host !== '::') return [`http://${host.includes(':') ? `[${host}]` : host}:${port}/`];
  const out = [];
  for (const list of Object.values(networkInterfaces()))
    for (const a of list || []) if (a.family === 'IPv4') out.push(`http://${a.address}:${port}/`);
  return out;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const args = process.argv.slice(2);
  const dir = args.find((a, i) => !a.startsWith('--') && !['--host', '--port'].includes(args[i - 1]));
  const opt = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
  const host = opt('--host', '127.0.0.1');
  const port = Number(opt('--port', '8080'));
  if (!dir || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: node web/serve.mjs DIR [--host ADDRESS] [--port N]');
    process.exit(2);
  }
  let started;
  try {
    started = serve(dir, { host, port });
  } catch (e) {
    console.error(`serve: cannot serve ${dir}: ${e.message}`);
    process.exit(1);
  }
  started.then(
    (server) => {
      for (const a of addresses(server, host)) console.log(`Voltaro is at ${a}`);
      console.log('Ctrl-C stops the server.');
    },
    (e) => {
      console.error(`serve: cannot listen on ${host}:${port}: ${e.message}`);
      process.exit(1);
    });
}
