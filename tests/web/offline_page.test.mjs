// SPDX-License-Identifier: GPL-2.0-or-later
// The page as an app: after one visit it starts and plays with the server gone, a new version
// served takes over at the next start and keeps the files saved in the browser, and Chromium
// finds it installable.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { start, waitIn, pageFolder } from './harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const Worker = 'sw.js';

// What the worker must keep: every file of the page folder but itself.
const pageFiles = folder => fs.readdirSync(folder).filter(n => n !== Worker && !n.startsWith('.')).sort();
// The version the worker of `folder` caches under, as the build stamped it.
const versionOf = folder => /const Version = '([0-9a-f]+)'/.exec(fs.readFileSync(path.join(folder, Worker), 'utf8'))[1];

// The page's caches as { name: [file names] }.
const cached = page => page.evaluate(async () => {
  const out = {};
  for (const name of await caches.keys()) {
    const keys = await (await caches.open(name)).keys();
    out[name] = keys.map(r => new URL(r.url).pathname.replace(/^\//, '')).sort();
  }
  return out;
});
// Waits until the worker controls the page and its one cache holds `version` with all `files`.
async function waitCached(page, version, files, ms = 60000) {
  await waitIn(page, 'the worker to control the page', () => navigator.serviceWorker.controller !== null,
               undefined, ms);
  const until = Date.now() + ms;
  let last;
  while (Date.now() < until) {
    last = await cached(page);
    const names = Object.keys(last);
    if (names.length === 1 && names[0].endsWith('-' + version) &&
        JSON.stringify(last[names[0]]) === JSON.stringify(files)) return;
    await new Promise(r => setTimeout(r, 100));
  }
  throw new Error(`waiting for version ${version} cached: the caches hold ${JSON.stringify(last)}`);
}
// From the start-up screen through its key wait to the level-number screen, as a player does.
async function playToTheLevelNumber(page) {
  await waitIn(page, 'the start-up screen', () => window.nibblot.ready && window.nibblot.blockedAt.length === 1);
  await page.keyboard.press('Enter');
  await waitIn(page, 'the level-number screen', () => window.nibblot.blockedAt.length === 2);
}

test('after one visit both pages start and play with the server gone', async () => {
  const browser = await start();
  try {
    const page = await browser.open('nibblot.html');
    await waitCached(page, versionOf(pageFolder), pageFiles(pageFolder));
    browser.stopServing();
    await page.setOfflineMode(true);
    page.missing.length = 0;
    await page.reload();
    await playToTheLevelNumber(page);
    assert.deepEqual(page.missing, [], 'nothing was asked of the network');

    // The editor was never opened, yet its files came with the first visit.
    const editor = await browser.browser.newPage();
    await editor.setOfflineMode(true);
    await editor.goto(browser.base + 'leveledit.html');
    await waitIn(editor, 'the editor offline', () => window.nibblot.ready && window.nibblot.sourceFrame()?.w === 640);
  } finally {
    await browser.stop();
  }
});

test('a new version served takes over at the next start and the saved files stay', async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nibblot-page-'));
  fs.cpSync(pageFolder, folder, { recursive: true });
  const browser = await start({ folder });
  try {
    const page = await browser.open('nibblot.html');
    await waitCached(page, versionOf(folder), pageFiles(folder));
    const mine = [1, 2, 3, 250, 0, 7];
    await page.evaluate(bytes => window.nibblot.storeFile('MINE.VEL', bytes), mine);

    // The next build: one page changed, the worker stamped anew as the build does.
    const html = path.join(folder, 'nibblot.html');
    fs.writeFileSync(html, fs.readFileSync(html, 'utf8').replace('<head>', '<head>\n<meta name="nib-build" content="next">'));
    const stamp = spawnSync('bash', [path.join(root, 'tools/web/stamp-worker.sh'),
                                     path.join(root, 'web/page', Worker), folder], { encoding: 'utf8' });
    assert.equal(stamp.status, 0, stamp.stderr);
    const next = versionOf(folder);

    // This start still runs the old page and finds the new worker; the one after runs the new.
    await page.reload();
    await waitCached(page, next, pageFiles(folder));
    await page.reload();
    await waitIn(page, 'the new page', () => document.querySelector('meta[name="nib-build"]') !== null);
    await playToTheLevelNumber(page);
    assert.deepEqual(await page.evaluate(() => window.nibblot.readFile('/data/MINE.VEL')), mine);
  } finally {
    await browser.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test('Chromium finds each page installable, its manifest without errors', async () => {
  const browser = await start();
  try {
    for (const name of ['nibblot.html', 'leveledit.html']) {
      const page = await browser.open(name);
      await waitIn(page, name + ' running', () => window.nibblot.ready);
      const cdp = await page.target().createCDPSession();
      const manifest = await cdp.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, [], name + ': the manifest\'s errors');
      assert.ok(manifest.url.endsWith('/manifest.webmanifest'), name + ' links the manifest');
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, [], name);
      await page.close();
    }
  } finally {
    await browser.stop();
  }
});
