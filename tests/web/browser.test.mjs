// The page in a real Chromium (software WebGL): it draws the home screen, a tap through real
// mouse events starts a level, the built-in player wins level 1 from the page's address and the
// progress is still there after a reload; a tap on the touch screen chooses a battery; stored
// data the game cannot read is kept aside, as on a native build.
//
// Software WebGL runs a few frames a second on a loaded machine, so everything here waits for the
// game's own frames and state, never for a length of time.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  canvasToPage, dump, keepAudioContexts, launchChromium, openPage, pixelsOf, startServer, toHomeScreen,
  waitForDump, waitForFirstFrame, waitForGameFrames,
} from './harness.mjs';

const launched = await launchChromium();
if (!launched.browser) console.log(`# browser tests skipped: ${launched.reason}`);
const kPhone = { width: 390, height: 844 };
// Screenshots (and the one for the docs) go here when VOLTARO_WEB_SHOTS names a folder.
const shots = process.env.VOLTARO_WEB_SHOTS;

// The first base of the first group that holds a battery, with its page point.
function aBattery(d, vw, vh) {
  for (const g of d.board.groups)
    for (const [i, b] of g.bases.entries())
      if (b.battery !== '-' && !b.covered) return { name: `${g.x},${g.y}#${i}`, at: canvasToPage(b.screen, vw, vh) };
  return null;
}

