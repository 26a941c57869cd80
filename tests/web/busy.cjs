// Busy loops at normal priority, one per core or as many as asked: a busy
// machine for the tests that must hold on one. `stop()` ends them.
'use strict';

const {spawn} = require('node:child_process');
const os = require('node:os');

function busy_loops(count = os.availableParallelism()) {
  const loops = Array.from({length: count}, () => spawn('sh', ['-c', 'while :; do :; done'], {stdio: 'ignore'}));
  return {
    count,
    stop() {
      for (const loop of loops) {
        loop.kill('SIGKILL');
      }
    },
  };
}

module.exports = {busy_loops};
