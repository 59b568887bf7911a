// The page when the browser takes its WebGL context away (as a phone's does when memory runs
// short or the page sat in the background) and gives it back: while it is away nothing is drawn,
// nothing complains in the console and the game waits; once it is back the renderer is built
// afresh, the picture is the one a page that never lost its context shows in the same state, and
// play goes on from where it was.
//
// As in browser.test.mjs, everything waits for the game's own frames and state, never for a
// length of time.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  canvasToPage, dump, framesDrawn, launchChromium, pixelsOf, startServer, waitForDump,
  waitForFirstFrame, waitForGameFrames,
} from './harness.mjs';

const launched = await launchChromium();
if (!launched.browser) console.log(`# context loss tests skipped: ${launched.reason}`);
const kPhone = { width: 390, height: 844 };
const shots = process.env.VOLTARO_WEB_SHOTS;
const base = (d, x, y, i) => d.board.groups.find((g) => g.x === x && g.y === y).bases[i];
const pageAt = (b) => canvasToPage(b.screen, kPhone.width, kPhone.height);
// Frames after a move for its exchange to land and its lamps to settle.
const kSettle = 90;

// How far two pictures of the same size are apart: the share of pixels where some channel
// differs by more than 24 of 255, and the mean difference over all channels.
function pictureDifference(a, b) {
  assert.equal(a.width, b.width);
  assert.equal(a.height, b.height);
  let differing = 0, sum = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    let most = 0;
    for (let c = 0; c < 3; ++c) {
      const d = Math.abs(a.data[i + c] - b.data[i + c]);
      sum += d;
      most = Math.max(most, d);
    }
    if (most > 24) ++differing;
  }
  const pixels = a.data.length / 4;
  return { share: differing / pixels, mean: sum / (pixels * 3) };
}
// Both pictures show the settled board of one game state, which software WebGL draws the same
// pixel for pixel (measured: 0 %); the bound leaves room for a driver that rounds otherwise, far
// below what a missing texture, label or mesh would cost.
const kMostDifferingShare = 0.001;

// A phone-sized page on level 1, begun with a click beside the batteries, with its console
// errors, page errors and WebGL's complaints (warnings that start "WebGL:") in `problems`, and
// what the game prints in `printed`.
async function levelOne(url) {
  const context = await launched.browser.newContext({ viewport: kPhone, deviceScaleFactor: 1 });
  const page = await context.newPage();
  const problems = [], printed = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error' || /^WebGL/.test(m.text())) problems.push(m.text());
    else printed.push(m.text());
  });
  await page.goto(url);
  await waitForFirstFrame(page);
  await waitForGameFrames(page, 40);
  const start = canvasToPage([562, 900], kPhone.width, kPhone.height);
  await page.mouse.click(start.x, start.y);
  const playing = await waitForDump(page, (d) => d.screens.gaming && d.flags.isGameStart && !d.flags.isGameStartAnimating, 'play to begin');
  return { context, page, problems, printed, playing };
}

// Clicks one base, then the other, and waits for the exchange and for it to settle.
async function exchange(page, d, from, to) {
  const moves = d.level.NowMoveSteps;
  await page.mouse.click(pageAt(base(d, ...from)).x, pageAt(base(d, ...from)).y);
  await waitForDump(page, (e) => e.board.chosenBase !== null, 'a chosen battery');
  await page.mouse.click(pageAt(base(d, ...to)).x, pageAt(base(d, ...to)).y);
  const done = await waitForDump(page, (e) => e.level.NowMoveSteps === moves - 1 && e.board.chosenBase === null, 'the exchange');
  return waitForDump(page, (e) => e.frame >= done.frame + kSettle && e.board.groups.every((g) => !g.changing), 'the board to settle');
}

async function picture(page, name) {
  const png = await page.screenshot();
  if (shots) {
    mkdirSync(shots, { recursive: true });
    writeFileSync(join(shots, `web-context-${name}.png`), png);
  }
  return pixelsOf(page, png);
}

// Waits for `count` of the page's animation frames: the page itself goes on.
const animationFrames = (page, count) => page.evaluate((n) => new Promise((done) => {
  const next = () => (--n <= 0 ? done() : requestAnimationFrame(next));
  requestAnimationFrame(next);
}), count);

// Loses or restores the canvas's context through WEBGL_lose_context; whether it is lost after. A
// lost context offers no extensions, so the one that lost it is kept for the restore.
// The restore comes in its own task, with its event: the answer waits for that.
const glCall = (page, what) => page.evaluate(async (w) => {
  const canvas = document.getElementById('canvas');
  const gl = canvas.getContext('webgl2');
  if (w === 'lose') {
    window.voltaroLoseContext = gl.getExtension('WEBGL_lose_context');
    window.voltaroLoseContext.loseContext();
  } else {
    const restored = new Promise((done) => canvas.addEventListener('webglcontextrestored', done, { once: true }));
    window.voltaroLoseContext.restoreContext();
    await restored;
  }
  return gl.isContextLost();
}, what);

