// SPDX-License-Identifier: GPL-2.0-or-later
// The keys as the programs get them from the page: each key position's set-1 make and break
// bytes, and the program's clock keeping the browser's pace after it waited for a key.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { start, waitIn, hexBytes } from './harness.mjs';

let browser;
before(async () => { browser = await start(); });
after(async () => { await browser.stop(); });

// KeyboardEvent.code -> the bytes a PC keyboard sends for its press and its release.
const keys = [
  ['ArrowUp', 'e0,48,e0,c8'],
  ['ArrowDown', 'e0,50,e0,d0'],
  ['ArrowLeft', 'e0,4b,e0,cb'],
  ['ArrowRight', 'e0,4d,e0,cd'],
  ['Enter', '1c,9c'],
  ['NumpadEnter', 'e0,1c,e0,9c'],
  ['KeyA', '1e,9e'],
  ['KeyQ', '10,90'],
  ['KeyZ', '2c,ac'],
  ['KeyM', '32,b2'],
  ['F1', '3b,bb'],
  ['F10', '44,c4'],
  ['F11', '57,d7'],
  ['F12', '58,d8'],
  ['ControlLeft', '1d,9d'],
  ['ControlRight', 'e0,1d,e0,9d'],
  ['AltLeft', '38,b8'],
  ['AltRight', 'e0,38,e0,b8'],
  ['ShiftLeft', '2a,aa'],
  ['ShiftRight', '36,b6'],
];

// The editor takes every key at once, whatever it makes of it.
test('each key reaches the program as its make and break bytes', async () => {
  const page = await browser.open('leveledit.html');
  await waitIn(page, 'the editor', () => window.nibblot.ready && window.nibblot.sourceFrame()?.w === 640);
  const wrong = [];
  for (const [code, bytes] of keys) {
    await page.keyboard.down(code);
    await page.keyboard.up(code);
    const n = bytes.split(',').length;
    try {
      await waitIn(page, code, ([e, k]) => window.nibblot.recentScanBytes().slice(-k)
        .map(b => b.toString(16)).join(',') === e, [bytes, n], 3000);
    } catch {
      const got = await page.evaluate(k => window.nibblot.recentScanBytes().slice(-k), n);
      wrong.push(`${code}: ${hexBytes(got)} instead of ${bytes}`);
    }
  }
  assert.deepEqual(wrong, []);
  await page.close();
});

// The program's last wait before a key prompt ends late (the page was busy then): what was owed
// is not paid after the key, all at once, but forgiven, as a program that waited for a key owes
// nothing. So over the first half second after the key, the program's clock advances as the
// browser's does.
test('after a key wait the program keeps the browser\'s pace, without a burst', async () => {
  const page = await browser.open('nibblot.html');
  await waitIn(page, 'the start-up screen', () => window.nibblot.ready && window.nibblot.blockedAt.length === 1);
  // Enter leads to the level-number screen, whose first wait is for the next retrace: the page
  // is kept busy meanwhile, so that the wait ends 60 ms late, right before the key wait.
  await page.evaluate(() => {
    const key = type => window.dispatchEvent(new KeyboardEvent(type, { code: 'Enter', bubbles: true }));
    key('keydown');
    key('keyup');
    setTimeout(() => { for (const until = performance.now() + 60; performance.now() < until;); }, 0);
  });
  await waitIn(page, 'the level-number screen', () => window.nibblot.blockedAt.length === 2);
  const drift = await page.evaluate(() => new Promise(resolve => {
    const behind = () => performance.now() - window.nibblot.clockMs();
    const before = behind();
    window.dispatchEvent(new KeyboardEvent('keydown', { code: 'Enter', bubbles: true }));
    window.dispatchEvent(new KeyboardEvent('keyup', { code: 'Enter', bubbles: true }));
    const from = performance.now();
    const look = () => {
      if (performance.now() < from + 500) { setTimeout(look, 10); return; }
      resolve(before - behind());
    };
    look();
  }));
  // A clock in play lags the browser's by up to a retrace between the page's wakes.
  assert.ok(drift < 35, `the program's clock gained ${drift.toFixed(1)} ms on the browser's`);
  await page.close();
});
