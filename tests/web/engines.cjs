// The browser engines that the web tests run in, and what each one's driver can
// do beyond what every tab has. Every tab has:
//
//   evaluate(fn, ...args)   runs fn in the page, resolves to its (awaited) result
//   key(name, down)         Escape, Tab, Enter, Space, Backspace, Shift, Control, Alt, an arrow
//                           (ArrowLeft, say) or a character of a US keyboard, going down or up (down
//                           again while it is down: a repeat)
//   press_at(x, y, {kind, button})   a mouse button or a touch at a point of the viewport, held 50 ms
//   move_to(x, y)           the mouse moved to a point of the viewport
//   wheel_at(x, y, delta_y) the wheel turned over a point
//   accept_alert(bound_ms)  the text of the alert the page shows, which is then accepted
//   reload(), goto(url), close()
//
// and every browser has open(url) -> tab, problems (those its driver saw) and close(); a
// browser whose processes' own output is kept has output(), its last lines, which a failing
// test prints, and one that can tell has crashed(), whether its page process crashed, and
// kill_page_process(), which kills that process as a crash would (killed_on_purpose is then true).
// A capability that an engine lacks is a sentence saying why, which names the case that
// is skipped for it. `off` is how the engine's own settings turn a part of it off, as a user
// or a policy may: the options to launch it with, or a sentence saying why it cannot be.
'use strict';

const puppeteer_engine = require('./puppeteer_engine.cjs');
const webkit_engine = require('./webkit_engine.cjs');

const engines = {
  chromium: {
    launch: (options) => puppeteer_engine.launch('chromium', options),
    can: {
      hide_tab: true,          // tab.front() brings a tab to the front, hiding the one that was there
      phone: true,             // tab.set_viewport({width, height, deviceScaleFactor, isMobile, hasTouch})
      host_names: true,        // launch({hosts}) resolves those names to 127.0.0.1
      page_workers: true,      // tab.workers(): the page's workers as the browser sees them
      all_workers: true,       // browser.dedicated_workers(): every page's
    },
    off: {
      webassembly: 'Chromium has no setting that turns WebAssembly off',
      shared_memory: 'Chromium has no setting that turns shared memory off in an isolated page',
      storage: 'Chromium has no setting that turns web storage off alone',
      site_data: {block_site_data: true},  // its cookie setting, "Don't allow sites to save data"
      canvas_reading: 'Chromium has no setting that blanks what a page reads back from a canvas',
    },
  },
  firefox: {
    launch: (options) => puppeteer_engine.launch('firefox', options),
    can: {
      hide_tab: true,
      phone: true,             // viewport and pixel ratio; WebDriver BiDi has no touch emulation, but taps
      host_names: true,        // network.dns.localDomains
      page_workers: true,
      all_workers: 'puppeteer sees the workers of the page it drives only',
    },
    off: {
      webassembly: {prefs: {'javascript.options.wasm': false}},
      shared_memory: {prefs: {'javascript.options.shared_memory': false}},
      storage: {prefs: {'dom.storage.enabled': false}},
      site_data: {prefs: {'network.cookie.cookieBehavior': 2}},  // "Block cookies: all cookies"
      // Its protection against fingerprinting, which blanks what a page reads back from a canvas.
      canvas_reading: {prefs: {'privacy.resistFingerprinting': true}},
    },
  },
  webkit: {
    launch: (options) => webkit_engine.launch({shared_memory: true, ...options}),
    can: {
      hide_tab: 'its WebDriver opens a new tab behind the one showing and cannot bring a tab to the front',
      phone: 'WebDriver classic sets no device pixel ratio and no touch screen',
      host_names: 'WebKitGTK has no host-name mapping of its own',
      page_workers: 'WebDriver classic does not see workers',
      all_workers: 'WebDriver classic does not see workers',
    },
    off: {
      webassembly: 'WebKitGTK has no setting that turns WebAssembly off (JSC_useWebAssembly is not taken)',
      shared_memory: {shared_memory: false},  // as Debian ships it
      storage: 'WebKitGTK has no setting that turns web storage off alone',
      site_data: 'MiniBrowser has no setting that blocks cookies and site data',
      canvas_reading: 'WebKitGTK has no setting that blanks what a page reads back from a canvas',
    },
  },
};

module.exports = {engines};
