// A private web server for one test, on a free port of 127.0.0.1: web/serve.mjs
// (with or without the isolation headers), or Python's http.server, which is
// what a user without our server has and sends no such headers.
'use strict';

const {spawn} = require('node:child_process');
const path = require('node:path');

const serve = path.join(__dirname, '..', '..', 'web', 'serve.mjs');

// Starts a server of `directory`: `python` for Python's http.server, else web/serve.mjs (or a
// copy of it at `script`), `isolation` telling whether it sends the headers, run through the
// command `prefix` if one is given (to limit it, say). Resolves to {url, pid, stop} once it listens.
function start_server(directory, {isolation = true, python = false, prefix = [], script = serve} = {}) {
  const command = python ? ['/usr/bin/python3', '-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory',
                            directory, '0']
                         : [process.execPath, script, directory, '--port', '0', ...(isolation ? [] : ['--without-isolation'])];
  const args = [...prefix, ...command];
  const server = spawn(args[0], args.slice(1), {stdio: ['ignore', 'pipe', python ? 'ignore' : 'inherit']});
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
