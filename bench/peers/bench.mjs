// The same tween job in our pool and in general JavaScript tween libraries, side by side in one
// run (scripts/bench-peers starts this):
//
//   node --expose-gc bench.mjs --native BINARY [--wasm MODULE.js] [--rounds N]
//
// The job (bench/TweenWorkload.h holds our side of it): 10,000 value tweens of a float, tween i
// from 0 to 1 + i % 100 over 2 s with a sine in-out ease, advanced frame by frame for 120 frames
// of 1/60 s, on whose last one they all end. Every runner makes its tweens afresh each round,
// then runs the frames; a round whose values did not all end at their targets, or whose
// completions were not all called, fails the run. Runners take turns round by round, starting
// one later each round, so a change in the machine's load falls on all of them alike.

import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { performance } from 'node:perf_hooks';

const N = 10000;
const FRAMES = 120;
const SECONDS = 2;
const target = (i) => 1 + (i % 100);

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
};
const rounds = Number(option('--rounds', '15'));
const nativeBinary = option('--native', null);
const wasmModule = option('--wasm', null);
if (!Number.isInteger(rounds) || rounds < 1) {
  console.error('bench-peers: --rounds needs a positive whole number');
  process.exit(2);
}

// The libraries read the clock themselves; anime.js takes its start times from performance.now,
// bound when it loads. Each round runs on a clock of its own, so the JavaScript libraries see
// exactly the frame times our pool gets; the measurements use the real clock kept here.
const realNow = performance.now.bind(performance);
let fakeNow = 0;
performance.now = () => fakeNow;

const { Tween, Group, Easing } = await import('@tweenjs/tween.js');
const { gsap } = await import('gsap');
const { animate, engine } = await import('animejs');
gsap.ticker.remove(gsap.updateRoot);  // gsap.updateRoot(seconds) is called by hand below
engine.useDefaultMainLoop = false;    // engine.update(milliseconds) likewise

function checkValues(objects, done) {
  if (done !== N) return false;
  for (let i = 0; i < N; ++i) if (objects[i].x !== target(i)) return false;
  return true;
}

const versionOf = (name) =>
  JSON.parse(readFileSync(new URL(`./node_modules/${name}/package.json`, import.meta.url))).version;

const makeObjects = () => Array.from({ length: N }, () => ({ x: 0 }));

const tweenJs = {
  name: 'tween.js',
  version: versionOf('@tweenjs/tween.js'),
  round() {
    const objects = makeObjects();
    let done = 0;
    const onComplete = () => ++done;
    const group = new Group();
    const t0 = realNow();
    for (let i = 0; i < N; ++i)
      new Tween(objects[i], group)
        .to({ x: target(i) }, SECONDS * 1000)
        .easing(Easing.Sinusoidal.InOut)
        .onComplete(onComplete)
        .start(0);
    const t1 = realNow();
    for (let f = 1; f <= FRAMES; ++f) group.update((f * 1000) / 60);
    const t2 = realNow();
    return { createMs: t1 - t0, advanceMs: t2 - t1, ok: checkValues(objects, done) };
  },
};

let gsapClock = 0;  // seconds; gsap's root timeline only moves forward
const gsapRunner = {
  name: 'gsap',
  version: gsap.version,
  round() {
    const objects = makeObjects();
    let done = 0;
    const onComplete = () => ++done;
    gsapClock += 10;
    const base = gsapClock;
    gsap.updateRoot(base);
    const t0 = realNow();
    for (let i = 0; i < N; ++i)
      gsap.to(objects[i], { x: target(i), duration: SECONDS, ease: 'sine.inOut', onComplete });
    const t1 = realNow();
    for (let f = 1; f <= FRAMES; ++f) gsap.updateRoot(base + f / 60);
    const t2 = realNow();
    return { createMs: t1 - t0, advanceMs: t2 - t1, ok: checkValues(objects, done) };
  },
};

