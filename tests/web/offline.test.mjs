// The page as an installed app in Chromium: the wasm and data come by the page's preloads (one
// fetch each, started beside the script's); after a first visit a reload with no network (the server stopped
// and the browser offline) plays level 1; a new build replaces the kept one on the next visit;
// and the page meets what browsers ask of an installable app, checked against the web app
// manifest's rules: its members, icons fetched and decoded at their stated sizes (the maskable
// one inside its safe circle), a service worker controlling the page, and the start address
// served offline.
//
// Each test serves its own copy of the packed build, so a test can change it or stop its server.
import assert from 'node:assert/strict';
import { appendFileSync, cpSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import { pack } from '../../web/pack.mjs';
import { serve } from '../../web/serve.mjs';
import { canvasToPage, dump, kWebBuild, launchChromium, waitForDump, waitForFirstFrame, waitForGameFrames } from './harness.mjs';

const launched = await launchChromium();
if (!launched.browser) console.log(`# offline tests skipped: ${launched.reason}`);
const kPhone = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true };
// What the packed build serves, its compressed copies and the files it is packed from.
const kServed = /^(voltaro\.(html|js|wasm|data|webmanifest)|voltaro-[0-9a-f]{12}\.(js|wasm|data)|icon-[a-z0-9-]+\.png|apple-touch-icon\.png|sw\.js)(\.br|\.gz)?$/;
const temp = mkdtempSync(join(tmpdir(), 'voltaro-offline-'));

// A copy of the packed build on its own server.
async function ownCopy(name) {
  const dir = join(temp, name);
  for (const f of readdirSync(kWebBuild))
    if (kServed.test(f)) cpSync(join(kWebBuild, f), join(dir, f), { preserveTimestamps: true });
  const server = await serve(dir);
  const stop = () => new Promise((ok) => {
    server.close(ok);
    server.closeAllConnections();
  });
  return { dir, server, stop, url: `http://127.0.0.1:${server.address().port}/` };
}

// Resolves once a service worker controls the page and has finished installing (its cache full).
async function controlled(page) {
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => navigator.serviceWorker.controller ||
    new Promise((ok) => navigator.serviceWorker.addEventListener('controllerchange', ok, { once: true }))));
}

const cacheNames = (page) => page.evaluate(() => caches.keys());

// Starts level 1 from the home screen with a tap, and chooses a battery: the game plays.
async function playLevelOne(page) {
  await waitForGameFrames(page, 40);
  const home = await dump(page);
  assert.equal(home.screens.home, true);
  assert.equal(home.level.nowLevel, 1);
  const { width, height } = kPhone.viewport;
  const start = canvasToPage([562, 900], width, height);
  await page.touchscreen.tap(start.x, start.y);
  const playing = await waitForDump(page, (d) => d.screens.gaming && d.flags.isGameStart && !d.flags.isGameStartAnimating, 'play to begin');
  let battery = null;
  for (const g of playing.board.groups)
    for (const [i, b] of g.bases.entries())
      if (!battery && b.battery !== '-' && !b.covered) battery = { name: `${g.x},${g.y}#${i}`, at: canvasToPage(b.screen, width, height) };
  assert.ok(battery, 'a battery on the board');
  await page.touchscreen.tap(battery.at.x, battery.at.y);
  const chosen = await waitForDump(page, (d) => d.board.chosenBase !== null, 'a chosen battery');
  assert.equal(chosen.board.chosenBase, battery.name);
}

