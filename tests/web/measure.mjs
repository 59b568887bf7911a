// Figures for the web build in headless Chromium on software WebGL: the time from navigation to
// the first frame drawn (median of 5 fresh pages), frames a second while a level is played (and at
// device pixel ratios 3, 2 and 1 with the cap lifted), how far the game clock keeps up with real
// time over a minute of play, and the machine's load; and pictures of the page on a phone-sized
// viewport for docs/screenshots/.
// A script, not a test: wall-clock figures vary with the machine.
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { dump, framesDrawn, kRoot, launchChromium, startServer, waitForDump, waitForFirstFrame } from './harness.mjs';

const { browser, reason } = await launchChromium();
if (!browser) {
  console.error(`measure: ${reason}`);
  process.exit(1);
}
const { server, url } = await startServer();
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const load = () => loadavg().map((l) => l.toFixed(2)).join(' ');

const firstFrame = [];
for (let i = 0; i < 5; ++i) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  const t0 = performance.now();
  await page.goto(url);
  await waitForFirstFrame(page);
  firstFrame.push(performance.now() - t0);
  await context.close();
}
firstFrame.sort((a, b) => a - b);
console.log(`first frame: median ${firstFrame[2].toFixed(0)} ms of ${firstFrame.map((t) => t.toFixed(0)).join(', ')} (load ${load()})`);

// The same on a slow phone link: 4 Mbit/s each way, 20 ms each way on top. A cold visit is a
// fresh profile; a warm one is the next visit of that profile, with what the first one kept.
const kLink = { offline: false, latency: 20, downloadThroughput: 4e6 / 8, uploadThroughput: 4e6 / 8 };
async function slowVisit(context) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', kLink);
  let bytes = 0;
  cdp.on('Network.loadingFinished', (e) => (bytes += e.encodedDataLength));
  const t0 = performance.now();
  await page.goto(url);
  await waitForFirstFrame(page);
  const ms = performance.now() - t0;
  await page.close();
  return { ms, bytes };
}
const median = (list) => list.map((v) => v.ms).sort((a, b) => a - b)[1];
const show = (list) => list.map((v) => `${v.ms.toFixed(0)} ms/${(v.bytes / 1024).toFixed(0)} KiB`).join(', ');
// With the service worker, and with the browser's HTTP cache alone (a browser without workers).
for (const serviceWorkers of ['allow', 'block']) {
  const cold = [], warm = [];
  for (let i = 0; i < 3; ++i) {
    const context = await browser.newContext({ ...phone, serviceWorkers });
    cold.push(await slowVisit(context));
    // Let the first visit finish what it does after the first frame (caching the build).
    await new Promise((ok) => setTimeout(ok, 1500));
    warm.push(await slowVisit(context));
    await context.close();
  }
  console.log(`first frame at 4 Mbit/s${serviceWorkers === 'block' ? ', no service worker' : ''}: ` +
    `cold median ${median(cold).toFixed(0)} ms (${show(cold)}), warm median ${median(warm).toFixed(0)} ms (${show(warm)})`);
}

const shots = join(kRoot, 'docs/screenshots');
mkdirSync(shots, { recursive: true });
const homeContext = await browser.newContext(phone);
const home = await homeContext.newPage();
await home.goto(url);
await waitForFirstFrame(home);
await waitForDump(home, (d) => d.frame >= 40, 'the home screen');
writeFileSync(join(shots, 'web-phone-home.png'), await home.screenshot());
await homeContext.close();

// The built-in player plays, so the frames counted are frames of play.
const context = await browser.newContext(phone);
const page = await context.newPage();
await page.goto(`${url}?autoplay=1`);
await waitForFirstFrame(page);
await waitForDump(page, (d) => d.screens.gaming && d.flags.isGameStart && !d.flags.isGameStartAnimating, 'play');
const f0 = await framesDrawn(page), g0 = (await dump(page)).frame, t0 = performance.now();
await page.waitForTimeout(10000);
const f1 = await framesDrawn(page), g1 = (await dump(page)).frame, seconds = (performance.now() - t0) / 1000;
writeFileSync(join(shots, 'web-phone-playing.png'), await page.screenshot());
console.log(`while playing: ${((f1 - f0) / seconds).toFixed(1)} pictures a second, ${((g1 - g0) / seconds).toFixed(1)} game frames a second, ` +
  `at ${phone.viewport.width}x${phone.viewport.height} CSS pixels × ${phone.deviceScaleFactor} (load ${load()})`);
await context.close();

// Pictures a second at each device pixel ratio, drawn at that ratio (the cap lifted to 3): the
// built-in player plays for 10 s at each.
const playing = async (scale, query) => {
  const ctx = await browser.newContext({ ...phone, deviceScaleFactor: scale });
  const p = await ctx.newPage();
  await p.goto(`${url}${query}`);
  await waitForFirstFrame(p);
  await waitForDump(p, (d) => d.screens.gaming && d.flags.isGameStart && !d.flags.isGameStartAnimating, 'play');
  return { ctx, p };
};
const ratios = [];
for (const scale of [3, 2, 1]) {
  const { ctx, p } = await playing(scale, '?autoplay=3&debug=1&dpr=3');
  const buffer = await p.evaluate(() => `${document.getElementById('canvas').width}x${document.getElementById('canvas').height}`);
  const a = await framesDrawn(p), t = performance.now();
  await p.waitForTimeout(10000);
  const b = await framesDrawn(p);
  ratios.push(`ratio ${scale} (${buffer}): ${((b - a) / ((performance.now() - t) / 1000)).toFixed(1)}`);
  await ctx.close();
}
console.log(`pictures a second while playing, by device pixel ratio: ${ratios.join(', ')} (load ${load()})`);

// The game clock against real time over 60 s of play at 390 x 844 x 3 (as the page draws it, the
// cap at 2): below 100 % the game runs slow, its frames longer than the clock allows a step.
{
  const { ctx, p } = await playing(3, '?autoplay=3');
  const clock = async () => {
    const w0 = performance.now();
    const d = await dump(p);
    return { game: d.time, frame: d.frame, wall: (w0 + performance.now()) / 2000 };
  };
  const a = await clock();
  await p.waitForTimeout(60000);
  const b = await clock();
  const share = (100 * (b.game - a.game)) / (b.wall - a.wall);
  console.log(`game clock against real time: ${share.toFixed(1)} % (${(b.game - a.game).toFixed(1)} s of game in ` +
    `${(b.wall - a.wall).toFixed(1)} s, ${b.frame - a.frame} game frames) at 390x844 × 3 (load ${load()})`);
  await ctx.close();
}
await browser.close();
server.close();
