import test from 'node:test';
import assert from 'node:assert/strict';
import { failures, describe } from '../../../../tools/tap_failures/print.mjs';

// A report as node --test writes it: a passing test, a failed assertion with
// a quoted message, and a subtest whose error spans lines under a parent that
// only failed because of it.
const REPORT = `TAP version 13
# Subtest: passes
ok 1 - passes
  ---
  duration_ms: 3.1
  ...
# Subtest: the rope settles
not ok 2 - the rope settles
  ---
  duration_ms: 2.2
  location: '/src/tests/web/browser/widget.test.mjs:3:1'
  failureType: 'testCodeFailure'
  error: 'attachment at 99, top bound 76 (it''s above)'
  code: 'ERR_ASSERTION'
  expected: true
  actual: false
  operator: '=='
  stack: |-
    TestContext.<anonymous> (file:///src/tests/web/browser/widget.test.mjs:3:45)
    Test.runInAsyncScope (node:async_hooks:206:9)
    Test.run (node:internal/test_runner/test:796:25)
  ...
# Subtest: outer
    # Subtest: inner
    not ok 1 - inner
      ---
      duration_ms: 0.6
      location: '/src/a.test.mjs:4:38'
      failureType: 'testCodeFailure'
      error: |-
        boom
        second line
      code: 'ERR_TEST_FAILURE'
      ...
    1..1
not ok 3 - outer
  ---
  duration_ms: 1.5
  failureType: 'subtestsFailed'
  error: '1 subtest failed'
  ...
1..3
`;

test('each failed test is told with its place, its error and its own stack lines', () => {
  const found = failures(REPORT);
  assert.deepEqual(
    found.map((f) => f.name),
    ['the rope settles', 'inner'],
    'passing tests and parents failed only by a subtest are left out',
  );
  const first = describe(found[0]);
  assert.match(first, /^✖ the rope settles\n {2}at \/src\/tests\/web\/browser\/widget.test.mjs:3:1\n/);
  assert.match(first, /attachment at 99, top bound 76 \(it's above\)/);
  assert.match(first, /expected true, actual false \(==\)/);
  assert.match(first, /widget.test.mjs:3:45/);
  assert.doesNotMatch(first, /node:internal|async_hooks/);
  assert.match(describe(found[1]), / {2}boom\n {2}second line/);
});

test('a report without failures tells nothing', () => {
  assert.deepEqual(failures('TAP version 13\nok 1 - fine\n1..1\n'), []);
});
