// The node build runs the same game as the native runner: for the same options, script and seed
// both print the same trace and write the same dump and the same stored data, byte for byte.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import { kNativeBuild, kWebBuild } from './harness.mjs';

const kNative = join(kNativeBuild, 'voltaro-headless');
const kNode = join(kWebBuild, 'voltaro-headless.js');
const work = mkdtempSync(join(tmpdir(), 'voltaro-web-determinism-'));
after(() => rmSync(work, { recursive: true, force: true }));

// Start the level by tapping, play a little by hand (lift a battery, put it back, open and close
// the settings), then let the built-in player win it; a pause, and a little more of the result.
const kScript = `# start the level, then touch the board
wait 0.6
tap 562 900
wait 4.5
tap 300 1300
frames 3
tap 300 1300
frames 3
button Gaming Settings Button
wait 0.5
button Settings Close Button
wait 0.5
autoplay 1
pause
resume
dump mid.json
wait 1
`;
writeFileSync(join(work, 'script.txt'), kScript);

function run(binary, name, args) {
  const dir = join(work, name);
  const command = binary.endsWith('.js') ? ['node', ['--no-experimental-fetch', binary]] : [binary, []];
  const r = spawnSync(command[0], [...command[1], '--data-dir', join(dir, 'data'), '--dump', join(dir, 'dump.json'), ...args], {
    cwd: work,
    encoding: 'utf8',
    maxBuffer: 64 << 20,
  });
  const read = (f) => (existsSync(join(dir, f)) ? readFileSync(join(dir, f), 'utf8') : null);
  return { status: r.status, stdout: r.stdout, stderr: r.stderr, dump: read('dump.json'), store: read('data/settings.json') };
}

const cases = [
  { name: 'a script with taps, the settings, a won level and a pause', args: ['--test-mode', '--script', 'script.txt'] },
  { name: 'the built-in player for three levels on another seed', args: ['--test-mode', '--autoplay', '--levels', '3', '--seed', '7'] },
  { name: 'a later level started from the options and left to run', args: ['--level', '9', '--seconds', '12'] },
];

describe('node build against the native runner', { skip: !existsSync(kNative) && `no native runner at ${kNative}` }, () => {
  for (const c of cases) {
    test(c.name, () => {
      const slug = c.name.replace(/\W+/g, '-');
      const native = run(kNative, `${slug}-native`, c.args);
      const node = run(kNode, `${slug}-node`, c.args);
      assert.equal(native.status, 0, native.stderr);
      assert.equal(node.status, 0, node.stderr);
      assert.ok(native.dump && native.store, 'the native run wrote its dump and store');
      assert.equal(node.stdout, native.stdout, 'trace');
      assert.equal(node.stderr, native.stderr.replaceAll('voltaro-headless:', 'voltaro-headless.js:'), 'messages');
      assert.equal(node.dump, native.dump, 'dump');
      // The usage statistics hold wall-clock dates and a random install id; the rest is the same.
      const stored = (text) => {
        const s = JSON.parse(text);
        return { keys: Object.keys(s), GameDatabase: s.GameDatabase };
      };
      assert.deepEqual(stored(node.store), stored(native.store), 'stored data');
    });
  }

  test('the script run wins its levels and stores the progress', () => {
    const node = run(kNode, 'progress-node', ['--script', 'script.txt']);
    assert.equal(node.status, 0, node.stderr);
    const won = node.stdout.split('\n').filter((l) => /^level \d+: won/.test(l));
    assert.equal(won.length, 1, node.stdout);
    assert.equal(JSON.parse(node.dump).GameDatabase.GamingFinalLevel, 2);
    assert.equal(JSON.parse(JSON.parse(node.store).GameDatabase).GamingFinalLevel, 2);
    assert.equal(JSON.parse(readFileSync(join(work, 'mid.json'), 'utf8')).screens.result, true);
  });
});

describe('node build on its own', () => {
  test('refuses screenshots before anything runs, and bad options as the runner does', () => {
    const table = [
      { args: ['--screenshot', 'x.png'], status: 2, err: /needs a renderer/ },
      { args: ['--level', '0'], status: 2, err: /--level needs a level number/ },
      { args: ['--frobnicate'], status: 2, err: /unknown option '--frobnicate'/ },
    ];
    for (const row of table) {
      const r = run(kNode, `bad-${row.args[0].slice(2)}`, row.args);
      assert.equal(r.status, row.status, row.args.join(' '));
      assert.match(r.stderr, row.err);
      assert.equal(r.dump, null, 'nothing written');
      assert.equal(r.store, null, 'nothing stored');
    }
  });
});
