// web/serve.mjs, which scripts/run --web hands to users, as a table of
// requests against a folder with the things a server must not serve: a file
// it cannot read, a link out of the folder, dotfiles (asked for, or led to by
// a link), a FIFO, a name too long for a file, a foreign Host. Each is
// answered with the right status, at once, while the server stays up;
// downloads cut short leak no descriptor, and a server with few descriptors
// outlives many; FIFOs asked for more often than it has threads to open
// files with hold none of them; a client that stops reading is let go. Run as
// the user nobody when we are root, for whom a file can be unreadable.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const {poll} = require('./poll.cjs');
const {start_server} = require('./server.cjs');

// The folder served, and a secret beside it that a link inside points at.
function make_folder() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'combsweep-serve.'));
  fs.chmodSync(scratch, 0o755);
  const site = path.join(scratch, 'site');
  fs.mkdirSync(path.join(site, 'sub'), {recursive: true});
  fs.mkdirSync(path.join(site, '.git'));
  fs.mkdirSync(path.join(scratch, 'outside'));
  fs.writeFileSync(path.join(site, 'index.html'), '<!doctype html><title>x</title>\n');
  fs.writeFileSync(path.join(site, 'sub', 'index.html'), 'sub\n');
  fs.writeFileSync(path.join(site, 'program.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
  fs.writeFileSync(path.join(site, 'unreadable.js'), 'secret\n');
  fs.chmodSync(path.join(site, 'unreadable.js'), 0o000);
  fs.writeFileSync(path.join(site, '.env'), 'TOKEN=secret\n');
  fs.writeFileSync(path.join(site, '.git', 'config'), '[core]\n');
  fs.writeFileSync(path.join(scratch, 'outside', 'hostname'), 'the machine\n');
  fs.symlinkSync(path.join(scratch, 'outside'), path.join(site, 'outlink'));
  fs.symlinkSync(path.join(site, 'sub', 'index.html'), path.join(site, 'inlink.html'));
  fs.symlinkSync('.env', path.join(site, 'settings.txt'));
  execFileSync('mkfifo', [path.join(site, 'pipe.js')]);
  fs.writeFileSync(path.join(site, 'big.bin'), Buffer.alloc(16 * 1024 * 1024, 7));
  return {scratch, site};
}

// One request, as raw as need be: resolves to {status, headers, body}; rejects if the answer
// has not come within `bound_ms`.
function request(url, {method = 'GET', host, bound_ms = 10000} = {}) {
  return new Promise((resolve, reject) => {
    const target = new URL(url);
    const headers = host ? {Host: host} : {};
    // The path is sent as written: no URL normalisation of '..' or of escapes.
    const req = http.request({host: target.hostname, port: target.port, method, path: url.slice(target.origin.length),
                              headers}, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({status: response.statusCode, headers: response.headers,
                                        body: Buffer.concat(chunks).toString()}));
    });
    req.setTimeout(bound_ms, () => req.destroy(new Error(`no answer within ${bound_ms} ms`)));
    req.on('error', reject);
    req.end();
  });
}

// Asks for `url`, reads nothing for `pause_ms`, then reads on: resolves to the bytes that came
// and the length the server announced. A server that let the client go sends no more.
function stop_reading(url, pause_ms) {
  return new Promise((resolve, reject) => {
    let received = 0;
    const req = http.get(url, (response) => {
      response.pause();
      response.on('data', (chunk) => {
        received += chunk.length;
      });
      const done = () => resolve({received, length: Number(response.headers['content-length'])});
      response.on('end', done);
      response.on('aborted', done);
      response.on('error', done);
      setTimeout(() => response.resume(), pause_ms);
    });
    req.on('error', reject);
  });
}

// Starts a download of `url` and cuts it off at its first bytes; resolves once it is cut.
function cut_short(url) {
  return new Promise((resolve, reject) => {
    const req = http.get(url, (response) => {
      response.once('data', () => {
        req.destroy();
        resolve();
      });
    });
    req.on('error', (error) => (error.code === 'ECONNRESET' ? resolve() : reject(error)));
  });
}

// The server's open descriptors.
function descriptors(pid) {
  return fs.readdirSync(`/proc/${pid}/fd`).length;
}

const as_nobody = process.getuid() === 0 ? ['/usr/bin/setpriv', '--reuid=nobody', '--regid=nogroup', '--clear-groups']
                                         : [];

