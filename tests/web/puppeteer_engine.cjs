// Chromium (Debian's, headless, over the DevTools protocol) and Firefox
// (Debian's firefox-esr, headless, over WebDriver BiDi), both driven by
// puppeteer-core, which downloads no browser. Each launch is a browser of its
// own with an empty profile; its tabs have what tests/web/engines.cjs says
// every engine's tabs have. Console errors and uncaught exceptions that the
// driver reports are kept in `problems`.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const {poll} = require('./poll.cjs');

const executables = {
  chromium: process.env.CHROMIUM || '/usr/bin/chromium',
  firefox: process.env.FIREFOX || '/usr/bin/firefox-esr',
};

// As root, without a sandbox; and none of the background traffic that a closed network refuses.
const chromium_args = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                       '--disable-background-networking', '--disable-component-update', '--disable-sync',
                       '--disable-dev-shm-usage'];
// Nothing that reaches out to the network on its own.
const firefox_prefs = {'app.update.enabled': false, 'browser.shell.checkDefaultBrowser': false,
                       'datareporting.policy.dataSubmissionEnabled': false, 'toolkit.telemetry.enabled': false,
                       'network.captive-portal-service.enabled': false, 'network.connectivity-service.enabled': false};

// Launches `engine` ('chromium' or 'firefox'). `hosts` maps host names to 127.0.0.1 (for an
// address that is not a secure context); `prefs` are more Firefox preferences; `block_site_data`
// sets Chromium's cookie setting to keep no site data, as its settings page does.
async function launch(engine, {hosts = [], prefs = {}, block_site_data = false} = {}) {
  const executable = executables[engine];
  if (!fs.existsSync(executable)) {
    throw new Error(`no ${engine} at ${executable}`);
  }
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `combsweep-${engine}.`));
  if (block_site_data) {
    fs.mkdirSync(path.join(profile, 'Default'));
    fs.writeFileSync(path.join(profile, 'Default', 'Preferences'),
                     JSON.stringify({profile: {default_content_setting_values: {cookies: 2}}}));
  }
  const options = {executablePath: executable, headless: true, userDataDir: profile};
  if (engine === 'chromium') {
    options.args = [...chromium_args, ...hosts.map((host) => `--host-resolver-rules=MAP ${host} 127.0.0.1`)];
  } else {
    options.browser = 'firefox';
    options.extraPrefsFirefox = {...firefox_prefs, ...prefs};
    if (hosts.length) {
      options.extraPrefsFirefox['network.dns.localDomains'] = hosts.join(',');
    }
  }
  const browser = await puppeteer.launch(options);
  const problems = [];

  // Opens `url` in a new tab.
  async function open(url) {
    const page = await browser.newPage();
    page.on('console', (message) => {
      if (message.type() === 'error') {
        problems.push(`console error: ${message.text()}`);
      }
    });
    page.on('pageerror', (error) => problems.push(`uncaught exception: ${error.message}`));
    const dialogs = [];
    page.on('dialog', (dialog) => dialogs.push(dialog));
    let navigations = 0;
    page.on('framenavigated', (frame) => {
      if (frame === page.mainFrame()) {
        navigations += 1;
      }
    });
    await page.goto(url, {waitUntil: 'load', timeout: 30000});
    return {
      page,
      evaluate: (fn, ...args) => page.evaluate(fn, ...args),
      key: (name, down) => {
        const key = name === 'Space' ? ' ' : name;  // the name Firefox's driver knows it by too
        return down ? page.keyboard.down(key) : page.keyboard.up(key);
      },
      // A button held for 50 ms, as a hand holds it (and as WebDriver's press does).
      press_at: async (x, y, {kind = 'mouse', button = 0} = {}) => {
        if (kind === 'touch') {
          await page.touchscreen.tap(x, y);
        } else {
          await page.mouse.click(x, y, {button: ['left', 'middle', 'right'][button], delay: 50});
        }
      },
      move_to: (x, y) => page.mouse.move(x, y),
      wheel_at: async (x, y, delta_y) => {
        await page.mouse.move(x, y);
        await page.mouse.wheel({deltaY: delta_y});
      },
      async accept_alert(bound_ms) {
        if (!(await poll(bound_ms, () => dialogs.length > 0))) {
          throw new Error(`no alert within ${bound_ms} ms`);
        }
        const dialog = dialogs.shift();
        const text = dialog.message();
        await dialog.accept();
        return text;
      },
      // A reload as the browser's own button does it. Chromium's is sent on a session of its
      // own: after the page's first reload into an isolated process, puppeteer's own session of
      // the page can be the process it left.
      async reload() {
        if (engine === 'chromium') {
          const session = await page.createCDPSession();
          const loaded = page.waitForNavigation({waitUntil: 'load', timeout: 30000});
          await session.send('Page.reload', {});
          await loaded;
          await session.detach();
        } else {
          await page.reload({waitUntil: 'load', timeout: 30000});
        }
      },
      goto: (to) => page.goto(to, {waitUntil: 'load', timeout: 30000}),
      front: () => page.bringToFront(),
      set_viewport: (viewport) => page.setViewport(viewport),
      navigations: () => navigations,
      workers: () => page.workers().length,
      close: () => page.close(),
    };
  }

  // Every worker the browser runs (dedicated workers; not service workers), on any page.
  function dedicated_workers() {
    return browser.targets().filter((target) => target.type() === 'worker').length;
  }

  async function close() {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }

  return {engine, open, problems, close, pid: browser.process().pid, dedicated_workers};
}

module.exports = {launch};
