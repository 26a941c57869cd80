/*
 *      Allegro 4 in a web browser: the page's side of the keyboard driver.
 *
 *      An Emscripten JavaScript library, linked into the program with
 *      --js-library as the port's others are (webgfx.js, webmouse.js,
 *      websys.js). Its functions run on the page's own thread, the calling
 *      thread waiting for them; the keys are handed to the driver there, as
 *      the page's events come.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */

mergeInto(LibraryManager.library, {
  // The keys of the program: those pressed on the page (unless they are its
  // controls' or its dialogs'), and those of the page's own, the elements
  // marked `data-allegro-key="CODE"', pressed by pointer, touch or their own
  // activation (Enter or Space on a focused button, say). Both reach the
  // keyboard driver's handler alike. A key of the page's own is held down at
  // least `shortest' ms, so that a busy program sees it; one marked
  // `data-allegro-key-until="end"' as well (a button that ends the program)
  // stays down until the program stops listening, however long it is busy.
  $webKeyboard__deps: ['malloc', '$webScreen'],
  $webKeyboard: {
    on_key: 0,       // the driver's handler: (down, code, character, modifiers) -> TRUE to keep the key from the browser
    on_blur: 0,
    code: 0,         // 32 bytes of the program's memory: the key's code, as UTF-8
    held: null,      // the key of the page's own held down: {element, code, since, up}
    shortest: 100,   // ms that a key of the page's own is held at least, so that a busy program sees it

    // Hands one key to the driver, with the character its DOM `key' types (0 for a named key,
    // such as "Enter") and the modifiers held (WEB_KEY_PAGE for a key of the page's own, which
    // knows none); true if the browser should do nothing more with it.
    deliver: function(down, code, key, modifiers) {
      var handler = webKeyboard.on_key;
      if (!handler) {
        return false;
      }
      var first = key.codePointAt(0);
      var character = first !== undefined && String.fromCodePoint(first) === key ? first : 0;
      stringToUTF8(code, webKeyboard.code, 32);
      return {{{ makeDynCall('iiiii', 'handler') }}}(down, webKeyboard.code, character, modifiers) !== 0;
    },

    // True if a key event belongs to the page rather than to the program: typed into a
    // control or a dialog, or Enter or Space on something that they activate.
    belongs_to_page: function(event) {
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

    // The locks that are on as the page has them after `event' (WEB_KEY_CAPSLOCK, WEB_KEY_NUMLOCK
    // and WEB_KEY_SCROLLOCK), none where it cannot tell.
    locks: function(event) {
      if (typeof event.getModifierState !== 'function') {
        return 0;
      }
      return (event.getModifierState('CapsLock') ? 64 : 0) | (event.getModifierState('NumLock') ? 128 : 0) |
             (event.getModifierState('ScrollLock') ? 256 : 0);
    },

    // What each key typed with no modifier but Shift, by its code and Shift ("KeyA" and
    // "KeyA+Shift"), as it has been seen: the characters of the user's own layout.
    typed: {},

    // The character that the key of `code` types with no modifier but `shift`, or undefined where
    // it is not known: as it has been seen, else a letter or a digit of its own.
    unmodified: function(code, shift) {
      var name = shift ? code + '+Shift' : code;
      if (Object.prototype.hasOwnProperty.call(webKeyboard.typed, name)) {
        return webKeyboard.typed[name];
      }
      var letter = /^Key([A-Z])$/.exec(code);
      if (letter) {
        return shift ? letter[1] : letter[1].toLowerCase();
      }
      var digit = /^Digit([0-9])$/.exec(code);
      return digit && !shift ? digit[1] : undefined;
    },

    key: function(event) {
      if (webKeyboard.belongs_to_page(event)) {
        return;
      }
      // WEB_KEY_CTRL, WEB_KEY_ALT, WEB_KEY_META, WEB_KEY_ALTGR, WEB_KEY_ALTERED, WEB_KEY_SHIFT and
      // the locks of aintweb.h.
      var altgr = typeof event.getModifierState === 'function' && event.getModifierState('AltGraph');
      var modifiers = (event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.metaKey ? 4 : 0);
      var single = event.key.length > 0 && String.fromCodePoint(event.key.codePointAt(0)) === event.key;
      var altered = false;
      if (event.type === 'keydown' && single) {
        if (!modifiers && !altgr) {
          webKeyboard.typed[event.shiftKey ? event.code + '+Shift' : event.code] = event.key;
        } else {
          // Option on a Mac makes another character of the key: it is typed, as AltGraph's is.
          var plain = webKeyboard.unmodified(event.code, event.shiftKey);
          altered = plain !== undefined && plain !== event.key;
        }
      }
      // Ctrl and Alt together that make another character of the key are AltGraph, as Windows
      // has it, where a browser does not say so itself.
      altgr = altgr || (event.ctrlKey && event.altKey && altered);
      modifiers |= (altgr ? 8 : 0) | (altered ? 16 : 0) | (event.shiftKey ? 32 : 0) | webKeyboard.locks(event);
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
      webKeyboard.deliver(1, code, code, 512);
      return true;
    },

    // ... and up, once it has been held long enough: for a key held until the end, never here.
    release: function() {
      var held = webKeyboard.held;
      if (!held || held.up || held.element.getAttribute('data-allegro-key-until') === 'end') {
        return;
      }
      held.up = true;
      setTimeout(function() {
        webKeyboard.held = null;
        held.element.classList.remove('allegro-key-down');
        webKeyboard.deliver(0, held.code, held.code, 512);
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
      webKeyboard.deliver(1, 'Escape', 'Escape', 512);
    },

    // Tells the page whether its keys reach the program: an `allegro-keyboard' event on the
    // window, `detail.listening' true or false, so that it enables its own keys only then.
    tell: function(listening) {
      try {
        window.dispatchEvent(new CustomEvent('allegro-keyboard', {detail: {listening: listening}}));
      } catch (e) {
        // A page that cannot be told keeps its keys as they are.
      }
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
      // A key of the page's own still held (until the end, say) is let go with the listening.
      if (webKeyboard.held) {
        webKeyboard.held.element.classList.remove('allegro-key-down');
        webKeyboard.held = null;
      }
      webKeyboard.on_key = on_key;
      webKeyboard.on_blur = on_blur;
      if (!on_key) {
        webKeyboard.tell(false);
        return 0;
      }
      if (!webKeyboard.code) {
        webKeyboard.code = _malloc(32);
      }
      webKeyboard.listen(true);
      webKeyboard.tell(true);
      return 0;
    } catch (e) {
      webKeyboard.on_key = webKeyboard.on_blur = 0;
      webKeyboard.tell(false);
      return -1;
    }
  },
});
