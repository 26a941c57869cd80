// Serves a directory (build-web/, say) on 127.0.0.1 with the two headers that
// let a page share memory with its threads, which combsweep in a browser needs:
//
//   Cross-Origin-Opener-Policy: same-origin
//   Cross-Origin-Embedder-Policy: require-corp
//
//   node web/serve.mjs DIR [--port N] [--without-isolation]
//
// --port 0 (the default is 8000) takes any free port. --without-isolation
// leaves the headers out, as a plain static host does. Prints the page's URL
// once it listens, and ends on Ctrl-C (or SIGTERM).
//
// It serves the files below DIR and nothing else: no file that a symbolic
// link leads to outside it, no dotfile (asked for, or led to by a link), no
// directory listing, nothing but regular files (a FIFO is never opened for
// good). A client that takes nothing for 15 s is let go. It answers only
// requests that name this machine's loopback (localhost, 127.0.0.1, [::1]) as
// their host, so that a page of another site cannot reach the folder by
// pointing a name of its own at 127.0.0.1. A file that cannot be read is
// answered with an error, never the end of the server.
import {createServer} from 'node:http';
import {constants, createReadStream} from 'node:fs';
import {open, realpath} from 'node:fs/promises';
import {extname, join, relative, resolve, sep} from 'node:path';
import {pipeline} from 'node:stream';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '.wasm': 'application/wasm',
  '.zip': 'application/zip',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

// The command line: the directory, --port N and --without-isolation.
function parse(args) {
  const options = {root: '', port: 8000, isolation: true};
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--port' && i + 1 < args.length && /^\d+$/.test(args[i + 1]) && Number(args[i + 1]) < 65536) {
      options.port = Number(args[++i]);
    } else if (args[i] === '--without-isolation') {
      options.isolation = false;
    } else if (!options.root && !args[i].startsWith('-')) {
      options.root = resolve(args[i]);
    } else {
      throw new Error(`unknown argument '${args[i]}'`);
    }
  }
  if (!options.root) {
    throw new Error('no directory to serve');
  }
  return options;
}

// True if the request's Host names this machine's loopback, with any port or none.
function loopback_host(host) {
  return typeof host === 'string' && /^(localhost|127\.0\.0\.1|\[::1\])(:\d+)?$/i.test(host);
}

// The path below the root that the request names, or null if it names none that is served:
// one that does not decode, holds a NUL, or has a segment that is empty of meaning or hidden.
function requested_path(url) {
  let path;
  try {
    path = decodeURIComponent(new URL(url, 'http://localhost').pathname);
  } catch {
    return null;
  }
  if (path.includes('\0')) {
    return null;
  }
  const segments = path.split('/').filter((segment) => segment !== '');
  if (segments.some((segment) => segment.startsWith('.'))) {
    return null;  // dotfiles, and '..'
  }
  return path.endsWith('/') ? [...segments, 'index.html'].join('/') : segments.join('/');
}

// The status that a failure to open or read a file is answered with: a name too long for a file
// names none.
function status_for(error) {
  return {ENOENT: 404, ENOTDIR: 404, EISDIR: 404, ELOOP: 404, ENAMETOOLONG: 404, EACCES: 403, EPERM: 403}[error.code] ||
    500;
}

// How long a client may take nothing, neither sending nor reading, before it is let go (Node
// looks again once when a write is still pending: within twice this, then).
const idle_ms = 15000;

// Answers with `status` and a line of text, unless the answer has begun already.
function answer(response, status) {
  const texts = {403: 'forbidden', 404: 'not found', 405: 'method not allowed', 421: 'not this host',
                 500: 'cannot read the file'};
  if (response.headersSent) {
    response.destroy();
    return;
  }
  const headers = {'Content-Type': 'text/plain; charset=utf-8'};
  if (status === 405) {
    headers['Allow'] = 'GET, HEAD';
  }
  response.writeHead(status, headers).end(`${texts[status]}\n`);
}

// Serves one request for a file below `options.root` (whose real path is `real_root`).
async function serve(request, response, options, real_root) {
  const path = requested_path(request.url);
  if (path === null) {
    answer(response, 404);
    return;
  }
  let file;
  try {
    // Followed links must still lead inside the directory, and to no dotfile there.
    const real = await realpath(join(options.root, path));
    if (!real.startsWith(real_root + sep) || relative(real_root, real).split(sep).some((part) => part.startsWith('.'))) {
      answer(response, 404);
      return;
    }
    // Opened without waiting, so that a FIFO cannot hold a thread of the server until a writer comes.
    file = await open(real, constants.O_RDONLY | constants.O_NONBLOCK);
    const info = await file.stat();
    if (!info.isFile()) {
      await file.close();
      answer(response, 404);
      return;
    }
    const headers = {
      'Content-Type': types[extname(real)] || 'application/octet-stream',
      'Content-Length': info.size,
      'Cache-Control': 'no-cache',
      'X-Content-Type-Options': 'nosniff',
    };
    if (options.isolation) {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
    }
    if (request.method === 'HEAD') {
      await file.close();
      response.writeHead(200, headers).end();
      return;
    }
    // The stream owns the descriptor from here: pipeline closes it however the answer ends,
    // an aborted download or a failed read included (the answer is then cut off).
    const stream = createReadStream(null, {fd: file, autoClose: true});
    file = null;
    response.writeHead(200, headers);
    pipeline(stream, response, () => {});
  } catch (error) {
    if (file) {
      await file.close().catch(() => {});
    }
    answer(response, status_for(error));
  }
}

let options;
try {
  options = parse(process.argv.slice(2));
} catch (error) {
  console.error(`serve.mjs: ${error.message}\nusage: node web/serve.mjs DIR [--port N] [--without-isolation]`);
  process.exit(2);
}
let real_root;
try {
  real_root = await realpath(options.root);
} catch (error) {
  console.error(`serve.mjs: cannot serve ${options.root}: ${error.message}`);
  process.exit(2);
}

const server = createServer((request, response) => {
  if (!loopback_host(request.headers.host)) {
    answer(response, 421);
  } else if (request.method !== 'GET' && request.method !== 'HEAD') {
    answer(response, 405);
  } else {
    serve(request, response, options, real_root).catch(() => answer(response, 500));
  }
});

server.timeout = idle_ms;
server.listen(options.port, '127.0.0.1', () => {
  console.log(`serving ${options.root} at http://127.0.0.1:${server.address().port}/` +
              (options.isolation ? '' : ' without the isolation headers'));
});
server.on('error', (error) => {
  console.error(`serve.mjs: ${error.message}`);
  process.exit(1);
});
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => {
    server.close();
    server.closeAllConnections();
    process.exit(0);
  });
}
