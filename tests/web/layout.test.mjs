// The page's layout on phones: the top row and the bottom bar kept inside the safe area a notch
// and a home indicator leave, the hint to turn a phone held sideways, and the cap on the pixel
// ratio the page draws at.
//
// As in the other browser tests, everything waits for the game's own frames and state.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { canvasToPage, kCanvas, launchChromium, startServer, waitForDump, waitForFirstFrame, waitForGameFrames } from './harness.mjs';

const launched = await launchChromium();
if (!launched.browser) console.log(`# layout tests skipped: ${launched.reason}`);
const kPhone = { width: 390, height: 844 };
// Canvas points per CSS pixel on the 390 × 844 page (the canvas fits its height).
const kUnits = 1 / Math.min(kPhone.width / kCanvas.w, kPhone.height / kCanvas.h);
const top = (r) => r[1] + r[3];

async function phonePage(url, { viewport = kPhone, deviceScaleFactor = 1, touch = true, init, safeArea } = {}) {
  const context = await launched.browser.newContext({ viewport, deviceScaleFactor, hasTouch: touch, isMobile: touch });
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  // The browser's own env(safe-area-inset-*), as a phone with a notch reports them.
  if (safeArea) await (await context.newCDPSession(page)).send('Emulation.setSafeAreaInsetsOverride', { insets: safeArea });
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(m.text());
  });
  await page.goto(url);
  return { context, page, problems };
}

// Level 1 begun with a tap beside the batteries, its start animation over.
async function playing(page) {
  await waitForFirstFrame(page);
  await waitForGameFrames(page, 40);
  const start = canvasToPage([562, 900], kPhone.width, kPhone.height);
  await page.mouse.click(start.x, start.y);
  return waitForDump(page, (d) => d.screens.gaming && d.flags.isGameStart && !d.flags.isGameStartAnimating, 'play to begin');
}

