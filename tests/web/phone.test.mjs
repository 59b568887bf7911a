// The page as a phone's browser drives it: taps faster than the frames, a touch the system takes
// away, sound that may start only at the end of a touch and stops while the page is hidden, and
// an address with a tester's ?level= that must not move a player's stored progress.
//
// As in browser.test.mjs, everything waits for the game's own frames and state, never for a
// length of time.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  canvasToPage, dump, keepAudioContexts, launchChromium, openPage, startServer, toHomeScreen, waitForDump,
  waitForFirstFrame, waitForGameFrames,
} from './harness.mjs';

const launched = await launchChromium();
if (!launched.browser) console.log(`# phone tests skipped: ${launched.reason}`);
const kPhone = { width: 390, height: 844 };
const base = (d, x, y, i) => d.board.groups.find((g) => g.x === x && g.y === y).bases[i];

// A touch phone's page on level 1, the level begun with a tap beside the batteries and its start
// animation over. Console errors and page errors are collected in `problems`.
async function playingOnATouchPhone(url, initScript) {
  const { context, page, problems } = await openPage(launched.browser, { viewport: kPhone, touch: true, initScript, consoleErrors: true });
  const cdp = await context.newCDPSession(page);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  await page.goto(url);
  return { context, page, problems, touch };
}

async function beginLevel(page, touch) {
  await waitForFirstFrame(page);
  await waitForGameFrames(page, 40);
  const start = canvasToPage([562, 900], kPhone.width, kPhone.height);
  await touch('touchStart', [start]);
  await touch('touchEnd', []);
  return waitForDump(page, (d) => d.screens.gaming && d.flags.isGameStart && !d.flags.isGameStartAnimating, 'play to begin');
}

