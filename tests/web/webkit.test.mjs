// The page in WebKit, the engine of phones' Safari (Debian's WebKitGTK under a virtual display):
// it draws, a tap starts level 1, the sound may start in that tap and does, and the game's dump
// reads as in Chromium. Skipped, saying why, where WebKitGTK cannot start; a WebKit that gives the
// page no WebGL2 fails with what the page said.
//
// Everything waits for the game's own frames and state; the time limits are only a safety net.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { canvasToPage, startServer } from './harness.mjs';
import { launchWebKit } from './webkit.mjs';

const launched = await launchWebKit();
if (!launched.session) console.log(`# WebKit tests skipped: ${launched.reason}`);
const kWindow = { width: 390, height: 844 };

async function until(session, what, body, timeoutMs = 180000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await session.evaluate(body);
    if (value) return value;
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await new Promise((ok) => setTimeout(ok, 100));
  }
}

const dumpOf = (session) => session.evaluate('return JSON.parse(Module.UTF8ToString(Module._VoltaroDump()));');

describe('the page in WebKit', { skip: !launched.session && launched.reason }, () => {
  let server, url;
  const session = launched.session;
  before(async () => ({ server, url } = await startServer()));
  after(async () => {
    await session?.close();
    server?.close();
  });

  test('draws, starts level 1 with a tap, starts the sound in it and reads the dump', async () => {
    await session.setWindow(kWindow.width, kWindow.height);
    await session.goto(url);
    // The page's own verdict first: a browser without WebGL2 gets the problem box, not frames.
    const started = await until(session, 'the first frame or the page\'s problem', `
      const problem = document.getElementById('problem');
      if (problem && !problem.hidden) return { problem: problem.textContent };
      if (typeof Module !== 'undefined' && Module.voltaroReady && Module._VoltaroFramesDrawn() > 0) return { drawn: true };
      return null;`);
    assert.equal(started.problem, undefined, `WebKit's page reports: ${started.problem}`);
    const gl = await session.evaluate(`
      const c = document.createElement('canvas').getContext('webgl2');
      return c ? { version: c.getParameter(c.VERSION), renderer: c.getParameter(c.RENDERER) } : null;`);
    console.log(`# WebKitGTK ${session.version}: ${gl ? `${gl.version} on ${gl.renderer}` : 'no WebGL2'}`);

    await until(session, 'frame 40', 'return JSON.parse(Module.UTF8ToString(Module._VoltaroDump())).frame >= 40;');
    const home = await dumpOf(session);
    assert.equal(home.screens.home, true);
    assert.equal(home.flags.isGameStart, false);
    // Before any touch the sound must wait: phone browsers refuse it.
    const before = await session.evaluate('return window.voltaroAudioStates();');
    assert.ok(before.length >= 1, 'the game made its audio context');
    assert.ok(before.every((s) => s !== 'running'), `no sound before the first tap (${before})`);

    const size = await session.evaluate('return [innerWidth, innerHeight];');
    const start = canvasToPage([562, 900], size[0], size[1]);
    await session.tap(start.x, start.y);
    await until(session, 'play to begin', `
      const d = JSON.parse(Module.UTF8ToString(Module._VoltaroDump()));
      return d.screens.gaming && d.flags.isGameStart && !d.flags.isGameStartAnimating;`);
    const states = await until(session, 'the sound to start',
      'const s = window.voltaroAudioStates(); return s.includes("running") ? s : null;', 30000);
    assert.ok(states.includes('running'));

    const playing = await dumpOf(session);
    assert.equal(playing.level.nowLevel, 1);
    assert.equal(playing.screens.gaming, true);
    // Level 1 as every browser deals it: red on the first base, green on the next group's.
    const baseAt = (x, y, i) => playing.board.groups.find((g) => g.x === x && g.y === y).bases[i];
    assert.equal(baseAt(0, 0, 0).battery, 'red');
    assert.equal(baseAt(0, 1, 0).battery, 'green');
    assert.ok(playing.level.NowMoveSteps > 0);
  });
});
