// Screenshots of the page on a phone: 390 × 844 at ratio 3 with a simulated notch of 47 px and a
// home indicator of 34 px (the home screen and level 1 in play), and the same phone held sideways.
// The notch and the indicator are drawn over the shot where a phone has them, so what they would
// hide shows. Usage: node tests/web/phone-shots.mjs [folder] (default docs/screenshots).
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { canvasToPage, kRoot, launchChromium, startServer, waitForDump, waitForFirstFrame, waitForGameFrames } from './harness.mjs';

const out = process.argv[2] || join(kRoot, 'docs/screenshots');
mkdirSync(out, { recursive: true });
const launched = await launchChromium();
if (!launched.browser) {
  console.error(`phone-shots: ${launched.reason}`);
  process.exit(1);
}
const { server, url } = await startServer();
const kPhone = { width: 390, height: 844 };

// The phone's own hardware over the page: a notch at the top and the home indicator.
function drawPhone(page, [top, bottom]) {
  return page.evaluate(([t, b]) => {
    const add = (css) => {
      const el = document.createElement('div');
      el.style.cssText = `position:fixed;z-index:20;pointer-events:none;${css}`;
      document.body.appendChild(el);
    };
    add(`top:0;left:50%;width:160px;height:${t - 10}px;margin-left:-80px;background:#000;border-radius:0 0 18px 18px`);
    add(`bottom:${Math.round(b / 2 - 3)}px;left:50%;width:134px;height:5px;margin-left:-67px;background:#fff;border-radius:3px;opacity:.85`);
  }, [top, bottom]);
}

try {
  const portrait = await launched.browser.newContext({ viewport: kPhone, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
  const page = await portrait.newPage();
  await page.goto(`${url}?debug=1&notch=47,0,34,0&dpr=3`);
  await waitForFirstFrame(page);
  await waitForGameFrames(page, 60);
  await drawPhone(page, [47, 34]);
  await page.screenshot({ path: join(out, 'phone-390x844x3-notch-home.png') });
  const start = canvasToPage([562, 900], kPhone.width, kPhone.height);
  await page.touchscreen.tap(start.x, start.y);
  const playing = await waitForDump(page, (d) => d.screens.gaming && d.flags.isGameStart && !d.flags.isGameStartAnimating, 'play to begin');
  // The first level's card of how to play goes with a tap, and the bar along the bottom shows.
  const card = canvasToPage([562, 313], kPhone.width, kPhone.height);
  await page.touchscreen.tap(card.x, card.y);
  await waitForGameFrames(page, playing.frame + 60);
  await page.screenshot({ path: join(out, 'phone-390x844x3-notch-level1.png') });
  await portrait.close();

  const sideways = await launched.browser.newContext({ viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
  const side = await sideways.newPage();
  await side.goto(`${url}?debug=1&notch=47,0,34,0`);
  await waitForFirstFrame(side);
  await waitForGameFrames(side, 60);
  await side.screenshot({ path: join(out, 'phone-844x390x3-landscape-turn-hint.png') });
  await sideways.close();
  console.log(`phone-shots: three shots in ${out}`);
} finally {
  await launched.browser.close();
  server.close();
}