(async () => {
  const {scratch, site} = make_folder();
  // The server's script where nobody can read it: the tree may lie in a private directory.
  const script = path.join(scratch, 'serve.mjs');
  fs.copyFileSync(path.join(__dirname, '..', '..', 'web', 'serve.mjs'), script);
  // Few descriptors: a leak of one per download would end the server within the cut-off downloads below.
  const server = await start_server(site, {prefix: ['/usr/bin/prlimit', '--nofile=48:48', '--', ...as_nobody], script});
  try {
    const port = new URL(server.url).port;
    const cases = [
      {what: 'the folder\'s index', path: '/', status: 200, body: '<!doctype html><title>x</title>\n',
       type: 'text/html; charset=utf-8'},
      {what: 'a module, as application/wasm', path: '/program.wasm', status: 200, type: 'application/wasm'},
      {what: 'a folder\'s index', path: '/sub/', status: 200, body: 'sub\n'},
      {what: 'a link inside the folder to a file in it', path: '/inlink.html', status: 200, body: 'sub\n'},
      {what: 'a missing file', path: '/missing.js', status: 404},
      {what: 'a directory without its slash', path: '/sub', status: 404},
      {what: 'a file it cannot read', path: '/unreadable.js', status: 403},
      {what: 'a link out of the folder', path: '/outlink/hostname', status: 404},
      {what: 'a climb out of the folder', path: '/../outside/hostname', status: 404},
      {what: 'an escaped climb out of the folder', path: '/%2e%2e/outside/hostname', status: 404},
      {what: 'a dotfile', path: '/.env', status: 404},
      {what: 'a link to a dotfile', path: '/settings.txt', status: 404},
      {what: 'a FIFO', path: '/pipe.js', status: 404},
      {what: 'a name too long for a file', path: `/${'a'.repeat(15000)}`, status: 404},
      {what: 'a file in a dot-directory', path: '/.git/config', status: 404},
      {what: 'a NUL in the path', path: '/index.html%00.js', status: 404},
      {what: 'a path that does not decode', path: '/%E0%A4%A', status: 404},
      {what: 'a POST', path: '/', method: 'POST', status: 405},
      {what: 'a HEAD', path: '/', method: 'HEAD', status: 200, body: ''},
      {what: 'localhost as the host', path: '/', host: `localhost:${port}`, status: 200},
      {what: '[::1] as the host', path: '/', host: `[::1]:${port}`, status: 200},
      {what: 'a name of another site as the host (DNS rebinding)', path: '/', host: `attacker.example:${port}`,
       status: 421},
      {what: 'a name that ends like a loopback one', path: '/', host: `127.0.0.1.attacker.example:${port}`,
       status: 421},
    ];
    for (const c of cases) {
      const got = await request(server.url.replace(/\/$/, '') + c.path, c);
      assert.equal(got.status, c.status, `${c.what}: status ${got.status}, said: ${got.body}`);
      if (c.body !== undefined) {
        assert.equal(got.body, c.body, `${c.what}: the body`);
      }
      if (c.type) {
        assert.equal(got.headers['content-type'], c.type, `${c.what}: the type`);
      }
      if (c.status === 200) {
        assert.equal(got.headers['cross-origin-opener-policy'], 'same-origin', `${c.what}: COOP`);
        assert.equal(got.headers['cross-origin-embedder-policy'], 'require-corp', `${c.what}: COEP`);
      } else {
        assert.doesNotMatch(got.body, /secret|the machine|core/, `${c.what}: it told what it refused`);
      }
      console.log(`ok: ${c.what}: ${got.status}`);
    }

    const before = descriptors(server.pid);
    for (let i = 0; i < 100; ++i) {
      await cut_short(`${server.url}big.bin`);
    }
    assert.ok(await poll(10000, () => descriptors(server.pid) <= before),
              `after 100 downloads cut short the server holds ${descriptors(server.pid)} descriptors, ` +
              `${before} before`);
    assert.equal((await request(server.url)).status, 200, 'the server no longer answers');
    console.log(`ok: 100 downloads cut short, ${descriptors(server.pid)} descriptors open as before`);

    // Node opens files on four threads: FIFOs that held them would leave none for anyone.
    const fifos = await Promise.all(Array.from({length: 8}, () => request(`${server.url}pipe.js`)));
    assert.deepEqual(fifos.map((got) => got.status), Array(8).fill(404), 'eight FIFOs at once');
    assert.equal((await request(server.url)).status, 200, 'after eight FIFOs at once the server no longer answers');
    console.log('ok: eight FIFOs at once, each answered 404, and the server answers on');

    const stopped = await stop_reading(`${server.url}big.bin`, 40000);
    assert.ok(stopped.received < stopped.length,
              `a client that read nothing for 40 s was kept: it had all ${stopped.received} bytes after that`);
    console.log(`ok: a client that read nothing for 40 s was let go, with ${stopped.received} of ${stopped.length} ` +
                'bytes');
  } finally {
    await server.stop();
    fs.rmSync(scratch, {recursive: true, force: true});
  }
})().then(() => console.log('passed: web/serve.mjs answers every request rightly and stays up'), (error) => {
  console.error(`FAILED: web/serve.mjs\n${error.stack || error}`);
  process.exitCode = 1;
});
