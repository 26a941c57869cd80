/*
 *      Allegro 4 in a web browser: the page's side of the system driver.
 *
 *      An Emscripten JavaScript library, linked into the program with
 *      --js-library as the port's others are (webgfx.js, webkey.js,
 *      webmouse.js). Its functions run on the page's own thread, the calling
 *      thread waiting for them: that is where the message box and the
 *      page's title are.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */

mergeInto(LibraryManager.library, {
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

  _web_screen_size__proxy: 'sync',
  _web_screen_size__sig: 'vii',
  _web_screen_size: function(width, height) {
    HEAP32[width >> 2] = screen.width;
    HEAP32[height >> 2] = screen.height;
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