describe('the page losing its WebGL context', { skip: !launched.browser && launched.reason }, () => {
  let server, url;
  before(async () => ({ server, url } = await startServer()));
  after(async () => {
    await launched.browser?.close();
    server?.close();
  });

  test('waits without drawing while the context is away, then draws the same picture and plays on', async (t) => {
    // Level 1: red in 0,0#0 and green in 0,1#0; exchanged, neither group is of one colour.
    const first = [[0, 0, 0], [0, 1, 0]];
    const normal = await levelOne(url);
    await exchange(normal.page, normal.playing, ...first);
    const normalPicture = await picture(normal.page, 'normal');
    await normal.context.close();

    const { context, page, problems, printed, playing } = await levelOne(url);
    const moved = await exchange(page, playing, ...first);
    assert.equal(base(moved, 0, 0, 0).battery, 'green');
    assert.equal(base(moved, 0, 1, 0).battery, 'red');

    assert.equal(await glCall(page, 'lose'), true);
    const lostAt = await dump(page);
    const drawnAt = await framesDrawn(page);
    await animationFrames(page, 30);
    // A click while nothing shows would land blind: it chooses nothing.
    await page.mouse.click(pageAt(base(lostAt, 1, 0, 0)).x, pageAt(base(lostAt, 1, 0, 0)).y);
    await animationFrames(page, 30);
    const whileLost = await dump(page);
    assert.equal(whileLost.frame, lostAt.frame, 'the game waits while its context is away');
    assert.equal(whileLost.board.chosenBase, null);
    assert.equal(await framesDrawn(page), drawnAt, 'nothing is drawn on a lost context');
    const lostPicture = await picture(page, 'lost');
    assert.deepEqual(problems, []);

    assert.equal(await glCall(page, 'restore'), false);
    await page.waitForFunction((n) => Module._VoltaroFramesDrawn() > n, drawnAt, { polling: 50 });
    const restored = await waitForDump(page, (d) => d.frame > lostAt.frame && d.board.groups.every((g) => !g.changing), 'the game to go on');
    assert.equal(restored.level.NowMoveSteps, moved.level.NowMoveSteps, 'the move is still played');
    const batteries = (d) => d.board.groups.map((g) => g.bases.map((b) => b.battery));
    assert.deepEqual(batteries(restored), batteries(lostAt));
    const rebuilt = printed.find((line) => /the graphics were rebuilt in \d+ ms/.test(line));
    assert.ok(rebuilt, printed.join('\n'));
    t.diagnostic(rebuilt);

    // Back where the other page took its picture.
    const restoredPicture = await picture(page, 'restored');
    const same = pictureDifference(restoredPicture, normalPicture);
    const blank = pictureDifference(lostPicture, normalPicture);
    t.diagnostic(`restored against a page that kept its context: ${(same.share * 100).toFixed(3)} % of pixels differ, ` +
      `mean ${same.mean.toFixed(3)} of 255; the lost page against it: ${(blank.share * 100).toFixed(1)} %`);
    assert.ok(same.share <= kMostDifferingShare, `${(same.share * 100).toFixed(3)} % of pixels differ`);
    // The measure sees a picture that is not there.
    assert.ok(blank.share > 0.5, `the lost page differs over only ${(blank.share * 100).toFixed(1)} %`);

    // Play goes on: the next exchange (blue in 0,0#1 and red in 1,1#0, fitting neither group) is
    // a move like any other.
    const second = await exchange(page, restored, [0, 0, 1], [1, 1, 0]);
    assert.equal(second.level.NowMoveSteps, moved.level.NowMoveSteps - 1);
    assert.equal(base(second, 0, 0, 1).battery, 'red');
    assert.equal(base(second, 1, 1, 0).battery, 'blue');
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a context lost while the page is hidden stays waiting until both are back', async () => {
    const { context, page, problems, playing } = await levelOne(url);
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    // Each order of coming back: the page first, then the context, and the other way.
    for (const order of [['show', 'restore'], ['restore', 'show']]) {
      await setHidden(true);
      assert.equal(await glCall(page, 'lose'), true);
      const away = await dump(page);
      await animationFrames(page, 20);
      for (const [i, step] of order.entries()) {
        if (step === 'show') await setHidden(false);
        else assert.equal(await glCall(page, 'restore'), false);
        await animationFrames(page, 20);
        const now = await dump(page);
        if (i === 0) assert.equal(now.frame, away.frame, `after only "${step}" the game still waits`);
      }
      await waitForGameFrames(page, away.frame + 10);
    }
    const drawn = await framesDrawn(page);
    await page.waitForFunction((n) => Module._VoltaroFramesDrawn() > n, drawn, { polling: 50 });
    assert.equal((await dump(page)).level.NowMoveSteps, playing.level.NowMoveSteps);
    assert.deepEqual(problems, []);
    await context.close();
  });
});
