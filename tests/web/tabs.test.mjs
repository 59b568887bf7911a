// Tabs and storage in a real Chromium: one tab plays and a second one offers to take over (with
// Web Locks and BroadcastChannel, and with storage events alone); a tab that fell behind cannot
// write its older record over a newer one; storage that refuses a save is told in the game once
// and the game plays on (a move is spent and scored).
//
// Everything waits for the game's own frames and state, or for the page's notice, never for a
// length of time.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { dump, launchChromium, startServer, waitForDump, waitForFirstFrame, waitForGameFrames } from './harness.mjs';

const launched = await launchChromium();
if (!launched.browser) console.log(`# tab tests skipped: ${launched.reason}`);
const kPhone = { width: 390, height: 844 };
const kCannotSave = 'Progress cannot be saved in this browser';
const kRecordKey = 'voltaro:settings.json';
const kGenerationKey = 'voltaro-generation';

// A stored record at `level`, as the game writes it (the fields it lacks take their defaults).
const recordAt = (level) => JSON.stringify({ GameDatabase: JSON.stringify({ GamingFinalLevel: level }) });
const storedLevel = (text) => JSON.parse(JSON.parse(text).GameDatabase).GamingFinalLevel;

async function storageState(page) {
  return page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._VoltaroStorageState())));
}

async function stored(page) {
  return page.evaluate(([r, g]) => ({ record: localStorage.getItem(r), generation: localStorage.getItem(g) }),
    [kRecordKey, kGenerationKey]);
}

// The page's tab notice: its text when shown, else null.
async function notice(page) {
  return page.evaluate(() => {
    const box = document.getElementById('tabs');
    return box.hidden ? null : document.getElementById('tabs-text').textContent;
  });
}

async function waitForNotice(page, text) {
  await page.waitForFunction((t) => {
    const box = document.getElementById('tabs');
    return !box.hidden && document.getElementById('tabs-text').textContent === t;
  }, text, { timeout: 60000, polling: 50 });
}

// Headless Chromium keeps its pages visible, so the page is told it is hidden (or shown) the way
// the browser tells it: its visibility state and a visibilitychange event.
async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

const gameLoaded = (page) => page.evaluate(() => document.querySelector('script[src="voltaro.js"]') !== null);

