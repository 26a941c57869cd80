// Serves a directory (build-web/, say) on 127.0.0.1 with the two headers that
// let a page share memory with its threads, which combsweep in a browser needs:
//
//   Cross-Origin-Opener-Policy: same-origin
//   Cross-Origin-Embedder-Policy: require-corp
//
//   node web/serve.mjs DIR [--port N] [--without-isolation]
//
// --port 0 (the default is 8000) takes any free port. --without-isolation
// leaves the headers out, to see what the page says then. Prints the page's
// URL once it listens, and ends on Ctrl-C (or SIGTERM).
import {createServer} from 'node:http';
import {createReadStream, statSync} from 'node:fs';
import {extname, join, resolve, sep} from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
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

// The file that the request's path names below `root`, or null if it names none there.
function file_for(root, url) {
  let path;
  try {
    path = decodeURIComponent(new URL(url, 'http://localhost').pathname);
  } catch {
    return null;
  }
  const file = resolve(join(root, path.endsWith('/') ? path + 'index.html' : path));
  if (file !== root && !file.startsWith(root + sep)) {
    return null;  // outside the directory
  }
  try {
    return statSync(file).isFile() ? file : null;
  } catch {
    return null;
  }
}

let options;
try {
  options = parse(process.argv.slice(2));
} catch (error) {
  console.error(`serve.mjs: ${error.message}\nusage: node web/serve.mjs DIR [--port N] [--without-isolation]`);
  process.exit(2);
}

const server = createServer((request, response) => {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, {'Allow': 'GET, HEAD'}).end();
    return;
  }
  const file = file_for(options.root, request.url);
  if (!file) {
    response.writeHead(404, {'Content-Type': 'text/plain; charset=utf-8'}).end('not found\n');
    return;
  }
  const headers = {
    'Content-Type': types[extname(file)] || 'application/octet-stream',
    'Content-Length': statSync(file).size,
    'Cache-Control': 'no-cache',
  };
  if (options.isolation) {
    headers['Cross-Origin-Opener-Policy'] = 'same-origin';
    headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
  }
  response.writeHead(200, headers);
  if (request.method === 'HEAD') {
    response.end();
  } else {
    createReadStream(file).pipe(response);
  }
});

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