describe('the page on a phone', { skip: !launched.browser && launched.reason }, () => {
  let server, url;
  before(async () => ({ server, url } = await startServer()));
  after(async () => {
    await launched.browser?.close();
    server?.close();
  });

  test('two taps inside one animation frame exchange the two batteries for one move', async () => {
    const { context, page, problems, touch } = await playingOnATouchPhone(url);
    const playing = await beginLevel(page, touch);
    // Level 1: red in 0,0#0 and green in 0,1#0.
    assert.equal(base(playing, 0, 0, 0).battery, 'red');
    assert.equal(base(playing, 0, 1, 0).battery, 'green');
    const from = canvasToPage(base(playing, 0, 0, 0).screen, kPhone.width, kPhone.height);
    const to = canvasToPage(base(playing, 0, 1, 0).screen, kPhone.width, kPhone.height);
    const moves = playing.level.NowMoveSteps;
    // Both taps in one task of the page: no animation frame can come between them.
    await page.evaluate(([a, b]) => {
      const canvas = document.getElementById('canvas');
      const fire = (type, p, id) => {
        const t = new Touch({ identifier: id, target: canvas, clientX: p.x, clientY: p.y, pageX: p.x, pageY: p.y, screenX: p.x, screenY: p.y });
        const down = type === 'touchstart';
        canvas.dispatchEvent(new TouchEvent(type, { bubbles: true, cancelable: true, touches: down ? [t] : [], targetTouches: down ? [t] : [], changedTouches: [t] }));
      };
      fire('touchstart', a, 1);
      fire('touchend', a, 1);
      fire('touchstart', b, 2);
      fire('touchend', b, 2);
    }, [from, to]);
    const done = await waitForDump(page, (d) => d.level.NowMoveSteps !== moves && d.board.chosenBase === null, 'the exchange');
    assert.equal(done.level.NowMoveSteps, moves - 1);
    assert.equal(base(done, 0, 0, 0).battery, 'green');
    assert.equal(base(done, 0, 1, 0).battery, 'red');
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('two mouse clicks inside one animation frame exchange the two batteries too', async () => {
    const { context, page, problems } = await openPage(launched.browser, { viewport: kPhone });
    await toHomeScreen(page, url);
    const start = canvasToPage([562, 900], kPhone.width, kPhone.height);
    await page.mouse.click(start.x, start.y);
    const playing = await waitForDump(page, (d) => d.screens.gaming && d.flags.isGameStart && !d.flags.isGameStartAnimating, 'play to begin');
    const from = canvasToPage(base(playing, 0, 0, 0).screen, kPhone.width, kPhone.height);
    const to = canvasToPage(base(playing, 0, 1, 0).screen, kPhone.width, kPhone.height);
    const moves = playing.level.NowMoveSteps;
    await page.evaluate(([a, b]) => {
      const canvas = document.getElementById('canvas');
      const fire = (type, p) => canvas.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, button: 0, buttons: type === 'mousedown' ? 1 : 0, clientX: p.x, clientY: p.y }));
      fire('mousedown', a);
      fire('mouseup', a);
      fire('mousedown', b);
      fire('mouseup', b);
    }, [from, to]);
    const done = await waitForDump(page, (d) => d.level.NowMoveSteps !== moves && d.board.chosenBase === null, 'the exchange');
    assert.equal(done.level.NowMoveSteps, moves - 1);
    assert.equal(base(done, 0, 0, 0).battery, 'green');
    assert.equal(base(done, 0, 1, 0).battery, 'red');
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a touch cancelled on the home screen starts nothing; the next tap starts the level', async () => {
    const { context, page, problems, touch } = await playingOnATouchPhone(url);
    await waitForFirstFrame(page);
    await waitForGameFrames(page, 40);
    const start = canvasToPage([562, 900], kPhone.width, kPhone.height);
    // Lifted there, this touch would start level 1.
    await touch('touchStart', [start]);
    await waitForDump(page, (d) => d.flags.isDrag, 'the press');
    await touch('touchCancel', []);
    const cancelled = await waitForDump(page, (d) => !d.flags.isDrag, 'the cancelled touch to end');
    const later = await waitForGameFrames(page, cancelled.frame + 60);
    assert.equal(later.screens.home, true);
    assert.equal(later.flags.isGameStart, false);
    await touch('touchStart', [start]);
    await touch('touchEnd', []);
    await waitForDump(page, (d) => d.screens.gaming && d.flags.isGameStart, 'play to begin');
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a touch the system cancels spends no move and leaves the batteries where they were', async () => {
    const { context, page, problems, touch } = await playingOnATouchPhone(url);
    const playing = await beginLevel(page, touch);
    const from = canvasToPage(base(playing, 0, 0, 0).screen, kPhone.width, kPhone.height);
    const to = canvasToPage(base(playing, 0, 1, 0).screen, kPhone.width, kPhone.height);
    const moves = playing.level.NowMoveSteps;
    // A drag from red to green, taken away over green: lifted there, it would exchange them.
    await touch('touchStart', [from]);
    for (const k of [1, 2, 3, 4, 5, 6]) await touch('touchMove', [{ x: from.x + ((to.x - from.x) * k) / 6, y: from.y + ((to.y - from.y) * k) / 6 }]);
    const dragged = await waitForDump(page, (d) => d.board.chosenBase === '0,0#0', 'the battery lifted by the drag');
    assert.equal(dragged.flags.isDrag, true);
    await touch('touchCancel', []);
    const cancelled = await waitForDump(page, (d) => !d.flags.isDrag, 'the cancelled touch to end');
    // Well after the cancel, nothing has moved and no move is spent.
    const settled = await waitForGameFrames(page, cancelled.frame + 60);
    assert.equal(settled.level.NowMoveSteps, moves);
    assert.equal(base(settled, 0, 0, 0).battery, 'red');
    assert.equal(base(settled, 0, 1, 0).battery, 'green');
    assert.equal(settled.board.chosenBase, null);
    assert.equal(settled.screens.gaming, true);

    // The same drag lifted over green exchanges them: the cancel was what kept them in place.
    await touch('touchStart', [from]);
    for (const k of [1, 2, 3, 4, 5, 6]) await touch('touchMove', [{ x: from.x + ((to.x - from.x) * k) / 6, y: from.y + ((to.y - from.y) * k) / 6 }]);
    await touch('touchEnd', []);
    const exchanged = await waitForDump(page, (d) => d.level.NowMoveSteps === moves - 1, 'the exchange');
    assert.equal(base(exchanged, 0, 0, 0).battery, 'green');
    assert.equal(base(exchanged, 0, 1, 0).battery, 'red');
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('sound starts with the first real tap, stops while the page is hidden and comes back when it shows', async () => {
    const { context, page, problems } = await playingOnATouchPhone(url, keepAudioContexts);
    // Playwright's own page.evaluate runs as a user gesture, which would unlock the sound by
    // itself: until the tap, the page is read through the protocol without one.
    const cdp = await context.newCDPSession(page);
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    const read = async (expression) => (await cdp.send('Runtime.evaluate', { expression, returnByValue: true, userGesture: false })).result.value;
    const until = async (expression, what) => {
      for (let tries = 0; !(await read(expression)); ++tries) {
        if (tries > 3000) throw new Error(`gave up waiting for ${what}`);
        await new Promise((ok) => setTimeout(ok, 50));
      }
    };
    await until('typeof Module !== "undefined" && Module.voltaroReady && Module._VoltaroFramesDrawn() > 0', 'the first frame');
    await until('JSON.parse(Module.UTF8ToString(Module._VoltaroDump())).frame >= 40', 'frame 40');
    // No touch yet: the browser keeps the page silent, and nothing has activated it.
    assert.deepEqual(await read('window.voltaroAudioContexts.map((c) => c.state)'), ['suspended']);
    assert.equal(await read('navigator.userActivation.hasBeenActive'), false);
    // One real tap through the browser's touch input.
    const start = canvasToPage([562, 900], kPhone.width, kPhone.height);
    await touch('touchStart', [start]);
    await touch('touchEnd', []);
    await until('window.voltaroAudioContexts[0].state === "running"', 'the sound to start');
    const playing = await waitForDump(page, (d) => d.screens.gaming && d.flags.isGameStart, 'play to begin');
    assert.equal(playing.screens.home, false);

    // Headless Chromium keeps its pages visible (minimising the window or showing another tab
    // changes nothing), so the page is told it is hidden the way the browser tells it: its
    // visibility state and a visibilitychange event.
    const setHidden = (hidden) =>
      page.evaluate((h) => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
        document.dispatchEvent(new Event('visibilitychange'));
      }, hidden);
    await setHidden(true);
    await page.waitForFunction(() => window.voltaroAudioContexts[0].state === 'suspended', null, { timeout: 60000, polling: 50 });
    const away = await dump(page);
    await setHidden(false);
    await page.waitForFunction(() => window.voltaroAudioContexts[0].state === 'running', null, { timeout: 60000, polling: 50 });
    // Shown again, the game goes on.
    await waitForGameFrames(page, away.frame + 5);
    assert.equal(await page.evaluate(() => window.voltaroAudioContexts.length), 1);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a ?level= link without the debug flag leaves a stored level 5 alone; with it, the tester gets the level', async () => {
    // A player at level 5, as the game stores it.
    const seed = () => {
      if (!sessionStorage.getItem('seeded')) {
        sessionStorage.setItem('seeded', '1');
        localStorage.setItem('voltaro:settings.json', JSON.stringify({ GameDatabase: JSON.stringify({ GamingFinalLevel: 5 }) }));
      }
    };
    const { context, page } = await openPage(launched.browser, { viewport: kPhone, initScript: seed });
    const stored = () => page.evaluate(() => JSON.parse(JSON.parse(localStorage.getItem('voltaro:settings.json')).GameDatabase).GamingFinalLevel);
    await toHomeScreen(page, `${url}?level=1&seed=3`);
    const player = await dump(page);
    assert.equal(player.level.nowLevel, 5);
    assert.equal(player.GameDatabase.GamingFinalLevel, 5);
    assert.equal(await stored(), 5);

    // Reloaded with the same link: still level 5.
    await page.reload();
    await waitForFirstFrame(page);
    await waitForGameFrames(page, 40);
    assert.equal((await dump(page)).level.nowLevel, 5);
    assert.equal(await stored(), 5);

    // The tester's address takes it.
    await toHomeScreen(page, `${url}?level=1&debug=1`);
    assert.equal((await dump(page)).level.nowLevel, 1);
    await context.close();
  });
});
