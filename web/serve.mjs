// Serves the web build's folder over HTTP: `node web/serve.mjs DIR [--host ADDRESS] [--port N]`.
// It listens on 127.0.0.1 unless told otherwise, serves only the files whose real path (symbolic
// links followed) lies in DIR (no listings, nothing outside it) and prints the address once it
// listens. Port 0 picks a free one. A file it cannot open or read is answered with 404 or 500, and
// the server goes on serving.
import { createServer } from 'node:http';
import { realpathSync } from 'node:fs';
import * as fsPromises from 'node:fs/promises';
import { networkInterfaces } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
};

// Errors that mean "there is no such file here"; any other is the server's own trouble.
const kMissing = new Set(['ENOENT', 'ENOTDIR', 'ELOOP', 'ENAMETOOLONG']);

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
    try {
      // What was opened is what is described and sent, whatever happens to the name meanwhile.
      const st = await handle.stat();
      if (!st.isFile()) {
        await handle.close();
        return notFound(res);
      }
      res.writeHead(200, { 'Content-Type': type, 'Content-Length': st.size, 'Cache-Control': 'no-cache' });
      if (req.method === 'HEAD') {
        await handle.close();
        res.end();
        return;
      }
      const stream = handle.createReadStream();
      stream.on('error', () => res.destroy());
      res.on('close', () => stream.destroy());
      stream.pipe(res);
    } catch {
      handle.close().catch(() => {});
      answer(res, 500, 'cannot read the file\n');
    }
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