const animeRunner = {
  name: 'anime.js',
  version: versionOf('animejs'),
  round() {
    const objects = makeObjects();
    let done = 0;
    const onComplete = () => ++done;
    fakeNow += 10000;
    const base = fakeNow;
    engine.update(base);
    const t0 = realNow();
    for (let i = 0; i < N; ++i)
      animate(objects[i], { x: target(i), duration: SECONDS * 1000, ease: 'inOutSine', onComplete });
    const t1 = realNow();
    for (let f = 1; f <= FRAMES; ++f) {
      fakeNow = base + (f * 1000) / 60;
      engine.update(fakeNow);
    }
    const t2 = realNow();
    return { createMs: t1 - t0, advanceMs: t2 - t1, ok: checkValues(objects, done) };
  },
};

// Our pool in its own process (voltaro_tween_rounds --serve): one request, one JSON line back.
function nativeRunner(binary) {
  const child = spawn(binary, ['--serve'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => waiting.shift()?.(JSON.parse(line)));
  child.on('exit', (code) => {
    for (const w of waiting.splice(0)) w({ createMs: 0, advanceMs: 0, ok: false, error: `exited ${code}` });
  });
  return {
    name: 'Voltaro pool (native)',
    version: '',
    round: () =>
      new Promise((resolve) => {
        waiting.push(resolve);
        child.stdin.write('run\n');
      }),
    close: () => child.stdin.end('quit\n'),
  };
}

// Our pool compiled to WebAssembly (bench/peers/WasmTweens.cpp), in this process.
async function wasmRunner(path) {
  // emscripten's node output is a CommonJS module that exports its factory.
  const factory = createRequire(import.meta.url)(resolve(path));
  const m = await factory();
  return {
    name: 'Voltaro pool (wasm)',
    version: '',
    round() {
      const ok = m._RunRound() === 1;
      return { createMs: m._CreateMs(), advanceMs: m._AdvanceMs(), ok };
    },
  };
}

const runners = [];
if (nativeBinary) runners.push(nativeRunner(nativeBinary));
if (wasmModule) runners.push(await wasmRunner(wasmModule));
runners.push(tweenJs, gsapRunner, animeRunner);

const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  const n = s.length;
  return n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
};

const results = runners.map(() => ({ create: [], advance: [] }));
const warmUp = 3;  // rounds that let the JIT settle, not counted
for (let r = 0; r < warmUp + rounds; ++r) {
  for (let k = 0; k < runners.length; ++k) {
    const at = (k + r) % runners.length;
    if (global.gc) global.gc();  // nobody pays for the garbage of the runner before
    const out = await runners[at].round();
    if (!out.ok) {
      console.error(`bench-peers: ${runners[at].name} did not finish the job in round ${r + 1} ${out.error ?? ''}`);
      process.exit(1);
    }
    if (r >= warmUp) {
      results[at].create.push(out.createMs);
      results[at].advance.push(out.advanceMs);
    }
  }
}
for (const runner of runners) runner.close?.();

const perTweenFrame = (ms) => (ms * 1e6) / (N * FRAMES);
// Ratios of the frames' time against each of our pool's runners (native, and wasm on this node).
const ours = runners.map((r, k) => [r, k]).filter(([r]) => r.name.startsWith('Voltaro'));
console.log(`${N} float tweens, sine in-out, ${SECONDS} s, ${FRAMES} frames; medians of ${rounds} alternating rounds`);
console.log(
  `${'runner'.padEnd(30)} ${'create ms'.padStart(10)} ${'frames ms'.padStart(10)} ${'ns/tween/frame'.padStart(15)}` +
    ours.map(([r]) => ` ${('vs ' + r.name.match(/\((.*)\)/)[1]).padStart(10)}`).join(''),
);
runners.forEach((runner, k) => {
  const create = median(results[k].create), advance = median(results[k].advance);
  const label = runner.version ? `${runner.name} ${runner.version}` : runner.name;
  console.log(
    `${label.padEnd(30)} ${create.toFixed(2).padStart(10)} ${advance.toFixed(2).padStart(10)} ` +
      `${perTweenFrame(advance).toFixed(2).padStart(15)}` +
      ours.map(([, j]) => ` ${(advance / median(results[j].advance)).toFixed(2).padStart(9)}x`).join(''),
  );
});
process.exit(0);
