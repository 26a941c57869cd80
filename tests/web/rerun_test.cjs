// The bounded rerun of the web tests that need the exact picture
// (expect_exact_within, page.cjs) on scripted judgements, as the table that
// every language's rerun is tested with says (tests/exact_runs_cases.txt): a
// caught-up run is run again, at most the limit of probe/verdicts.json; a
// wrong one, or no exact one within the limit, fails the test. And the
// verdict of each status that combsweep-picture-check ends with.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const page_of = require('./page.cjs');
const verdicts = require('../../probe/verdicts.json');

const limit = verdicts.exact_attempts;

// "limit", "limit-1" or a number.
const count_of = (text) => (text.startsWith('limit') ? limit - (text === 'limit-1' ? 1 : 0) : Number(text));

// The table's rows: {what, judgements, runs, passes}.
function read_cases() {
  const table = fs.readFileSync(path.join(__dirname, '..', 'exact_runs_cases.txt'), 'utf8');
  return table.split('\n').filter((line) => line.trim() && !line.startsWith('#')).map((line) => {
    const [what, judgements, runs, passes] = line.split('|').map((field) => field.trim());
    return {
      what,
      judgements: judgements.split(',').flatMap((item) => {
        const [verdict, times] = item.trim().split(' x ');
        return Array(times ? count_of(times) : 1).fill(verdict);
      }),
      runs: count_of(runs),
      passes: passes === 'passes',
    };
  });
}

(async () => {
  const quiet = console.log;
  for (const c of read_cases()) {
    let runs = 0;
    // Each run "resolves to" its number, and the scripted judge judges it by the table.
    const judge = (attempt) => ({verdict: c.judgements[attempt - 1], report: `judgement ${attempt}`});
    let failure = null;
    console.log = () => {};
    try {
      await page_of.expect_exact_within(limit, async (attempt) => {
        runs = attempt;
        return attempt;
      }, judge);
    } catch (error) {
      failure = error;
    } finally {
      console.log = quiet;
    }
    assert.equal(runs, c.runs, `${c.what}: took ${runs} runs`);
    assert.equal(failure === null, c.passes, `${c.what}: ${failure ? `failed: ${failure.message}` : 'passed'}`);
    if (failure) {
      const wrong = c.judgements[runs - 1] === 'wrong';
      assert.match(failure.message, wrong ? new RegExp(`^run ${runs}: judgement ${runs}`) : new RegExp(`none of ${limit} runs`),
                   c.what);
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