describe('the page on a phone: layout', { skip: !launched.browser && launched.reason }, () => {
  let server, url, plain;
  before(async () => {
    ({ server, url } = await startServer());
    // Where the top row and the bottom bar are with nothing hidden, to compare with.
    const { context, page } = await phonePage(url);
    plain = (await playing(page)).layout;
    await context.close();
  });
  after(async () => {
    await launched.browser?.close();
    server?.close();
  });

  test('without insets the top row sits where a notch would cover it', () => {
    assert.deepEqual(plain.safeArea, [0, 0, kCanvas.w, kCanvas.h]);
    assert.ok(top(plain.levelText) > kCanvas.h - 47 * kUnits, 'the fixture must show the fault a notch makes');
    assert.ok(plain.feverIcon[1] < 34 * kUnits + 1, 'and the bottom bar reaches down to where the home indicator is');
  });

  // The simulated notch (a tester's address), insets of several sizes, and the browser's own
  // env(safe-area-inset-*), set through the protocol where this Chromium has the override.
  const cases = [
    { what: 'a notch of 47 px and a home indicator of 34 px', query: '?debug=1&notch=47,0,34,0', insets: [47, 34] },
    { what: 'a deeper notch with no home indicator', query: '?debug=1&notch=80,0,0,0', insets: [80, 0] },
    { what: 'a notch asked for without the debug flag is not taken', query: '?notch=47,0,34,0', insets: [0, 0] },
    { what: 'the browser\'s own safe-area insets', query: '', insets: [47, 34], override: { top: 47, bottom: 34 } },
  ];
  for (const c of cases) {
    test(`the top row and the bottom bar stay inside the safe area: ${c.what}`, async (t) => {
      let opened;
      try {
        opened = await phonePage(`${url}${c.query}`, { deviceScaleFactor: 3, safeArea: c.override });
      } catch (e) {
        if (!c.override) throw e;
        t.skip(`this Chromium cannot set safe-area insets: ${e.message}`);
        return;
      }
      const { context, page, problems } = opened;
      const d = await playing(page);
      const [insetTop, insetBottom] = c.insets;
      const safe = d.layout.safeArea;
      assert.ok(Math.abs(top(safe) - (kCanvas.h - insetTop * kUnits)) <= 1, `safe top ${top(safe)}`);
      assert.ok(Math.abs(safe[1] - insetBottom * kUnits) <= 1, `safe bottom ${safe[1]}`);
      for (const name of ['levelText', 'money']) {
        assert.ok(top(d.layout[name]) <= top(safe), `${name} ${d.layout[name]} is below the notch`);
        // Moved by what is hidden, no more.
        assert.ok(Math.abs(top(d.layout[name]) - (top(plain[name]) - insetTop * kUnits)) <= 1, `${name} moved by the inset`);
      }
      for (const name of ['feverBar', 'feverIcon']) {
        assert.ok(d.layout[name][1] >= safe[1], `${name} ${d.layout[name]} is above the home indicator`);
        assert.ok(Math.abs(d.layout[name][1] - (plain[name][1] + insetBottom * kUnits)) <= 1, `${name} moved by the inset`);
      }
      // The board stays clear of the bottom bar that rose.
      const barTop = top(d.layout.feverIcon);
      for (const g of d.board.groups)
        for (const b of g.bases) assert.ok(b.screen[1] > barTop, `base ${g.x},${g.y} at ${b.screen} is above the bar (${barTop})`);
      assert.deepEqual(problems, []);
      await context.close();
    });
  }

  const turnCases = [
    { what: 'a phone held sideways', viewport: { width: 844, height: 390 }, touch: true, shown: true },
    { what: 'a phone held upright', viewport: kPhone, touch: true, shown: false },
    { what: 'a desktop window', viewport: { width: 1280, height: 720 }, touch: false, shown: false },
    { what: 'a short desktop window with a mouse', viewport: { width: 844, height: 390 }, touch: false, shown: false },
  ];
  // The hint follows the page's size live, as a phone turned in the hand: one page for touch and
  // one for a mouse, each resized from case to case.
  const turnPages = new Map();
  for (const [i, c] of turnCases.entries()) {
    const last = !turnCases.slice(i + 1).some((o) => o.touch === c.touch);
    test(`the hint to turn the phone: ${c.what} ${c.shown ? 'shows it' : 'does not'}`, async () => {
      if (!turnPages.has(c.touch)) turnPages.set(c.touch, await phonePage(url, { viewport: c.viewport, touch: c.touch }));
      const { page, problems } = turnPages.get(c.touch);
      await page.setViewportSize(c.viewport);
      await waitForFirstFrame(page);
      const hint = await page.evaluate(() => {
        const el = document.getElementById('turn');
        const r = el.getBoundingClientRect();
        const middle = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
        return { display: getComputedStyle(el).display, text: el.textContent, covers: [r.left, r.top, r.width, r.height], onTop: el.contains(middle) };
      });
      if (c.shown) {
        assert.equal(hint.display, 'flex');
        assert.match(hint.text, /turn your phone/i);
        assert.deepEqual(hint.covers, [0, 0, c.viewport.width, c.viewport.height]);
        assert.equal(hint.onTop, true);
      } else {
        assert.equal(hint.display, 'none');
        assert.equal(hint.onTop, false);
      }
      // The game runs under the hint all the same.
      await waitForDump(page, (d) => d.screens.home, 'the home screen');
      assert.deepEqual(problems, []);
      if (last) await turnPages.get(c.touch).context.close();
    });
  }

  // The drawing buffer of a 390 × 844 page.
  const ratioCases = [
    { what: 'ratio 3 draws at the default cap of 2', dpr: 3, query: '', buffer: [780, 1688], tap: true },
    { what: 'ratio 1 stays at 1', dpr: 1, query: '', buffer: [390, 844] },
    { what: 'a tester lifts the cap to 3', dpr: 3, query: '?debug=1&dpr=3', buffer: [1170, 2532] },
    { what: 'the cap asked for without the debug flag is not taken', dpr: 3, query: '?dpr=3', buffer: [780, 1688] },
    { what: 'a cap out of range keeps the default', dpr: 3, query: '?debug=1&dpr=9', buffer: [780, 1688] },
    { what: 'the stored setting of 1.5', dpr: 3, query: '', setting: '1.5', buffer: [585, 1266], tap: true },
    { what: 'a cap above the ratio changes nothing', dpr: 2, query: '?debug=1&dpr=3', buffer: [780, 1688] },
  ];
  for (const c of ratioCases) {
    test(`the pixel ratio cap: ${c.what}`, async () => {
      const init = c.setting ? `localStorage.setItem('voltaro-pixel-ratio-cap', ${JSON.stringify(c.setting)})` : undefined;
      const { context, page } = await phonePage(`${url}${c.query}`, { deviceScaleFactor: c.dpr, init });
      await waitForFirstFrame(page);
      await waitForGameFrames(page, 5);
      const buffer = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
      assert.deepEqual(buffer, c.buffer);
      // A tap still lands where it is drawn: the game's screen is the capped buffer.
      if (c.tap) assert.equal((await playing(page)).level.nowLevel, 1);
      await context.close();
    });
  }
});
