// How the web tests that need the exact picture run again (expect_exact_runs,
// page.cjs): after each run they ask the probe's one rerun
// (combsweep-exact-runs, whose decisions the probe's tests check against the
// table tests/exact_runs_cases.txt) and do as it says: done once a run is
// exact, again after one that caught up, and failing with its words on a
// wrong one. And the verdict of each status that combsweep-picture-check
// ends with.
'use strict';

const assert = require('node:assert/strict');
const page_of = require('./page.cjs');
const verdicts = require('../../probe/verdicts.json');

const cases = [
  {what: 'exact at once', judgements: ['exact'], runs: 1, fails: null},
  {what: 'caught up, then exact', judgements: ['caught up', 'exact'], runs: 2, fails: null},
  {what: 'caught up, then wrong', judgements: ['caught up', 'wrong'], runs: 2, fails: /^run 2: judgement 2/},
  {what: 'unreadable', judgements: ['unreadable'], runs: 1, fails: /^run 1: judgement 1/},
  {what: 'caught up every run', judgements: Array(verdicts.exact_attempts).fill('caught up'),
   runs: verdicts.exact_attempts, fails: new RegExp(`none of ${verdicts.exact_attempts} runs`)},
];

(async () => {
  const quiet = console.log;
  for (const c of cases) {
    let runs = 0;
    let failure = null;
    console.log = () => {};
    try {
      await page_of.expect_exact_runs(async (attempt) => {
        runs = attempt;
        return attempt;
      }, (attempt) => ({verdict: c.judgements[attempt - 1], report: `judgement ${attempt}\nsecond line`}));
    } catch (error) {
      failure = error;
    } finally {
      console.log = quiet;
    }
    assert.equal(runs, c.runs, `${c.what}: took ${runs} runs`);
    if (c.fails) {
      assert.ok(failure, `${c.what}: passed`);
      assert.match(failure.message, c.fails, c.what);
    } else {
      assert.equal(failure, null, `${c.what}: failed: ${failure && failure.message}`);
    }
    console.log(`ok: ${c.what}: ${runs} runs, ${failure ? 'failed' : 'passed'}`);
  }

  // What the tool's statuses are taken for: a status the definition does not name is unreadable.
  assert.equal(page_of.verdict_of_status(verdicts.statuses.exact), 'exact');
  assert.equal(page_of.verdict_of_status(verdicts.statuses['caught up']), 'caught up');
  assert.equal(page_of.verdict_of_status(verdicts.statuses.wrong), 'wrong');
  assert.equal(page_of.verdict_of_status(null), 'unreadable');
  assert.equal(page_of.verdict_of_status(9), 'unreadable');
  console.log('ok: the statuses of combsweep-picture-check');
})().catch((error) => {
  console.error(`FAIL: ${error.message}`);
  process.exitCode = 1;
});
