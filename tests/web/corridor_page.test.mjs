// SPDX-License-Identifier: GPL-2.0-or-later
// The game's speed in the page: a corridor of 31 Food, eaten with Right held, takes the time it
// takes on the headless backend's clock (the window's 1,000 ticks and 70 retraces a second),
// although the browser's timers are clamped to a few milliseconds: a page that gave each 1 ms
// tick a timer of its own would take about three and a half times as long. The margin is wider
// than the 3% aimed at, because the game's delay counts from the moment it is called, so the
// page's work in each tick (some 80 us here) adds to the tick; the headless clock stands still
// while the program works.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { start, waitIn, dispatchKeys, tap, reference, corridorDataSet, playKey } from './harness.mjs';

let browser;
before(async () => { browser = await start(); });
after(async () => { await browser.stop(); });

test('the corridor is cleared in the headless time, within 3%', async t => {
  const data = corridorDataSet();
  // Enter at the level-number screen, and 1.5 s later, in play, Right pressed and held: the
  // time from that press to the next level's number screen.
  const ref = reference('game', ['1c,9c', '1c,9c', '+1500:' + playKey('steer right').make], undefined, data);
  assert.ok(ref.frames.length >= 3, 'the headless run reaches the next level');
  const expectedMs = (ref.frames[2].micros - ref.frames[1].micros) / 1000 - 1500;

  // The page plays the same file: the editor's storage is where the game finds it.
  const page = await browser.open('nibblot.html', { midnight: true });
  await waitIn(page, 'the start-up screen', () => window.nibblot.ready && window.nibblot.blockedAt.length === 1);
  await page.evaluate(bytes => window.nibblot.storeFile('NIBBLOT.VEL', bytes), Array.from(fs.readFileSync(path.join(data, 'NIBBLOT.VEL'))));
  await page.reload();
  await waitIn(page, 'the start-up screen', () => window.nibblot.ready && window.nibblot.blockedAt.length === 1);
  await dispatchKeys(page, tap('Enter'));
  await waitIn(page, 'the level-number screen', () => window.nibblot.blockedAt.length === 2);
  // Right once play runs (its ticks count): earlier, the key would wait for the next screen.
  // Bounded, and saying what the page was doing when play did not start.
  const started = await page.evaluate(rightCode => new Promise(resolve => {
    const key = (code, type) => window.dispatchEvent(new KeyboardEvent(type, { code, bubbles: true }));
    key('Enter', 'keydown');
    key('Enter', 'keyup');
    const ticks = window.nibblot.ticks();
    const giveUp = performance.now() + 20000;
    const right = () => {
      if (window.nibblot.ticks() < ticks + 200) {
        if (performance.now() > giveUp) {
          const n = window.nibblot;
          resolve({ stuck: { ticks: n.ticks() - ticks, retraces: n.retraces(), waits: n.blockedAt.length,
                             width: n.sourceFrame().w } });
          return;
        }
        setTimeout(right, 1);
        return;
      }
      const t = performance.now();
      key(rightCode, 'keydown');
      resolve(t);
    };
    right();
  }), playKey('steer right').code);
  assert.equal(typeof started, 'number', `play did not start: ${JSON.stringify(started)}`);
  await waitIn(page, 'the next level', () => window.nibblot.blockedAt.length === 3, undefined, 30000);
  const tookMs = (await page.evaluate(() => window.nibblot.blockedAt[2])) - started;
  t.diagnostic(`cleared in ${tookMs.toFixed(0)} ms, headless ${expectedMs.toFixed(0)} ms`);
  assert.ok(Math.abs(tookMs - expectedMs) <= expectedMs * 0.03,
            `cleared in ${tookMs.toFixed(0)} ms against ${expectedMs.toFixed(0)} ms`);
  await page.close();
  fs.rmSync(data, { recursive: true, force: true });
});
