// A second browser engine for the web tests: WebKit (the engine of Safari on phones) through
// Debian's WebKitGTK, driven over the W3C WebDriver protocol by its WebKitWebDriver, which starts
// WebKitGTK's MiniBrowser on a virtual display (xvfb-run). No driver library: the protocol is a few
// HTTP calls.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createServer } from 'node:net';

export const kWebKitDriver = process.env.VOLTARO_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
export const kMiniBrowser = process.env.VOLTARO_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const kXvfbRun = '/usr/bin/xvfb-run';

function freePort() {
  return new Promise((ok, fail) => {
    const s = createServer();
    s.once('error', fail);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });
}

// One WebDriver session: the calls the tests make, each failing with the driver's own message.
class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }
  async call(method, path, body) {
    const r = await fetch(`${this.base}/session/${this.id}${path}`, {
      method, headers: { 'content-type': 'application/json' }, body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = await r.json();
    if (reply.value && reply.value.error) throw new Error(`WebDriver ${path}: ${reply.value.error}: ${reply.value.message}`);
    return reply.value;
  }
  goto(url) {
    return this.call('POST', '/url', { url });
  }
  setWindow(width, height) {
    return this.call('POST', '/window/rect', { width, height });
  }
  // Runs `body` (a function's body, as text) in the page with `args`, and returns what it returns.
  evaluate(body, ...args) {
    return this.call('POST', '/execute/sync', { script: body, args });
  }
  // A press and release of the primary pointer at a point of the page (CSS pixels): what the
  // browser takes as a user activation, so the page may start its sound there.
  tap(x, y, pointerType = 'mouse') {
    return this.call('POST', '/actions', {
      actions: [{
        type: 'pointer', id: 'finger', parameters: { pointerType },
        actions: [
          { type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(x), y: Math.round(y) },
          { type: 'pointerDown', button: 0 },
          { type: 'pause', duration: 50 },
          { type: 'pointerUp', button: 0 },
        ],
      }],
    });
  }
}

// Starts the driver under a virtual display and opens a session in MiniBrowser, or says why it
// cannot (the tests then skip, saying so). `close()` ends the session and the processes started.
export async function launchWebKit() {
  for (const [path, what] of [[kWebKitDriver, 'WebKitWebDriver (Debian package webkit2gtk-driver)'],
    [kMiniBrowser, 'WebKitGTK\'s MiniBrowser (Debian package webkit2gtk-driver)'], [kXvfbRun, 'xvfb-run (Debian package xvfb)']]) {
    if (!existsSync(path)) return { reason: `no ${what} at ${path}` };
  }
  const port = await freePort();
  // Its own process group, so closing ends the display server and the browser with it.
  const driver = spawn(kXvfbRun, ['-a', '-s', '-screen 0 1280x1024x24', kWebKitDriver, `--port=${port}`],
    { detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
  let said = '';
  driver.stderr.on('data', (d) => { said = (said + d).slice(-2000); });
  let exited = null;
  driver.on('exit', (code) => { exited = code; });
  const stop = () => {
    if (exited === null) {
      try { process.kill(-driver.pid, 'SIGTERM'); } catch { /* already gone */ }
    }
  };
  const base = `http://127.0.0.1:${port}`;
  const until = Date.now() + 30000;
  for (;;) {
    if (exited !== null) return { reason: `WebKitWebDriver stopped (${exited}): ${said.trim().split('\n').pop() || 'no message'}` };
    try {
      const status = await (await fetch(`${base}/status`)).json();
      if (status.value && status.value.ready) break;
    } catch { /* not listening yet */ }
    if (Date.now() > until) {
      stop();
      return { reason: `WebKitWebDriver did not answer on port ${port} within 30 s` };
    }
    await new Promise((ok) => setTimeout(ok, 100));
  }
  let reply;
  try {
    reply = await (await fetch(`${base}/session`, {
      method: 'POST', headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: kMiniBrowser, args: ['--automation'] } } } }),
    })).json();
  } catch (e) {
    stop();
    return { reason: `WebKitWebDriver could not open a session: ${e.message}` };
  }
  if (!reply.value || !reply.value.sessionId) {
    stop();
    return { reason: `WebKitGTK cannot start here: ${reply.value ? reply.value.message : 'no answer'}` };
  }
  const session = new Session(base, reply.value.sessionId);
  session.version = reply.value.capabilities && reply.value.capabilities.browserVersion;
  session.close = async () => {
    try { await fetch(`${base}/session/${session.id}`, { method: 'DELETE' }); } catch { /* driver gone */ }
    stop();
  };
  return { session };
}
