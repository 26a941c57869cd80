/*
 *      Allegro 4 in a web browser: the page's side of the port.
 *
 *      An Emscripten JavaScript library, linked into the program with
 *      --js-library. Each function runs on the page's own thread (the
 *      calling thread waits for it): that is where the canvas, the title
 *      and the message box are. The screen's pixels live in the program's
 *      memory, which the page shares with the program's threads.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */

mergeInto(LibraryManager.library, {
  // What the page shows: the canvas, its 2D context and picture, the screen in the program's memory.
  $webScreen: {
    canvas: null,
    context: null,
    image: null,
    out: null,      // the picture's pixels as 32-bit RGBA words
    pixels: 0,      // address of the screen's first pixel
    dirty: 0,       // address of a byte per line, set when the line has changed
    frames: 0,      // address of the count of display frames shown
    width: 0,
    height: 0,
    request: 0,     // the pending animation frame, 0 when stopped

    // Copies every line that has changed since the last call onto the canvas.
    copy: function() {
      var width = webScreen.width;
      var out = webScreen.out;
      var top = -1;
      var bottom = -1;
      for (var y = 0; y < webScreen.height; y++) {
        // Cleared before the line is read: a pixel drawn after that marks it again.
        if (Atomics.exchange(HEAPU8, webScreen.dirty + y, 0) === 0) {
          continue;
        }
        var from = (webScreen.pixels >> 2) + y * width;
        var to = y * width;
        for (var x = 0; x < width; x++) {
          var v = HEAPU32[from + x];  // 0xRRGGBB; the canvas wants the bytes R, G, B, A
          out[to + x] = 0xFF000000 | ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >>> 16) & 0xFF);
        }
        if (top < 0) {
          top = y;
        }
        bottom = y;
      }
      if (top >= 0) {
        webScreen.context.putImageData(webScreen.image, 0, 0, 0, top, width, bottom - top + 1);
      }
    },

    // One display frame: show what changed, count the frame, wake whoever waits for it.
    frame: function() {
      webScreen.copy();
      Atomics.add(HEAP32, webScreen.frames >> 2, 1);
      Atomics.notify(HEAP32, webScreen.frames >> 2);
      webScreen.request = requestAnimationFrame(webScreen.frame);
    },

    // The canvas that `selector` names, or the page's own: Module.canvas, else #canvas.
    find: function(selector) {
      try {
        if (selector) {
          return document.querySelector(selector);
        }
        return Module['canvas'] || document.querySelector('#canvas');
      } catch (e) {
        return null;  // not a selector at all
      }
    },
  },

  _web_canvas_show__deps: ['$webScreen'],
  _web_canvas_show__proxy: 'sync',
  _web_canvas_show__sig: 'iiiiiii',
  _web_canvas_show: function(selector, pixels, dirty, frames, width, height) {
    var canvas = webScreen.find(UTF8ToString(selector));
    if (!canvas || typeof canvas.getContext !== 'function') {
      return -1;
    }
    var context = canvas.getContext('2d', {alpha: false});
    if (!context) {
      return -2;
    }
    canvas.width = width;
    canvas.height = height;
    // One canvas pixel per screen pixel; scaled by the page, never smoothed.
    canvas.style.imageRendering = 'pixelated';
    context.imageSmoothingEnabled = false;
    webScreen.canvas = canvas;
    webScreen.context = context;
    webScreen.image = context.createImageData(width, height);
    webScreen.out = new Uint32Array(webScreen.image.data.buffer);
    webScreen.out.fill(0xFF000000);
    context.putImageData(webScreen.image, 0, 0);
    webScreen.pixels = pixels;
    webScreen.dirty = dirty;
    webScreen.frames = frames;
    webScreen.width = width;
    webScreen.height = height;
    webScreen.request = requestAnimationFrame(webScreen.frame);
    return 0;
  },

  _web_canvas_hide__deps: ['$webScreen'],
  _web_canvas_hide__proxy: 'sync',
  _web_canvas_hide__sig: 'v',
  _web_canvas_hide: function() {
    if (!webScreen.request) {
      return;
    }
    cancelAnimationFrame(webScreen.request);
    webScreen.request = 0;
    webScreen.copy();  // the last lines drawn stay on the canvas
    webScreen.pixels = webScreen.dirty = webScreen.frames = 0;
  },

  _web_canvas_point__deps: ['$webScreen'],
  _web_canvas_point__proxy: 'sync',
  _web_canvas_point__sig: 'iiiii',
  _web_canvas_point: function(clientX, clientY, x, y) {
    var canvas = webScreen.canvas;
    var inside = 0;
    var px = 0;
    var py = 0;
    if (canvas) {
      var box = canvas.getBoundingClientRect();
      if (box.width > 0 && box.height > 0) {
        px = Math.floor((clientX - box.left) * canvas.width / box.width);
        py = Math.floor((clientY - box.top) * canvas.height / box.height);
        inside = px >= 0 && py >= 0 && px < canvas.width && py < canvas.height ? 1 : 0;
        px = Math.min(Math.max(px, 0), canvas.width - 1);
        py = Math.min(Math.max(py, 0), canvas.height - 1);
      }
    }
    HEAP32[x >> 2] = px;
    HEAP32[y >> 2] = py;
    return inside;
  },

  _web_message_open__proxy: 'sync',
  _web_message_open__sig: 'vii',
  _web_message_open: function(text, done) {
    // A modal box of the page's own, styled by the page through the class.
    var box = document.createElement('dialog');
    box.className = 'allegro-message';
    var message = document.createElement('p');
    message.style.whiteSpace = 'pre-wrap';
    message.textContent = UTF8ToString(text);  // shown as text, never read as markup
    var ok = document.createElement('button');
    ok.type = 'button';
    ok.textContent = 'OK';
    ok.addEventListener('click', function() {
      box.close();
    });
    box.appendChild(message);
    box.appendChild(ok);
    // Closed by its button, or by Escape: either way the program may go on.
    box.addEventListener('close', function() {
      box.remove();
      Atomics.store(HEAP32, done >> 2, 1);
      Atomics.notify(HEAP32, done >> 2);
    });
    document.body.appendChild(box);
    box.showModal();
    ok.focus();
  },

  // Emscripten 3.1.6 runs a program's exit handlers (atexit) on the page's
  // thread, once main has returned on its worker or exit() was called there.
  // The library's own handler, allegro_exit(), would then wait on the page's
  // thread for the timer thread to stop. The system driver hands it over as
  // it starts, and it is run here instead, on the program's thread, as on
  // every other platform, before the page's thread is told to end the
  // program; when the exit handlers run there, it has nothing left to do.
  $webShutdown: {
    handler: 0,  // allegro_exit, on the thread that started the library
    run: function() {
      var handler = webShutdown.handler;
      webShutdown.handler = 0;
      if (handler) {
        {{{ makeDynCall('v', 'handler') }}}();
      }
    },
  },

  _web_set_shutdown__deps: ['$webShutdown'],
  _web_set_shutdown__sig: 'vi',
  _web_set_shutdown: function(handler) {
    webShutdown.handler = handler;
  },

  __call_main__deps: ['$exitOnMainThread', '$webShutdown'],
  __call_main: function(argc, argv) {
    var code = {{{ exportedAsmFunc('_main') }}}(argc, argv);
    if (!keepRuntimeAlive()) {
      webShutdown.run();
      exitOnMainThread(code);
    }
  },

  exit__deps: ['$webShutdown'],
  exit__sig: 'vi',
  exit: function(status) {
    webShutdown.run();
    exit(status);
  },

  _web_set_title__proxy: 'sync',
  _web_set_title__sig: 'vi',
  _web_set_title: function(title) {
    document.title = UTF8ToString(title);
  },
});
