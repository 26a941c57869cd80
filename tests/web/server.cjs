// A private web server for one test: web/serve.mjs on a free port of
// 127.0.0.1, serving the browser build, with or without the isolation headers.
'use strict';

const {spawn} = require('node:child_process');
const path = require('node:path');

const serve = path.join(__dirname, '..', '..', 'web', 'serve.mjs');

// Starts the server, run through the command `prefix` if one is given (to limit it, say);
// resolves to {url, pid, stop} once it listens.
function start_server(directory, {isolation = true, prefix = []} = {}) {
  const args = [...prefix, process.execPath, serve, directory, '--port', '0'];
  if (!isolation) {
    args.push('--without-isolation');
  }
  const server = spawn(args[0], args.slice(1), {stdio: ['ignore', 'pipe', 'inherit']});
  const stop = () => new Promise((resolve) => {
    if (server.exitCode !== null || server.signalCode !== null) {
      resolve();
      return;
    }
    server.once('exit', () => resolve());
    server.kill('SIGTERM');
  });
  return new Promise((resolve, reject) => {
    let said = '';
    const timer = setTimeout(() => {
      stop();
      reject(new Error('the web server did not start within 30 s'));
    }, 30000);
    server.stdout.on('data', (data) => {
      said += String(data);
      const found = /http:\/\/127\.0\.0\.1:\d+\//.exec(said);
      if (found) {
        clearTimeout(timer);
        resolve({url: found[0], pid: server.pid, stop});
      }
    });
    server.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`the web server ended with ${code} before it listened`));
    });
  });
}

module.exports = {start_server};
