// What the web tests share: where the builds are, serving the page on 127.0.0.1, starting
// Debian's Chromium (or saying why it cannot start), and reading the game through the page.
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../../web/serve.mjs';

export const kRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const kWebBuild = process.env.VOLTARO_WEB_BUILD || join(kRoot, 'build/web');
export const kNativeBuild = process.env.VOLTARO_NATIVE_BUILD || join(kRoot, 'build/default');
export const kChromium = process.env.VOLTARO_CHROMIUM || '/usr/bin/chromium';
// The game's canvas, in the units script and dump points use.
export const kCanvas = { w: 1125, h: 2436 };

export async function startServer() {
  const server = await serve(kWebBuild, { host: '127.0.0.1', port: 0 });
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

// The browser, or the reason it could not start (the tests then skip, saying so).
export async function launchChromium() {
  if (!existsSync(kChromium)) return { reason: `no Chromium at ${kChromium} (install Debian's chromium)` };
  let chromium;
  try {
    ({ chromium } = await import('playwright-core'));
  } catch (e) {
    return { reason: `playwright-core is not installed (npm ci in tests/web): ${e.message}` };
  }
  try {
    const browser = await chromium.launch({
      executablePath: kChromium,
      // Root in a container needs --no-sandbox; WebGL2 without a GPU comes from SwiftShader.
      args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'],
    });
    return { browser };
  } catch (e) {
    return { reason: `Chromium cannot start here: ${e.message.split('\n')[0]}` };
  }
}

export async function framesDrawn(page) {
  return page.evaluate(() => (typeof Module !== 'undefined' && Module.voltaroReady ? Module._VoltaroFramesDrawn() : 0));
}

export async function waitForFirstFrame(page) {
  await page.waitForFunction(
    // Before the runtime is up (just after a reload, say) the exports exist but cannot be called.
    () => typeof Module !== 'undefined' && Module.voltaroReady && Module._VoltaroFramesDrawn() > 0, null,
    { timeout: 120000, polling: 50 });
}

export async function dump(page) {
  return page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._VoltaroDump())));
}

// Waits, polling the game's own state, until `test(dump)` holds. The time limit is only a safety
// net for a game that never gets there: what is waited for is counted in the game's frames.
export async function waitForDump(page, test, what, timeoutMs = 300000) {
  const until = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await dump(page);
    if (test(last)) return last;
    if (Date.now() > until) throw new Error(`gave up waiting for ${what}; the game is at frame ${last.frame}`);
    await new Promise((ok) => setTimeout(ok, 100));
  }
}

export async function waitForGameFrames(page, frames) {
  return waitForDump(page, (d) => d.frame >= frames, `frame ${frames}`);
}

// A canvas point (origin bottom-left, y up) as a point of the page (CSS pixels), for a canvas
// element that fills a viewport of vw × vh: the game keeps its proportions with centred bars.
export function canvasToPage([x, y], vw, vh) {
  const s = Math.min(vw / kCanvas.w, vh / kCanvas.h);
  const ox = (vw - kCanvas.w * s) / 2, oy = (vh - kCanvas.h * s) / 2;
  return { x: ox + x * s, y: oy + (kCanvas.h - y) * s };
}

// The colours of a PNG as the page's own image decoder reads them.
export async function pixelsOf(page, png) {
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    return { width: img.width, height: img.height, data: Array.from(g.getImageData(0, 0, img.width, img.height).data) };
  }, png.toString('base64'));
}

// An init script (it runs in the page, before the game): keeps the page's audio contexts in
// window.voltaroAudioContexts, where a test can see them.
export function keepAudioContexts() {
  const Base = window.AudioContext;
  window.voltaroAudioContexts = [];
  window.AudioContext = class extends Base {
    constructor(...args) {
      super(...args);
      window.voltaroAudioContexts.push(this);
    }
  };
}

// A fresh browser context (its own storage) and a page in it, not yet at any address. `touch`
// makes it a touch phone; `initScript` runs in the page before the game. The page's errors, and
// its console errors when `consoleErrors` is set, are collected in `problems`.
export async function openPage(browser, { viewport, scale = 1, touch = false, initScript, consoleErrors = false }) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: scale, hasTouch: touch, isMobile: touch });
  if (initScript) await context.addInitScript(initScript);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  if (consoleErrors) {
    page.on('console', (m) => {
      if (m.type() === 'error') problems.push(m.text());
    });
  }
  return { context, page, problems };
}

// Goes to `address` and waits for the home screen to settle (its first half second of frames).
export async function toHomeScreen(page, address) {
  await page.goto(address);
  await waitForFirstFrame(page);
  await waitForGameFrames(page, 40);
}