describe('tabs and storage in Chromium', { skip: !launched.browser && launched.reason }, () => {
  let server, url;
  before(async () => ({ server, url } = await startServer()));
  after(async () => {
    await launched.browser?.close();
    server?.close();
  });

  // How the tabs reach each other: what the page finds in the browser.
  const transports = [
    { name: 'Web Locks and a BroadcastChannel', init: null },
    {
      name: 'storage events alone',
      init: () => {
        Object.defineProperty(Navigator.prototype, 'locks', { configurable: true, get: () => undefined });
        delete window.BroadcastChannel;
      },
    },
  ];
  for (const transport of transports) {
    test(`a second tab offers to play here and takes over, over ${transport.name}`, async () => {
      const context = await launched.browser.newContext({ viewport: kPhone });
      if (transport.init) await context.addInitScript(transport.init);
      // Progress from an earlier visit: level 5.
      await context.addInitScript(([key, text]) => {
        if (!localStorage.getItem('seeded')) {
          localStorage.setItem('seeded', '1');
          localStorage.setItem(key, text);
        }
      }, [kRecordKey, recordAt(5)]);
      const problems = [];
      const first = await context.newPage();
      first.on('pageerror', (e) => problems.push(e.message));
      await first.goto(url);
      await waitForFirstFrame(first);
      await waitForGameFrames(first, 40);
      assert.equal((await dump(first)).level.nowLevel, 5);
      assert.equal(await notice(first), null);
      // The first tab's progress is in its memory only: storage loses its copy, so the second tab
      // can only see level 5 if the first one saves as it hands over.
      await first.evaluate((key) => localStorage.removeItem(key), kRecordKey);

      const second = await context.newPage();
      second.on('pageerror', (e) => problems.push(e.message));
      await second.goto(url);
      await waitForNotice(second, 'Voltaro is open in another tab.');
      assert.equal(await gameLoaded(second), false, 'the second tab does not start the game');
      // The first tab plays on meanwhile.
      const before = (await dump(first)).frame;
      await waitForGameFrames(first, before + 5);

      await second.click('#tabs-play');
      await waitForFirstFrame(second);
      await waitForGameFrames(second, 40);
      await waitForNotice(first, 'Voltaro moved to another tab.');
      assert.equal(await notice(second), null);
      const taken = await dump(second);
      assert.equal(taken.level.nowLevel, 5, 'the second tab plays on from what the first stored');
      assert.equal(storedLevel((await stored(second)).record), 5);

      // The first tab has stopped: its frames stand still and it writes nothing more, though it
      // goes to the background (where a playing tab saves) and its page is left.
      const firstState = await storageState(first);
      assert.equal(firstState.stopped, true);
      const stoppedAt = (await dump(first)).frame;
      await waitForGameFrames(second, taken.frame + 30);
      assert.equal((await dump(first)).frame, stoppedAt);
      // The second tab commits a newer record: hidden, it saves.
      const secondStart = await storageState(second);
      assert.ok(secondStart.generation >= firstState.generation, 'the second tab read what the first stored');
      await setHidden(second, true);
      await setHidden(second, false);
      const newer = await stored(second);
      assert.equal(Number(newer.generation), secondStart.generation + 1, 'the second tab stored the next generation');
      await setHidden(first, true);
      await first.evaluate(() => window.dispatchEvent(new Event('beforeunload')));
      assert.deepEqual(await stored(second), newer, "the stopped tab's state never overwrites the newer record");

      // The first tab takes the game back: it reloads, the second stops and says so.
      await first.click('#tabs-play');
      await waitForNotice(second, 'Voltaro moved to another tab.');
      await waitForFirstFrame(first);
      await waitForGameFrames(first, 40);
      assert.equal(await notice(first), null);
      assert.equal((await dump(first)).level.nowLevel, 5);
      assert.equal((await storageState(second)).stopped, true);
      assert.deepEqual(problems, []);
      await context.close();
    });
  }

  test('a tab that fell behind cannot store its older record over a newer one', async () => {
    const context = await launched.browser.newContext({ viewport: kPhone });
    const page = await context.newPage();
    await page.goto(url);
    await waitForFirstFrame(page);
    await waitForGameFrames(page, 40);
    // Going to the background saves, one generation up each time.
    const start = await storageState(page);
    await setHidden(page, true);
    await setHidden(page, false);
    const saved = await stored(page);
    assert.equal(Number(saved.generation), start.generation + 1);
    assert.equal((await storageState(page)).generation, start.generation + 1);
    assert.equal(storedLevel(saved.record), 1);

    // Meanwhile another tab (say one that took the game without an answer from this one) won up
    // to level 9 and stored it: a newer generation.
    const newer = { record: recordAt(9), generation: String(start.generation + 2) };
    await page.evaluate(([r, g, n]) => {
      localStorage.setItem(r, n.record);
      localStorage.setItem(g, n.generation);
    }, [kRecordKey, kGenerationKey, newer]);
    await setHidden(page, true);
    assert.deepEqual(await stored(page), newer, 'the newer record stays');
    const state = await storageState(page);
    assert.equal(state.stopped, true, 'the stale tab stops');
    assert.equal(state.saveWarnings, 0, 'a refused write is not a storage failure');
    await waitForNotice(page, 'Voltaro moved to another tab.');
    await setHidden(page, false);
    await setHidden(page, true);
    assert.deepEqual(await stored(page), newer, 'and it stays after the stale tab comes back and leaves');
    await context.close();
  });

  // Storage that refuses every save: the player is told once, in the game, and plays on.
  const refusals = [
    {
      name: 'storage blocked',
      init: () => {
        Object.defineProperty(window, 'localStorage', {
          configurable: true,
          get: () => { throw new DOMException('The operation is insecure.', 'SecurityError'); },
        });
      },
    },
    {
      name: 'storage full',
      init: () => {
        Storage.prototype.setItem = function () {
          throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        };
      },
    },
  ];
  for (const refusal of refusals) {
    test(`with ${refusal.name}, a save that fails is told once and play goes on`, async () => {
      const context = await launched.browser.newContext({ viewport: kPhone });
      await context.addInitScript(refusal.init);
      const page = await context.newPage();
      const problems = [];
      page.on('pageerror', (e) => problems.push(e.message));
      // The start commits the store, and so does going to the background; the built-in player
      // then spends a move, which the game counts and shows, so play goes on past the refusal.
      await page.goto(`${url}?autoplay=1&level=1&debug=1`);
      await waitForFirstFrame(page);
      let shown = 0, showing = false;
      const watch = (d) => {
        const now = d.screens.broadcast === kCannotSave;
        if (now && !showing) ++shown;
        showing = now;
        return d;
      };
      const told = watch(await waitForDump(page, (d) => watch(d).screens.broadcast === kCannotSave, 'the message'));
      assert.equal(told.screens.broadcast, kCannotSave);
      const begun = watch(await waitForDump(page, (d) => watch(d).screens.gaming && d.flags.isGameStart, 'play to begin'));
      const moves = begun.level.NowMoveSteps;
      const score = Number(begun.screens.scoreText);
      const moved = await waitForDump(page, (d) => watch(d).level.NowMoveSteps < moves &&
        d.screens.movesText === String(d.level.NowMoveSteps) && Number(d.screens.scoreText) > score, 'a move spent and scored');
      assert.equal(moved.level.NowMoveSteps, moves - 1, 'one move is spent');
      assert.equal(moved.screens.movesText, String(moves - 1), 'and the counter on screen shows it');
      assert.ok(Number(moved.screens.scoreText) > score, `the score rose from ${score} to ${moved.screens.scoreText}`);
      for (const hidden of [true, false, true, false]) {
        await setHidden(page, hidden);
        watch(await dump(page));
      }
      // Past the message's time on screen after the last of those saves.
      const last = (await dump(page)).frame;
      await waitForDump(page, (d) => watch(d).frame >= last + 300, 'five more seconds of play');
      assert.equal(shown, 1, 'the message shows once');
      const state = await storageState(page);
      assert.equal(state.saveWarnings, 1);
      assert.equal(state.stopped, false, 'the game plays on');
      assert.deepEqual(problems, []);
      await context.close();
    });
  }
});
