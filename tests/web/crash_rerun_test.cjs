// When the web tests and the benchmark run an attempt again (again_if_crashed,
// crash_rerun.cjs), on scripted attempts: a crash the engine had by itself
// gets one more attempt, a crash the test made on purpose one of its own, so
// that the engine crash test still has its rerun for a real crash after the
// one it makes; any other failure fails at once. And how a failure is marked
// from what the browsers say (mark_crashed).
'use strict';

const assert = require('node:assert/strict');
const {again_if_crashed, mark_crashed} = require('./crash_rerun.cjs');

const crash = (on_purpose) => Object.assign(new Error('session gone'), {engine_crashed: true,
                                                                        crashed_on_purpose: on_purpose});
const by_itself = () => crash(false);
const on_purpose = () => crash(true);
const plain = () => new Error('the picture was wrong');

// What each attempt ends with, in turn: an error made by a function, or nothing (it passes).
const cases = [
  {what: 'passes at once', ends: [], attempts: 1, passes: true},
  {what: 'a crash by itself, then passes', ends: [by_itself], attempts: 2, passes: true},
  {what: 'two crashes by themselves', ends: [by_itself, by_itself], attempts: 2, passes: false},
  {what: 'killed on purpose, then passes', ends: [on_purpose], attempts: 2, passes: true},
  {what: 'killed on purpose, then a crash by itself, then passes', ends: [on_purpose, by_itself], attempts: 3,
   passes: true},
  {what: 'a crash by itself, then killed on purpose, then passes', ends: [by_itself, on_purpose], attempts: 3,
   passes: true},
  {what: 'killed on purpose twice', ends: [on_purpose, on_purpose], attempts: 2, passes: false},
  {what: 'killed on purpose, then two crashes by themselves', ends: [on_purpose, by_itself, by_itself],
   attempts: 3, passes: false},
  {what: 'a failure of the page', ends: [plain], attempts: 1, passes: false},
  {what: 'a crash by itself, then a failure of the page', ends: [by_itself, plain], attempts: 2, passes: false},
];

(async () => {
  for (const c of cases) {
    let attempts = 0;
    const said = [];
    let failure = null;
    try {
      await again_if_crashed('webkit', (words) => said.push(words), async () => {
        const end = c.ends[attempts];
        attempts += 1;
        if (end) {
          throw end();
        }
      });
    } catch (error) {
      failure = error;
    }
    assert.equal(attempts, c.attempts, `${c.what}: ${attempts} attempts`);
    assert.equal(failure === null, c.passes, `${c.what}: ${failure ? failure.message : 'passed'}`);
    assert.equal(said.length, attempts - 1, `${c.what}: each attempt again is said`);
    console.log(`ok: ${c.what}: ${attempts} attempts, ${failure ? 'failed' : 'passed'}`);
  }

  // A failure is a crash when a browser of the attempt says so, on purpose when that browser was
  // killed by the attempt; a browser that cannot tell is no crash.
  const browser = (crashed, killed_on_purpose) => ({crashed: () => crashed, killed_on_purpose});
  const marks = [
    {browsers: [browser(false, false)], crashed: false, on_purpose: false},
    {browsers: [browser(true, false)], crashed: true, on_purpose: false},
    {browsers: [browser(true, true)], crashed: true, on_purpose: true},
    {browsers: [browser(false, false), browser(true, false)], crashed: true, on_purpose: false},
    {browsers: [{}], crashed: false, on_purpose: false},
  ];
  for (const m of marks) {
    const error = mark_crashed(new Error('x'), m.browsers);
    assert.deepEqual([error.engine_crashed, error.crashed_on_purpose], [m.crashed, m.on_purpose],
                     JSON.stringify(m.browsers.map((b) => [b.crashed && b.crashed(), b.killed_on_purpose])));
  }
  console.log('ok: failures marked from what the browsers say');
})().catch((error) => {
  console.error(`FAIL: ${error.message}`);
  process.exitCode = 1;
});
