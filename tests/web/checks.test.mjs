// Runs the web build's own checks (tests/web/cpp/WebChecks.cpp) under node.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { test } from 'node:test';
import { kWebBuild } from './harness.mjs';

test('text conversions, screen mapping, frame pacing and storage generations of the web build', () => {
  const r = spawnSync('node', ['--no-experimental-fetch', join(kWebBuild, 'voltaro-web-checks.js')], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stdout + r.stderr);
  assert.match(r.stdout, /web checks passed/);
});
