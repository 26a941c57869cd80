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
      webScreen.request = requestAnimationFrame(webScreen.frame);
      webScreen.copy();
      Atomics.add(HEAP32, webScreen.frames >> 2, 1);
      Atomics.notify(HEAP32, webScreen.frames >> 2);
    },

    // Stops the copying: from here on the page reads nothing of the program's memory.
    stop: function() {
      if (webScreen.request) {
        cancelAnimationFrame(webScreen.request);
      }
      webScreen.request = 0;
      webScreen.pixels = webScreen.dirty = webScreen.frames = 0;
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
    try {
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
    } catch (e) {
      webScreen.stop();
      return -2;
    }
  },

  _web_canvas_hide__deps: ['$webScreen'],
  _web_canvas_hide__proxy: 'sync',
  _web_canvas_hide__sig: 'v',
  _web_canvas_hide: function() {
    if (!webScreen.request) {
      return;
    }
    try {
      webScreen.copy();  // the last lines drawn stay on the canvas
    } catch (e) {
      // The screen is let go of all the same.
    }
    webScreen.stop();
  },

  _web_canvas_point__deps: ['$webScreen'],
  _web_canvas_point__proxy: 'sync',
  _web_canvas_point__sig: 'iiiii',
  _web_canvas_point: function(clientX, clientY, x, y) {
    var canvas = webScreen.canvas;
    var inside = 0;
    var px = 0;
    var py = 0;
    if (canvas) try {
      var box = canvas.getBoundingClientRect();
      if (box.width > 0 && box.height > 0) {
        px = Math.floor((clientX - box.left) * canvas.width / box.width);
        py = Math.floor((clientY - box.top) * canvas.height / box.height);
        inside = px >= 0 && py >= 0 && px < canvas.width && py < canvas.height ? 1 : 0;
        px = Math.min(Math.max(px, 0), canvas.width - 1);
        py = Math.min(Math.max(py, 0), canvas.height - 1);
      }
    } catch (e) {
      inside = px = py = 0;
    }
    HEAP32[x >> 2] = px;
    HEAP32[y >> 2] = py;
    return inside;
  },

  _web_message_open__proxy: 'sync',
  _web_message_open__sig: 'iii',
  _web_message_open: function(text, done) {
    var message_text = UTF8ToString(text);
    var finish = function() {
      Atomics.store(HEAP32, done >> 2, 1);
      Atomics.notify(HEAP32, done >> 2);
    };
    try {
      // A modal box of the page's own, styled by the page through the class.
      var box = document.createElement('dialog');
      box.className = 'allegro-message';
      var message = document.createElement('p');
      message.style.whiteSpace = 'pre-wrap';
      message.textContent = message_text;  // shown as text, never read as markup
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
        finish();
      });
      document.body.appendChild(box);
      box.showModal();
      ok.focus();
      return 0;
    } catch (e) {
      if (box && box.parentNode) {
        box.remove();
      }
    }
    try {
      alert(message_text);
      finish();
      return 1;
    } catch (e) {
      return -1;
    }
  },

  // The keys of the program: those pressed on the page (unless they are its
  // controls' or its dialogs'), and those of the page's own, the elements
  // marked `data-allegro-key="CODE"', pressed by pointer, touch or their own
  // activation (Enter or Space on a focused button, say). Both reach the
  // keyboard driver's handler alike.
  $webKeyboard__deps: ['malloc'],
  $webKeyboard: {
    on_key: 0,       // the driver's handler: (down, code, key, modifiers) -> TRUE to keep the key from the browser
    on_blur: 0,
    text: 0,         // 64 bytes of the program's memory: the code, then the key, as UTF-8
    held: null,      // the key of the page's own held down: {element, code, since, up}
    shortest: 100,   // ms that a key of the page's own is held at least, so that a busy program sees it

    // Hands one key to the driver; true if the browser should do nothing more with it.
    deliver: function(down, code, key, modifiers) {
      var handler = webKeyboard.on_key;
      if (!handler) {
        return false;
      }
      stringToUTF8(code, webKeyboard.text, 32);
      stringToUTF8(key, webKeyboard.text + 32, 32);
      return {{{ makeDynCall('iiiii', 'handler') }}}(down, webKeyboard.text, webKeyboard.text + 32, modifiers) !== 0;
    },

    // True if a key event belongs to the page rather than to the program: typed into a
    // control or a dialog, or Enter or Space on something that they activate.
    pages: function(event) {
      var target = event.target;
      if (event.defaultPrevented || !(target instanceof Element) || target === document.body ||
          target === document.documentElement || target === webScreen.canvas) {
        return event.defaultPrevented;
      }
      if (target.closest('dialog') || target.isContentEditable || target.matches('input, textarea, select')) {
        return true;
      }
      var activates = event.code === 'Enter' || event.code === 'NumpadEnter' || event.code === 'Space';
      return activates && target.matches('button, a[href], summary, [role="button"]');
    },

    key: function(event) {
      if (webKeyboard.pages(event)) {
        return;
      }
      // WEB_KEY_CTRL, WEB_KEY_ALT and WEB_KEY_META of aintweb.h.
      var modifiers = (event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.metaKey ? 4 : 0);
      if (webKeyboard.deliver(event.type === 'keydown' ? 1 : 0, event.code, event.key, modifiers)) {
        event.preventDefault();
      }
    },

    blur: function(event) {
      // Only the window's own: an element losing the focus to another keeps the keys down.
      var handler = webKeyboard.on_blur;
      if (event.target === window && handler) {
        {{{ makeDynCall('v', 'handler') }}}();
      }
    },

    // A key of the page's own goes down, unless one is held already.
    press: function(element) {
      if (webKeyboard.held) {
        return false;
      }
      var code = element.getAttribute('data-allegro-key');
      webKeyboard.held = {element: element, code: code, since: performance.now(), up: false};
      element.classList.add('allegro-key-down');
      webKeyboard.deliver(1, code, code, 0);
      return true;
    },

    // ... and up, once it has been held long enough.
    release: function() {
      var held = webKeyboard.held;
      if (!held || held.up) {
        return;
      }
      held.up = true;
      setTimeout(function() {
        webKeyboard.held = null;
        held.element.classList.remove('allegro-key-down');
        webKeyboard.deliver(0, held.code, held.code, 0);
      }, Math.max(0, webKeyboard.shortest - (performance.now() - held.since)));
    },

    pointerdown: function(event) {
      var element = event.target instanceof Element && event.target.closest('[data-allegro-key]');
      if (element && event.button === 0 && !element.disabled && webKeyboard.press(element)) {
        try {
          element.setPointerCapture(event.pointerId);
        } catch (e) {
          // Released on pointerup wherever it happens, all the same.
        }
      }
    },

    pointerup: function(event) {
      webKeyboard.release();
    },

    click: function(event) {
      // Activated without a pointer (Enter or Space, or assistive technology): down, then up.
      var element = event.target instanceof Element && event.target.closest('[data-allegro-key]');
      if (element && event.detail === 0 && !element.disabled && webKeyboard.press(element)) {
        webKeyboard.release();
      }
    },

    // The page is left (a reload, another address): the program is ended as Escape ends it,
    // the key held down for good. Browsers stop a page's workers as it goes, but WebKit does
    // not stop one that is busy, as the program's loop is, and would leave it running.
    leave: function(event) {
      webKeyboard.deliver(1, 'Escape', 'Escape', 0);
    },

    listen: function(on) {
      var method = on ? 'addEventListener' : 'removeEventListener';
      window[method]('keydown', webKeyboard.key);
      window[method]('keyup', webKeyboard.key);
      window[method]('blur', webKeyboard.blur);
      window[method]('pagehide', webKeyboard.leave);
      document[method]('pointerdown', webKeyboard.pointerdown);
      document[method]('pointerup', webKeyboard.pointerup);
      document[method]('pointercancel', webKeyboard.pointerup);
      document[method]('click', webKeyboard.click);
    },
  },

  _web_keyboard_listen__deps: ['$webKeyboard', '$webScreen'],
  _web_keyboard_listen__proxy: 'sync',
  _web_keyboard_listen__sig: 'iii',
  _web_keyboard_listen: function(on_key, on_blur) {
    try {
      if (webKeyboard.on_key) {
        webKeyboard.listen(false);
      }
      webKeyboard.on_key = on_key;
      webKeyboard.on_blur = on_blur;
      if (!on_key) {
        return 0;
      }
      if (!webKeyboard.text) {
        webKeyboard.text = _malloc(64);
      }
      webKeyboard.listen(true);
      return 0;
    } catch (e) {
      webKeyboard.on_key = webKeyboard.on_blur = 0;
      return -1;
    }
  },

  // The wheel and the context menu over the canvas, which are the program's.
  $webWheel__deps: ['$webScreen'],
  $webWheel: {
    on_wheel: 0,     // the driver's handler: (notches)

    over_canvas: function(event) {
      var canvas = webScreen.canvas;
      if (!canvas) {
        return false;
      }
      var box = canvas.getBoundingClientRect();
      return event.clientX >= box.left && event.clientX < box.right && event.clientY >= box.top &&
             event.clientY < box.bottom;
    },

    wheel: function(event) {
      var handler = webWheel.on_wheel;
      if (!handler || !webWheel.over_canvas(event)) {
        return;
      }
      event.preventDefault();  // the page does not scroll (the listener is not passive)
      if (event.deltaY !== 0) {
        {{{ makeDynCall('vi', 'handler') }}}(event.deltaY < 0 ? 1 : -1);
      }
    },

    contextmenu: function(event) {
      if (webWheel.on_wheel && event.target === webScreen.canvas) {
        event.preventDefault();  // the right button is the program's
      }
    },
  },

  _web_mouse_listen__deps: ['$webWheel'],
  _web_mouse_listen__proxy: 'sync',
  _web_mouse_listen__sig: 'ii',
  _web_mouse_listen: function(on_wheel) {
    try {
      if (webWheel.on_wheel) {
        window.removeEventListener('wheel', webWheel.wheel, {passive: false});
        window.removeEventListener('contextmenu', webWheel.contextmenu);
      }
      webWheel.on_wheel = on_wheel;
      if (on_wheel) {
        window.addEventListener('wheel', webWheel.wheel, {passive: false});
        window.addEventListener('contextmenu', webWheel.contextmenu);
      }
      return 0;
    } catch (e) {
      webWheel.on_wheel = 0;
      return -1;
    }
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
    try {
      document.title = UTF8ToString(title);
    } catch (e) {
      // The page keeps its title.
    }
  },
});
