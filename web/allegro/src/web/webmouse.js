/*
 *      Allegro 4 in a web browser: the page's side of the mouse driver.
 *
 *      An Emscripten JavaScript library, linked into the program with
 *      --js-library as the port's others are (webgfx.js, webkey.js,
 *      websys.js). Its functions run on the page's own thread, the calling
 *      thread waiting for them. The pointer itself comes through
 *      Emscripten's own mouse events (webmouse.c); the wheel and the context
 *      menu over the canvas come through here.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */

mergeInto(LibraryManager.library, {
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
});