describe('the page in Chromium', { skip: !launched.browser && launched.reason }, () => {
  let server, url;
  before(async () => ({ server, url } = await startServer()));
  after(async () => {
    await launched.browser?.close();
    server?.close();
  });

  // At a device pixel ratio of 2, as most phones draw: the canvas has twice the page's pixels.
  test('draws the home screen at twice the page\'s pixels and starts a level, and the sound, on a click', async () => {
    const { context, page, problems } = await openPage(launched.browser, { viewport: kPhone, scale: 2, initScript: keepAudioContexts });
    await toHomeScreen(page, url);
    const home = await dump(page);
    assert.equal(home.screens.home, true);
    assert.equal(home.level.nowLevel, 1);

    const png = await page.screenshot();
    if (shots) {
      mkdirSync(shots, { recursive: true });
      writeFileSync(join(shots, 'web-phone-home.png'), png);
    }
    const { width, height, data } = await pixelsOf(page, png);
    assert.equal(width, kPhone.width * 2);
    const at = (x, y) => data.slice((y * width + x) * 4, (y * width + x) * 4 + 3);
    // Not blank: many colours over the page.
    const colours = new Set();
    for (let y = 0; y < height; y += 7) for (let x = 0; x < width; x += 7) colours.add(at(x, y).join(','));
    assert.ok(colours.size > 50, `only ${colours.size} colours on the page`);
    // The title: light letters on the dark header, centred in the top band of the canvas.
    const title = { x0: 0.2 * width, x1: 0.8 * width, y0: 0.015 * height, y1: 0.07 * height };
    let light = 0, dark = 0;
    for (let y = Math.round(title.y0); y < title.y1; y += 2)
      for (let x = Math.round(title.x0); x < title.x1; x += 2) {
        const [r, g, b] = at(x, y);
        if (r > 220 && g > 220 && b > 220) ++light;
        else if (r + g + b < 450) ++dark;
      }
    assert.ok(light > 100 && dark > 100, `title area: ${light} light and ${dark} dark samples`);
    // Below the header the board is bright: the title's band is where the layout puts it.
    const [r, g, b] = at(width / 2, Math.round(0.5 * height));
    assert.ok(r + g + b > 450, `board centre is ${[r, g, b]}`);

    // A tap beside the batteries, through the page's real mouse events, starts the level.
    const tap = canvasToPage([562, 900], kPhone.width, kPhone.height);
    await page.mouse.click(tap.x, tap.y);
    const playing = await waitForDump(page, (d) => d.screens.gaming && d.flags.isGameStart, 'play to begin');
    assert.equal(playing.screens.home, false);
    // The first click unlocked the sound.
    const audio = await page.evaluate(() => window.voltaroAudioContexts.map((c) => c.state));
    assert.deepEqual(audio, ['running']);
    assert.deepEqual(problems, []);
    await context.close();
  });

  // Software WebGL draws a pixel ratio of 1 four times faster, and the win needs many frames.
  test('the built-in player, asked for by the address, wins level 1 and the progress outlasts a reload', async () => {
    const { context, page, problems } = await openPage(launched.browser, { viewport: kPhone });
    await page.goto(`${url}?autoplay=1&level=1&debug=1`);
    await waitForFirstFrame(page);
    const won = await waitForDump(page, (d) => d.screens.result && d.GameDatabase.GamingFinalLevel === 2, 'level 1 won');
    assert.equal(won.screens.resultTitle, 'Level Completed!');
    const stored = await page.evaluate(() => localStorage.getItem('voltaro:settings.json'));
    assert.equal(JSON.parse(JSON.parse(stored).GameDatabase).GamingFinalLevel, 2);

    await toHomeScreen(page, url);
    const again = await dump(page);
    assert.equal(again.level.nowLevel, 2);
    assert.equal(again.GameDatabase.GamingFinalLevel, 2);
    assert.equal(again.screens.home, true);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a tap on the touch screen chooses the battery under it, with bars beside the game', async () => {
    // Wider than the game's proportions: the canvas has bars at the sides.
    const view = { width: 700, height: 900 };
    const { context, page } = await openPage(launched.browser, { viewport: view, touch: true });
    await toHomeScreen(page, url);
    const start = canvasToPage([562, 900], view.width, view.height);
    await page.touchscreen.tap(start.x, start.y);
    const playing = await waitForDump(page, (d) => d.screens.gaming && d.flags.isGameStart && !d.flags.isGameStartAnimating, 'play to begin');
    const battery = aBattery(playing, view.width, view.height);
    assert.ok(battery, 'a battery on the board');
    await page.touchscreen.tap(battery.at.x, battery.at.y);
    const chosen = await waitForDump(page, (d) => d.board.chosenBase !== null, 'a chosen battery');
    assert.equal(chosen.board.chosenBase, battery.name);
    await context.close();
  });

  test('a mouse drag that ends outside the page lets go, and the next click chooses a battery', async () => {
    const { context, page } = await openPage(launched.browser, { viewport: kPhone });
    await toHomeScreen(page, url);
    const start = canvasToPage([562, 900], kPhone.width, kPhone.height);
    await page.mouse.click(start.x, start.y);
    const playing = await waitForDump(page, (d) => d.screens.gaming && d.flags.isGameStart && !d.flags.isGameStartAnimating, 'play to begin');
    const battery = aBattery(playing, kPhone.width, kPhone.height);
    // Pressed on the board, let go beyond the page's bottom edge.
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    await page.mouse.move(start.x, kPhone.height + 200, { steps: 4 });
    await page.mouse.up();
    const after = (await dump(page)).frame;
    await waitForGameFrames(page, after + 3);
    await page.mouse.click(battery.at.x, battery.at.y);
    const chosen = await waitForDump(page, (d) => d.board.chosenBase !== null, 'a chosen battery');
    assert.equal(chosen.board.chosenBase, battery.name);
    await context.close();
  });

  // Pressed on one battery, moved in steps and lifted over another base, by mouse and by touch:
  // the two batteries change places for one move.
  for (const pointer of ['mouse', 'touch']) {
    test(`a ${pointer} drag from one battery to another exchanges them for one move`, async () => {
      const touch = pointer === 'touch';
      const { context, page } = await openPage(launched.browser, { viewport: kPhone, touch });
      await toHomeScreen(page, url);
      const start = canvasToPage([562, 900], kPhone.width, kPhone.height);
      if (touch) await page.touchscreen.tap(start.x, start.y);
      else await page.mouse.click(start.x, start.y);
      const playing = await waitForDump(page, (d) => d.screens.gaming && d.flags.isGameStart && !d.flags.isGameStartAnimating, 'play to begin');
      // Level 1: red in 0,0#0 and green in 0,1#0; exchanged, neither group is of one colour.
      const base = (d, x, y, i) => d.board.groups.find((g) => g.x === x && g.y === y).bases[i];
      assert.equal(base(playing, 0, 0, 0).battery, 'red');
      assert.equal(base(playing, 0, 1, 0).battery, 'green');
      const from = canvasToPage(base(playing, 0, 0, 0).screen, kPhone.width, kPhone.height);
      const to = canvasToPage(base(playing, 0, 1, 0).screen, kPhone.width, kPhone.height);
      const moves = playing.level.NowMoveSteps;
      const steps = [1, 2, 3, 4, 5, 6].map((k) => ({ x: from.x + ((to.x - from.x) * k) / 6, y: from.y + ((to.y - from.y) * k) / 6 }));
      if (touch) {
        const cdp = await context.newCDPSession(page);
        const send = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
        await send('touchStart', [from]);
        for (const p of steps) await send('touchMove', [p]);
        await send('touchEnd', []);
      } else {
        await page.mouse.move(from.x, from.y);
        await page.mouse.down();
        for (const p of steps) await page.mouse.move(p.x, p.y);
        await page.mouse.up();
      }
      const done = await waitForDump(page, (d) => d.level.NowMoveSteps === moves - 1, 'the exchange');
      assert.equal(base(done, 0, 0, 0).battery, 'green');
      assert.equal(base(done, 0, 1, 0).battery, 'red');
      assert.equal(done.board.chosenBase, null);
      await context.close();
    });
  }

  test('a stored text the game cannot read is kept aside and the game starts afresh', async () => {
    const seed = () => {
      if (!sessionStorage.getItem('seeded')) {
        sessionStorage.setItem('seeded', '1');
        localStorage.setItem('voltaro:settings.json', '{"GameDatabase": "{\\"GamingFinalLevel\\": 5"');
      }
    };
    const { context, page } = await openPage(launched.browser, { viewport: kPhone, initScript: seed });
    await toHomeScreen(page, url);
    const d = await dump(page);
    assert.equal(d.level.nowLevel, 1);
    const keys = await page.evaluate(() => Object.keys(localStorage).sort());
    const damaged = keys.filter((k) => k.startsWith('voltaro:settings.json.damaged-'));
    assert.equal(damaged.length, 1, keys.join(' '));
    const kept = await page.evaluate((k) => localStorage.getItem(k), damaged[0]);
    assert.equal(kept, '{"GameDatabase": "{\\"GamingFinalLevel\\": 5"');
    await context.close();
  });
});

