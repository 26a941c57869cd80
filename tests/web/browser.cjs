// Debian's chromium, headless, driven by puppeteer-core for one test: each
// test has a browser of its own, with an empty profile, ended with the test.
// Every console error and uncaught exception of its pages is kept, for the
// test to assert that there were none.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const executable = process.env.CHROMIUM || '/usr/bin/chromium';

// Launches the browser; resolves to {open, problems, close}.
async function launch_browser() {
  if (!fs.existsSync(executable)) {
    throw new Error(`no browser at ${executable}`);
  }
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'combsweep-chromium.'));
  const browser = await puppeteer.launch({
    executablePath: executable,
    headless: true,
    userDataDir: profile,
    // As root, without a sandbox; and none of the background traffic that a closed network refuses.
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage'],
  });
  const problems = [];

  // Opens `url` in a new page; `before` runs in the page before any of its scripts.
  async function open(url, before) {
    const page = await browser.newPage();
    page.on('console', (message) => {
      if (message.type() === 'error') {
        problems.push(`console error: ${message.text()}`);
      }
    });
    page.on('pageerror', (error) => problems.push(`uncaught exception: ${error.message}`));
    if (before) {
      await page.evaluateOnNewDocument(before);
    }
    await page.goto(url, {waitUntil: 'load', timeout: 30000});
    return page;
  }

  async function close() {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }

  return {open, problems, close};
}

module.exports = {launch_browser};