describe('the installed page', { skip: !launched.browser && launched.reason }, () => {
  after(async () => {
    await launched.browser?.close();
    rmSync(temp, { recursive: true, force: true });
  });

  test('loads the wasm and data by its preloads, and reloads offline to play level 1', async () => {
    const site = await ownCopy('offline');
    const context = await launched.browser.newContext(kPhone);
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    try {
      await page.goto(site.url);
      await waitForFirstFrame(page);
      const build = await page.evaluate(() => voltaroBuild);
      const loads = await page.evaluate(() => performance.getEntriesByType('resource').map((e) =>
        ({ name: new URL(e.name).pathname, by: e.initiatorType, start: e.startTime, end: e.responseEnd })));
      const script = loads.find((l) => l.name === `/${build.files['voltaro.js']}`);
      assert.ok(script, 'the script was loaded');
      for (const name of ['voltaro.wasm', 'voltaro.data']) {
        const hashed = `/${build.files[name]}`, found = loads.filter((l) => l.name === hashed);
        // One fetch, the preload's, which the runtime took over; asked for before the script came.
        assert.deepEqual(found.map((l) => l.by), ['link'], `${name} comes by its preload`);
        assert.ok(found[0].start < script.end, `${name} asked for at ${found[0].start} ms, the script in at ${script.end} ms`);
      }
      await controlled(page);
      assert.deepEqual(await cacheNames(page), [`voltaro-${build.version}`]);
      await site.stop();
      await context.setOffline(true);
      const responses = [];
      page.on('response', (r) => responses.push(r));
      await page.reload();
      await waitForFirstFrame(page);
      assert.equal(await page.evaluate(() => voltaroBuild.version), build.version);
      assert.ok(responses.length >= 4, `${responses.length} responses`);
      for (const r of responses) assert.ok(r.fromServiceWorker(), `${r.url()} from the service worker`);
      await playLevelOne(page);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
      await site.stop();
    }
  });

  test('a new build replaces the kept one on the next visit', async () => {
    const site = await ownCopy('update');
    const context = await launched.browser.newContext(kPhone);
    const page = await context.newPage();
    try {
      await page.goto(site.url);
      await waitForFirstFrame(page);
      await controlled(page);
      const first = await page.evaluate(() => voltaroBuild);
      assert.deepEqual(await cacheNames(page), [`voltaro-${first.version}`]);

      // Another build: the script differs (a comment more), so its name and the version do.
      appendFileSync(join(site.dir, 'voltaro.js'), '\n// built again\n');
      const second = pack(site.dir);
      assert.notEqual(second.version, first.version);
      await page.reload();
      await waitForFirstFrame(page);
      assert.equal(await page.evaluate(() => voltaroBuild.version), second.version);
      // The new worker takes over and deletes the old build's cache.
      const want = [`voltaro-${second.version}`];
      for (let tries = 0; JSON.stringify(await cacheNames(page)) !== JSON.stringify(want); ++tries) {
        assert.ok(tries < 600, `the caches are still ${await cacheNames(page)}`);
        await page.waitForTimeout(100);
      }
      const kept = await page.evaluate(async (f) => {
        const cache = await caches.open((await caches.keys())[0]);
        return { script: !!(await cache.match(f)), page: await (await cache.match('voltaro.html')).text(),
                 keys: (await cache.keys()).map((r) => r.url) };
      }, second.files['voltaro.js']);
      assert.ok(kept.script, `the new script is kept, not ${kept.keys}`);
      assert.ok(kept.page.includes(`"version":"${second.version}"`), 'the kept page is the new build\'s');

      // With no network the new build is what plays.
      await site.stop();
      await context.setOffline(true);
      await page.reload();
      await waitForFirstFrame(page);
      assert.equal(await page.evaluate(() => voltaroBuild.files['voltaro.js']), second.files['voltaro.js']);
    } finally {
      await context.close();
      await site.stop();
    }
  });

  test('meets the web app manifest\'s rules for an installable app', async () => {
    const site = await ownCopy('install');
    const context = await launched.browser.newContext(kPhone);
    const page = await context.newPage();
    try {
      await page.goto(site.url);
      await waitForFirstFrame(page);
      await controlled(page);
      const found = await page.evaluate(async () => {
        const link = document.querySelector('link[rel="manifest"]');
        const r = await fetch(link.href);
        return { href: link.href, status: r.status, type: r.headers.get('content-type'), text: await r.text(),
                 themeMeta: document.querySelector('meta[name="theme-color"]')?.content,
                 apple: document.querySelector('link[rel="apple-touch-icon"]')?.href };
      });
      assert.equal(found.status, 200);
      assert.equal(found.type, 'application/manifest+json');
      const manifest = JSON.parse(found.text);
      const base = new URL(found.href);

      // The members an install needs, each of the kind the manifest's rules ask.
      for (const member of ['name', 'short_name']) assert.ok(typeof manifest[member] === 'string' && manifest[member].trim(), member);
      assert.ok(manifest.short_name.length <= 12, `short_name "${manifest.short_name}" fits under an icon`);
      assert.ok(['standalone', 'fullscreen', 'minimal-ui'].includes(manifest.display), `display ${manifest.display}`);
      assert.equal(manifest.orientation, 'portrait');
      const scope = new URL(manifest.scope, base), start = new URL(manifest.start_url, base);
      assert.equal(start.origin, base.origin);
      assert.ok(start.pathname.startsWith(scope.pathname), `${start} within ${scope}`);
      const colours = await page.evaluate((list) => list.map((c) => typeof c === 'string' && CSS.supports('color', c)),
        [manifest.theme_color, manifest.background_color]);
      assert.deepEqual(colours, [true, true], 'theme and background colours');
      assert.equal(found.themeMeta, manifest.theme_color, 'the page\'s theme colour is the manifest\'s');

      // Every icon as the browser fetches and decodes it, at every size it is said to have.
      const icons = [...manifest.icons.map((i) => ({ ...i, src: new URL(i.src, base).href })),
                     { src: found.apple, sizes: '180x180', type: 'image/png', purpose: 'apple' }];
      const sizes = new Set();
      for (const icon of icons) {
        const got = await page.evaluate(async (src) => {
          const r = await fetch(src);
          const bitmap = await createImageBitmap(await r.blob());
          const c = new OffscreenCanvas(bitmap.width, bitmap.height);
          const g = c.getContext('2d');
          g.drawImage(bitmap, 0, 0);
          const n = bitmap.width;
          // What lies outside the middle 80 % circle, and what lies at the centre.
          const px = g.getImageData(0, 0, n, n).data, corner = Array.from(px.slice(0, 4));
          let outsideDiffers = 0, insideDiffers = 0;
          for (let y = 0; y < n; y += 2)
            for (let x = 0; x < n; x += 2) {
              const i = (y * n + x) * 4, r2 = (x + 0.5 - n / 2) ** 2 + (y + 0.5 - n / 2) ** 2;
              const differs = [0, 1, 2, 3].some((k) => Math.abs(px[i + k] - corner[k]) > 2);
              if (r2 > (0.4 * n) ** 2) outsideDiffers += differs;
              else insideDiffers += differs;
            }
          return { status: r.status, type: r.headers.get('content-type'), width: bitmap.width, height: bitmap.height, outsideDiffers, insideDiffers };
        }, icon.src);
        assert.equal(got.status, 200, icon.src);
        assert.equal(got.type, icon.type, icon.src);
        for (const size of icon.sizes.split(/\s+/)) {
          assert.equal(`${got.width}x${got.height}`, size, icon.src);
          if (icon.purpose.split(/\s+/).includes('any')) sizes.add(size);
        }
        assert.ok(got.insideDiffers > 0, `${icon.src} shows something`);
        if (icon.purpose.split(/\s+/).includes('maskable'))
          assert.equal(got.outsideDiffers, 0, `${icon.src} keeps to its safe circle`);
      }
      for (const size of ['192x192', '512x512']) assert.ok(sizes.has(size), `an icon of ${size}`);
      assert.ok(manifest.icons.some((i) => (i.purpose || '').split(/\s+/).includes('maskable')), 'a maskable icon');

      // A service worker controls the page, and its scope holds the start address.
      const worker = await page.evaluate(async () => {
        const reg = await navigator.serviceWorker.getRegistration();
        return { controlled: !!navigator.serviceWorker.controller, scope: reg?.scope };
      });
      assert.ok(worker.controlled, 'a service worker controls the page');
      assert.ok(start.href.startsWith(worker.scope), `${start} within the worker's ${worker.scope}`);

      // The start address opens with no network.
      await site.stop();
      await context.setOffline(true);
      await page.goto(start.href);
      await waitForFirstFrame(page);
    } finally {
      await context.close();
      await site.stop();
    }
  });
});
