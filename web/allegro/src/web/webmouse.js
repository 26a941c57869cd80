/*
 *      Allegro 4 in a web browser: the page's side of the mouse driver.
 *
 *      An Emscripten JavaScript library, linked into the program with
 *      --js-library as the port's others are (webgfx.js, webkey.js,
 *      websys.js). Its functions run on the page's own thread, the calling
 *      thread waiting for them; the pointer, its buttons and the wheel are
 *      handed to the driver there, as the page's events come.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */

mergeInto(LibraryManager.library, {
  // The pointer anywhere on the page, and the wheel and the context menu over the canvas, which
  // are the program's.
  $webMouse__deps: ['$webScreen'],
  $webMouse: {
    on_pointer: 0,   // the driver's handler: (x, y, inside, buttons, pressed) -> TRUE to keep a press from the page
    on_wheel: 0,     // the driver's handler: (notches)

    pointer: function(event) {
      var handler = webMouse.on_pointer;
      if (!handler) {
        return;
      }
      var at = webScreen.point(event.clientX, event.clientY);
      var pressed = event.type === 'mousemove' ? 0 : 1;
      if ({{{ makeDynCall('iiiiii', 'handler') }}}(at.x, at.y, at.inside, event.buttons & 7, pressed) !== 0) {
        event.preventDefault();
      }
    },

    wheel: function(event) {
      var handler = webMouse.on_wheel;
      if (!handler || !webScreen.point(event.clientX, event.clientY).inside) {
        return;
      }
      event.preventDefault();  // the page does not scroll (the listener is not passive)
      if (event.deltaY !== 0) {
        {{{ makeDynCall('vi', 'handler') }}}(event.deltaY < 0 ? 1 : -1);
      }
    },

    contextmenu: function(event) {
      if (webMouse.on_pointer && event.target === webScreen.canvas) {
        event.preventDefault();  // the right button is the program's
      }
    },
  },

  _web_mouse_listen__deps: ['$webMouse'],
  _web_mouse_listen__proxy: 'sync',
  _web_mouse_listen__sig: 'iii',
  _web_mouse_listen: function(on_pointer, on_wheel) {
    var listen = function(on) {
      var method = on ? 'addEventListener' : 'removeEventListener';
      window[method]('mousemove', webMouse.pointer);
      window[method]('mousedown', webMouse.pointer);
      window[method]('mouseup', webMouse.pointer);
      window[method]('wheel', webMouse.wheel, {passive: false});
      window[method]('contextmenu', webMouse.contextmenu);
    };
    try {
      if (webMouse.on_pointer) {
        listen(false);
      }
      webMouse.on_pointer = on_pointer;
      webMouse.on_wheel = on_wheel;
      if (on_pointer) {
        listen(true);
      }
      return 0;
    } catch (e) {
      webMouse.on_pointer = webMouse.on_wheel = 0;
      return -1;
    }
  },
});
