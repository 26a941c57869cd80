// A private web server for one test, on a free port of 127.0.0.1: web/serve.mjs
// (with or without the isolation headers), or Python's http.server, which is
// what a user without our server has and sends no such headers; a slow link in
// front of one; and a static host that answers missing files and the page's
// own address as other hosts do.
'use strict';

const {spawn} = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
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

// A slow link to the server at `target`: a server of its own on 127.0.0.1 that hands on every
// request and its answer as they are, the answers to paths that match `slow` at
// `bytes_per_second` (in pieces of a tenth of a second). Resolves to {url, stop}.
function start_slow_link(target, {slow, bytes_per_second}) {
  const piece = Math.max(1, Math.round(bytes_per_second / 10));
  const link = http.createServer((request, response) => {
    const onward = http.request(new URL(request.url, target), {method: request.method, headers: request.headers},
                                (answer) => {
      response.writeHead(answer.statusCode, answer.headers);
      if (!slow.test(request.url)) {
        answer.pipe(response);
        return;
      }
      const chunks = [];
      answer.on('data', (chunk) => chunks.push(chunk));
      answer.on('end', () => {
        const body = Buffer.concat(chunks);
        let sent = 0;
        const timer = setInterval(() => {
          response.write(body.subarray(sent, sent + piece));
          sent += piece;
          if (sent >= body.length) {
            clearInterval(timer);
            response.end();
          }
        }, 100);
        response.on('close', () => clearInterval(timer));
      });
    });
    onward.on('error', () => response.destroy());
    request.pipe(onward);
  });
  return new Promise((resolve) => {
    link.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${link.address().port}/`,
      stop: () => new Promise((done) => {
        link.closeAllConnections();
        link.close(() => done());
      }),
    }));
  });
}

// What a static host sends for each kind of file.
const host_types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.png': 'image/png', '.txt': 'text/plain; charset=utf-8',
};

// A static host of `directory` on 127.0.0.1 as many are, with no isolation headers (unless
// `isolation`), in one of the ways hosts answer a file that is not there (`missing`): 'not found'
// (404), 'site page' (200 with the site's index.html, as a host of a single-page site does) or
// 'redirect' (302 to the site's root). `redirects` sends each of its paths on to another with a
// 301, as a host of "pretty" addresses does ({'/index.html': '/'}, say). A path that matches
// `stall` is never answered, as a host that hangs. `headers` go with every answer (a
// Content-Security-Policy, say). Resolves to {url, stop}.
function start_host(directory, {missing = 'not found', redirects = {}, isolation = false, stall = null,
                                headers: more = {}} = {}) {
  const host = http.createServer((request, response) => {
    const address = new URL(request.url, 'http://host');
    if (stall && stall.test(address.pathname)) {
      return;  // held open until the host stops
    }
    const headers = {...(isolation ? {'Cross-Origin-Opener-Policy': 'same-origin',
                                      'Cross-Origin-Embedder-Policy': 'require-corp'} : {}), ...more};
    if (redirects[address.pathname]) {
      response.writeHead(301, {...headers, Location: redirects[address.pathname] + address.search});
      response.end();
      return;
    }
    const send = (status, file) => {
      response.writeHead(status, {...headers, 'Content-Type': host_types[path.extname(file)] || 'application/octet-stream',
                                  'Cache-Control': 'no-cache'});
      response.end(request.method === 'HEAD' ? undefined : fs.readFileSync(file));
    };
    let file = path.join(directory, decodeURIComponent(address.pathname));
    if (!file.startsWith(directory)) {
      response.writeHead(403);
      response.end();
      return;
    }
    if (fs.existsSync(file) && fs.statSync(file).isDirectory()) {
      file = path.join(file, 'index.html');
    }
    if (fs.existsSync(file)) {
      send(200, file);
    } else if (missing === 'site page' && fs.existsSync(path.join(directory, 'index.html'))) {
      send(200, path.join(directory, 'index.html'));
    } else if (missing === 'redirect') {
      response.writeHead(302, {...headers, Location: '/'});
      response.end();
    } else {
      response.writeHead(404, {...headers, 'Content-Type': 'text/html; charset=utf-8'});
      response.end('<!doctype html><title>Not found</title><p>Not found\n');
    }
  });
  return new Promise((resolve) => {
    host.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${host.address().port}/`,
      stop: () => new Promise((done) => {
        host.closeAllConnections();
        host.close(() => done());
      }),
    }));
  });
}

module.exports = {start_server, start_slow_link, start_host};
