// The home-screen icons: the game's red battery with its bolt, on the sky of the first level's
// theme, drawn from the same shapes and colours as the game's battery art and written as PNG.
// `drawIcon(size, { inset })` gives the PNG bytes; a maskable icon keeps the battery inside the
// middle 80 % circle that every launcher's mask leaves showing.
import { deflateSync } from 'node:zlib';

const kSky = [0.66, 0.86, 0.97];
const kBody = [0.88, 0.2, 0.16];
const kBand = [1.0, 0.84, 0.4];
const kMark = [1.0, 0.96, 0.88];
// The bolt as the game draws it: flat on top, a notch each side of the middle, a point at the foot.
const kBolt = [[-0.06, 1.0], [0.52, 1.0], [0.16, 0.22], [0.64, 0.22], [-0.3, -1.0], [-0.08, -0.14], [-0.6, -0.14]];

// Signed distance to a closed polygon (negative inside).
function polygonDistance(x, y, pts) {
  let best = Infinity, inside = false;
  for (let i = 0, j = pts.length - 1; i < pts.length; j = i++) {
    const [ax, ay] = pts[j], [bx, by] = pts[i];
    const ex = bx - ax, ey = by - ay, wx = x - ax, wy = y - ay;
    const t = Math.min(1, Math.max(0, (wx * ex + wy * ey) / (ex * ex + ey * ey)));
    const dx = wx - ex * t, dy = wy - ey * t;
    best = Math.min(best, dx * dx + dy * dy);
    if ((ay > y) !== (by > y) && x < ax + ((y - ay) * ex) / ey) inside = !inside;
  }
  return inside ? -Math.sqrt(best) : Math.sqrt(best);
}

// Signed distance to a box of half sizes hx × hy with corners rounded by r, centred on cx, cy.
function roundBox(x, y, cx, cy, hx, hy, r) {
  const dx = Math.abs(x - cx) - hx + r, dy = Math.abs(y - cy) - hy + r;
  return Math.hypot(Math.max(dx, 0), Math.max(dy, 0)) + Math.min(Math.max(dx, dy), 0) - r;
}

// The colour at a point of the icon, x and y from -1 to 1 (y up), `aa` one pixel in those units.
function shade(x, y, aa, scale) {
  const u = x / scale, v = y / scale, a = aa / scale;
  const c = (d) => Math.min(1, Math.max(0, 0.5 - d / a));
  let rgb = kSky;
  const mix = (to, k) => (rgb = rgb.map((ch, i) => ch + (to[i] - ch) * k));
  mix(kBand, c(roundBox(u, v, 0, 0.8, 0.22, 0.1, 0.05)));  // the cap
  mix(kBody, c(roundBox(u, v, 0, -0.1, 0.5, 0.82, 0.16)));  // the body
  mix(kBand, c(Math.max(roundBox(u, v, 0, -0.1, 0.5, 0.82, 0.16), Math.abs(v - 0.5) - 0.08)));  // its band
  mix(kMark, c(polygonDistance(u / 0.46, (v + 0.16) / 0.46, kBolt) * 0.46));
  return rgb;
}

function crc32(bytes) {
  let c = ~0;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; ++k) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

// An opaque RGB PNG of size × size pixels.
export function drawIcon(size, { inset = false } = {}) {
  const row = 1 + size * 3, raw = Buffer.alloc(row * size);
  // The maskable icon's battery fits the safe circle (radius 0.8 of the half size).
  const scale = inset ? 0.68 : 0.9, aa = 2 / size;
  for (let py = 0; py < size; ++py) {
    raw[py * row] = 0;  // no filter
    for (let px = 0; px < size; ++px) {
      const x = ((px + 0.5) / size) * 2 - 1, y = 1 - ((py + 0.5) / size) * 2;
      const rgb = shade(x, y, aa, scale);
      for (let i = 0; i < 3; ++i) raw[py * row + 1 + px * 3 + i] = Math.round(rgb[i] * 255);
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;  // bits per channel
  header[9] = 2;  // RGB
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// The icons the manifest and the page name, by file name.
export const kIcons = [
  { name: 'icon-192.png', size: 192 },
  { name: 'icon-512.png', size: 512 },
  { name: 'icon-maskable-512.png', size: 512, inset: true },
  { name: 'apple-touch-icon.png', size: 180 },
];
