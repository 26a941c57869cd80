// The page's side of bench/bare_page.cpp: an Emscripten JavaScript library,
// linked in with --js-library. Run on the page's own thread.
mergeInto(LibraryManager.library, {
  bare_page_show__proxy: 'sync',
  bare_page_show__sig: 'viiii',
  // Copies the screen at `pixels` (0xRRGGBB words) onto the page's canvas on the next display
  // frame, and sets `*escape` to 1, waking whoever waits on it, when Escape goes down.
  bare_page_show: function(pixels, escape, width, height) {
    var canvas = document.getElementById('canvas');
    var context = canvas.getContext('2d', {alpha: false});
    var image = context.createImageData(width, height);
    var out = new Uint32Array(image.data.buffer);
    requestAnimationFrame(function() {
      for (var i = 0; i < width * height; i++) {
        var v = HEAPU32[(pixels >> 2) + i];
        out[i] = 0xFF000000 | ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >>> 16) & 0xFF);
      }
      context.putImageData(image, 0, 0);
    });
    window.addEventListener('keydown', function(event) {
      if (event.code === 'Escape') {
        Atomics.store(HEAP32, escape >> 2, 1);
        Atomics.notify(HEAP32, escape >> 2);
      }
    });
  },
});
