// SPDX-License-Identifier: GPL-2.0-or-later
// What a page asks for when it loads, and what it says when it cannot load at all.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { start, waitIn, pageFolder } from './harness.mjs';

let browser;
before(async () => { browser = await start(); });
after(async () => { await browser.stop(); });

test('each page loads everything it asks for, its icon too', async () => {
  for (const name of ['nibblot.html', 'leveledit.html']) {
    const page = await browser.open(name);
    await waitIn(page, name + ' running', () => window.nibblot.ready && window.nibblot.firstFrameAt > 0);
    const icon = await page.evaluate(async () => {
      const link = document.querySelector('link[rel="icon"]');
      return link ? (await fetch(link.href)).status : 0;
    });
    assert.equal(icon, 200, name + ' names an icon it has');
    assert.deepEqual(page.missing, [], name);
    await page.close();
  }
});

// A player downloads the whole page (and the worker keeps it) before the first frame.
test('the page\'s files stay within 1,536 KiB, and 700 KiB gzipped', () => {
  let raw = 0, gzipped = 0;
  for (const name of fs.readdirSync(pageFolder)) {
    const bytes = fs.readFileSync(path.join(pageFolder, name));
    raw += bytes.length;
    gzipped += zlib.gzipSync(bytes, { level: 9 }).length;
  }
  console.log(`page: ${raw} bytes, ${gzipped} gzipped`);
  assert.ok(raw <= 1536 * 1024, `${raw} bytes`);
  assert.ok(gzipped <= 700 * 1024, `${gzipped} bytes gzipped`);
});

test('the picture does not move when the words in the bar change', async () => {
  for (const name of ['nibblot.html', 'leveledit.html']) {
    const page = await browser.open(name, { viewport: { width: 1280, height: 768 } });
    await waitIn(page, name + ' running', () => window.nibblot.ready);
    const canvasWith = (sound, status) => page.evaluate(async (soundText, statusText) => {
      document.getElementById('sound').textContent = soundText;
      document.getElementById('status').textContent = statusText;
      await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
      const r = document.getElementById('screen').getBoundingClientRect();
      return [r.x, r.y, r.width, r.height];
    }, sound, status);
    const before = await canvasWith('Sound starts at your first key or click', 'Loading\u2026');
    const after = await canvasWith('Sound on', 'Runtime error 2 at 0000:0000: open NIBBLOT.VEL: ' +
                                   'No such file or directory, and a good many more words besides');
    assert.deepEqual(after, before, name);
    await page.close();
  }
});

test('the free memory reported is what the page\'s heap can still give', async () => {
  const page = await browser.open('nibblot.html');
  await waitIn(page, 'the game running', () => window.nibblot.ready);
  const [before, taken, given] = await page.evaluate(() => {
    const before = window.nibblot.availableMemory();
    const block = Module._malloc(64 << 20);
    const taken = window.nibblot.availableMemory();
    Module._free(block);
    return [before, taken, window.nibblot.availableMemory()];
  });
  assert.ok(before > 0 && before < 2 ** 31, `${before} bytes`);
  assert.ok(before - taken >= 64 << 20, `64 MiB taken: ${before} then ${taken}`);
  assert.equal(given, before, 'and given back');
  await page.close();
});

test('opened from disk, a page says how to serve it instead of loading for ever', async () => {
  const page = await browser.browser.newPage();
  await page.goto('file://' + path.resolve(pageFolder, 'nibblot.html'));
  const said = await page.evaluate(() => document.getElementById('status').textContent);
  assert.match(said, /^Opened from disk, the page cannot load the game: serve its folder over HTTP/);
  await page.close();
});
