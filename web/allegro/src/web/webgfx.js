/*
 *      Allegro 4 in a web browser: the page's side of the graphics driver.
 *
 *      An Emscripten JavaScript library, linked into the program with
 *      --js-library as the port's others are (webkey.js, webmouse.js,
 *      websys.js). Its functions run on the page's own thread, the calling
 *      thread waiting for them: that is where the canvas is. The screen's
 *      pixels live in the program's memory, which the page shares with the
 *      program's threads, and the page copies what changed onto the canvas
 *      once per display frame.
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
    drawn: 0,       // address of a double per line: when it was first drawn on, -1 until then
    ticks: 0,       // address of an int per line: the ticks the program's timer had given by then
    given: 0,       // address of the count of ticks that timer has given
    frames: 0,      // address of the count of display frames shown
    hold: 0,        // address of the hold-up block (aintweb.h), a word each of these:
    word: {asked_ms: 0, asked_line: 1, line: 2, ms: 3, ticks: 4, ticks_before: 5, from_us: 6, holding: 7},
    view: 0,        // address of the view block (aintweb.h): x, y, the views asked for, those shown
    asked: 0,       // the count of the view shown
    x: 0,           // its corner
    y: 0,
    width: 0,       // the canvas's size
    height: 0,
    v_w: 0,         // the screen's, the virtual screen
    v_h: 0,
    depth: 32,      // bits per pixel of the screen
    palette: 0,     // address of its palette at 8 bits: 256 values 0xRRGGBB
    converter: null,  // what shows a screen of 8, 15, 16 or 24 bits: $webConvert, where it is linked
    request: 0,     // the pending animation frame, 0 when stopped
    told: null,     // a byte per line: 1 once the page has been told that it was drawn on
    changed_at: -1, // the ticks given when a frame last found something drawn, -1 once told still

    // Tells the page something of the screen: an event on its window, which never throws here.
    tell: function(name, detail) {
      try {
        window.dispatchEvent(new CustomEvent(name, {detail: detail}));
      } catch (e) {
        // A page that cannot be told has asked for nothing.
      }
    },

    // A word of the hold-up block.
    held: function(name) {
      return Atomics.load(HEAP32, (webScreen.hold >> 2) + webScreen.word[name]);
    },

    // Copies every line in view that has changed since the last call onto the canvas (every one,
    // if the view has moved), and tells the page what it shows.
    copy: function() {
      var width = webScreen.width;
      var out = webScreen.out;
      var top = -1;
      var bottom = -1;
      var lines = [];
      var ms = [];
      var ticks = [];
      // The view asked for last: its corner, set before its count, which is read first.
      var asked = Atomics.load(HEAP32, (webScreen.view >> 2) + 2);
      var moved = asked !== webScreen.asked;
      if (moved) {
        webScreen.asked = asked;
        webScreen.x = Atomics.load(HEAP32, webScreen.view >> 2);
        webScreen.y = Atomics.load(HEAP32, (webScreen.view >> 2) + 1);
      }
      for (var line = 0; line < webScreen.v_h; line++) {
        // Cleared before the line is read: a pixel drawn after that marks it again.
        var changed = Atomics.exchange(HEAPU8, webScreen.dirty + line, 0) !== 0;
        var y = line - webScreen.y;
        if (changed) {
          // The record of when, written before the mark that was just read (-1 for drawing
          // before the first timer, which the record leaves out).
          var when = HEAPF64[(webScreen.drawn >> 3) + line];
          if (!webScreen.told[line] && when >= 0) {
            webScreen.told[line] = 1;
            lines.push(line);
            ms.push(when);
            ticks.push(HEAP32[(webScreen.ticks >> 2) + line]);
          }
        }
        if (!(changed || moved) || y < 0 || y >= webScreen.height) {
          continue;
        }
        if (webScreen.depth === 32) {
          var from = (webScreen.pixels >> 2) + line * webScreen.v_w + webScreen.x;
          var to = y * width;
          for (var x = 0; x < width; x++) {
            var v = HEAPU32[from + x];  // 0xRRGGBB; the canvas wants the bytes R, G, B, A
            out[to + x] = 0xFF000000 | ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >>> 16) & 0xFF);
          }
        } else if (webScreen.converter) {
          webScreen.converter.convert(line * webScreen.v_w + webScreen.x, y * width);
        }
        if (top < 0) {
          top = y;
        }
        bottom = y;
      }
      if (top >= 0) {
        webScreen.context.putImageData(webScreen.image, 0, 0, 0, top, width, bottom - top + 1);
      }
      Atomics.store(HEAP32, (webScreen.view >> 2) + 3, asked);
      var given = Atomics.load(HEAP32, webScreen.given >> 2);
      var holding = webScreen.held('holding') === 1;
      if (holding) {
        webScreen.tell('allegro-holding-up', {line: webScreen.held('line'), from_ms: webScreen.held('from_us') / 1000,
                                              ticks: given - webScreen.held('ticks_before')});
      }
      // A hold-up that had ended before any of these lines was drawn on is recorded by now
      // (before their marks), and is told before them.
      var slept = Atomics.exchange(HEAP32, (webScreen.hold >> 2) + webScreen.word.ms, -1);
      if (slept >= 0) {
        webScreen.tell('allegro-held-up', {line: webScreen.held('line'), ms: slept, ticks: webScreen.held('ticks'),
                                           ticks_before: webScreen.held('ticks_before'),
                                           from_ms: webScreen.held('from_us') / 1000});
      }
      if (lines.length) {
        webScreen.tell('allegro-drawn', {lines: lines, ms: ms, ticks: ticks});
      }
      // Still: nothing new in a frame a tick or more after the last change was found.
      if (top >= 0 || holding) {
        webScreen.changed_at = given;
      } else if (webScreen.changed_at >= 0 && given > webScreen.changed_at) {
        webScreen.changed_at = -1;
        webScreen.tell('allegro-still', {ticks: given});
      }
    },

    // One display frame: show what changed, count the frame, wake whoever waits for it.
    frame: function() {
      webScreen.request = requestAnimationFrame(webScreen.frame);
      webScreen.copy();
      Atomics.add(HEAP32, webScreen.frames >> 2, 1);
      Atomics.notify(HEAP32, webScreen.frames >> 2);
    },

    // The page asks for the program to be held up: the thread that next draws (at or below the
    // line asked for, if one is) stops there. The line is set before the length, which the
    // drawing thread looks at first.
    hold_up: function(event) {
      var ms = event.detail && event.detail.ms;
      var line = event.detail && event.detail.line;
      if (!webScreen.hold || typeof ms !== 'number' || !(ms >= 0 && ms <= 10000)) {
        return;
      }
      if (line !== undefined && !(Number.isInteger(line) && line >= 0 && line < webScreen.v_h)) {
        return;
      }
      Atomics.store(HEAP32, (webScreen.hold >> 2) + webScreen.word.asked_line, line === undefined ? -1 : line);
      Atomics.store(HEAP32, (webScreen.hold >> 2) + webScreen.word.asked_ms, Math.round(ms));
    },

    // Stops the copying: from here on the page reads nothing of the program's memory.
    stop: function() {
      if (webScreen.request) {
        cancelAnimationFrame(webScreen.request);
        window.removeEventListener('allegro-hold-up', webScreen.hold_up);
      }
      webScreen.request = 0;
      if (webScreen.pixels) {
        var pixels = webScreen.pixels >> 2;
        webScreen.tell('allegro-screen', {pixels: null, width: webScreen.width, height: webScreen.height,
                                          v_w: webScreen.v_w, v_h: webScreen.v_h, depth: webScreen.depth,
                                          last: webScreen.depth === 32
                                            ? HEAPU32.slice(pixels, pixels + webScreen.v_w * webScreen.v_h)
                                            : null});
      }
      webScreen.pixels = webScreen.dirty = webScreen.drawn = webScreen.ticks = webScreen.given = 0;
      webScreen.frames = webScreen.hold = webScreen.view = 0;
    },

    // The screen pixel under the point (clientX, clientY) of the viewport: {x, y, inside}, the
    // nearest pixel on the canvas's edge when the point is off it.
    point: function(clientX, clientY) {
      var canvas = webScreen.canvas;
      var at = {x: 0, y: 0, inside: 0};
      if (canvas) try {
        var box = canvas.getBoundingClientRect();
        if (box.width > 0 && box.height > 0) {
          var x = Math.floor((clientX - box.left) * canvas.width / box.width);
          var y = Math.floor((clientY - box.top) * canvas.height / box.height);
          at.inside = x >= 0 && y >= 0 && x < canvas.width && y < canvas.height ? 1 : 0;
          at.x = Math.min(Math.max(x, 0), canvas.width - 1);
          at.y = Math.min(Math.max(y, 0), canvas.height - 1);
        }
      } catch (e) {
        at = {x: 0, y: 0, inside: 0};
      }
      return at;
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

  // The conversion of a screen of 8, 15, 16 or 24 bits to the canvas's colours, linked with the
  // drawing code of those depths (web/patches/06: each tells the page with _web_canvas_converts),
  // so that a program that draws in 32 bits alone downloads none of it.
  $webConvert__deps: ['$webScreen'],
  $webConvert: {
    // The 8-bit value of each 5 or 6-bit green of a 15 or 16-bit pixel, as the library's colour
    // conversion (src/misc/colconv.c, which its X11 driver blits a window of those depths with)
    // gives it: from two tables, one for each byte of the pixel, whose greens are added, so that a
    // green is not always its bits repeated (green 4 of 31 is 32, not 33). Red and blue are.
    greens: function(depth) {
      var greens = [];
      for (var g = 0; g < (depth === 16 ? 64 : 32); g++) {
        var high = g >>> 3;
        var low = g & 7;
        if (depth === 16) {
          high <<= 5;
          high += (high >= 68 ? 1 : 0) + (high >= 160 ? 1 : 0);
          greens.push(high + (low << 2) + (low === 7 ? 1 : 0));
        } else {
          greens.push(high * 66 + (low << 3) + (low === 7 ? 1 : 0));
        }
      }
      return greens;
    },
    greens_of: {},

    // A canvas line of a screen of 8, 15, 16 or 24 bits onto the canvas's picture, as R, G, B, A
    // bytes, from pixel `at' of the screen to pixel `to' of the picture: each 5 or 6-bit channel
    // widened to 8 as the library's colour conversion widens it.
    convert: function(at, to) {
      var width = webScreen.width;
      var out = webScreen.out;
      var x, v, r, g, b;
      var rgba = function(r, g, b) {
        return 0xFF000000 | (b << 16) | (g << 8) | r;
      };
      switch (webScreen.depth) {
        case 8:
          var line = webScreen.pixels + at;
          var palette = webScreen.palette >> 2;
          for (x = 0; x < width; x++) {
            v = Atomics.load(HEAPU32, palette + HEAPU8[line + x]);
            out[to + x] = rgba((v >>> 16) & 0xFF, (v >>> 8) & 0xFF, v & 0xFF);
          }
          break;
        case 15:
        case 16:
          var words = (webScreen.pixels >> 1) + at;
          var green = webScreen.depth === 16 ? 6 : 5;
          var greens = webConvert.greens_of[webScreen.depth] ||
                       (webConvert.greens_of[webScreen.depth] = webConvert.greens(webScreen.depth));
          for (x = 0; x < width; x++) {
            v = HEAPU16[words + x];
            r = (v >>> (5 + green)) & 31;
            g = (v >>> 5) & ((1 << green) - 1);
            b = v & 31;
            out[to + x] = rgba((r << 3) | (r >>> 2), greens[g], (b << 3) | (b >>> 2));
          }
          break;
        case 24:
          var bytes = webScreen.pixels + at * 3;
          for (x = 0; x < width; x++) {  // little-endian 0xRRGGBB in three bytes: B, G, R
            out[to + x] = rgba(HEAPU8[bytes + 3 * x + 2], HEAPU8[bytes + 3 * x + 1], HEAPU8[bytes + 3 * x]);
          }
          break;
      }
    },

  },

  _web_canvas_converts__deps: ['$webScreen', '$webConvert'],
  _web_canvas_converts__proxy: 'sync',
  _web_canvas_converts__sig: 'v',
  _web_canvas_converts: function() {
    webScreen.converter = webConvert;
  },

  _web_canvas_show__deps: ['$webScreen'],
  _web_canvas_show__proxy: 'sync',
  _web_canvas_show__sig: 'iiiiiiiiiiiiiiii',
  _web_canvas_show: function(selector, pixels, dirty, drawn, ticks, given, frames, hold, view, width, height, v_w,
                             v_h, depth, palette) {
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
      webScreen.drawn = drawn;
      webScreen.ticks = ticks;
      webScreen.given = given;
      webScreen.changed_at = -1;
      webScreen.frames = frames;
      webScreen.hold = hold;
      webScreen.view = view;
      webScreen.asked = webScreen.x = webScreen.y = 0;
      webScreen.width = width;
      webScreen.height = height;
      webScreen.v_w = v_w;
      webScreen.v_h = v_h;
      webScreen.depth = depth;
      webScreen.palette = palette;
      webScreen.told = new Uint8Array(v_h);
      webScreen.request = requestAnimationFrame(webScreen.frame);
      window.addEventListener('allegro-hold-up', webScreen.hold_up);
      webScreen.tell('allegro-screen', {pixels: depth === 32 ? HEAPU32.subarray(pixels >> 2, (pixels >> 2) + v_w * v_h)
                                                             : null,
                                        width: width, height: height, v_w: v_w, v_h: v_h, depth: depth});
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
});
