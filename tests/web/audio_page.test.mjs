// SPDX-License-Identifier: GPL-2.0-or-later
// The page's sound: the audio graph plays the mixer's music at the level the mixer makes it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { start, waitIn, reference } from './harness.mjs';

let browser;
before(async () => { browser = await start(); });
after(async () => { await browser.stop(); });

// The worklet where the browser has one, the older script processor where it has not.
for (const { kind, noWorklet } of [{ kind: 'worklet', noWorklet: false },
                                   { kind: 'script-processor', noWorklet: true }]) {
  test(`the level-number screen's tune plays at the mixer's level (${kind})`, async () => {
    // Two seconds of the tune from the key that leads to it, as the headless backend mixes them.
    const seconds = 2;
    const expected = reference('game', ['1c,9c'], seconds * 1000).audioRms;
    assert.ok(expected > 500, 'the headless run hears the tune');

    const page = await browser.open('nibblot.html', { midnight: true, noWorklet });
    // The program waits for its key: one typed before it would be dropped with the type-ahead.
    await waitIn(page, 'the start-up screen', () => window.nibblot.ready && window.nibblot.blockedAt.length === 1);
    // The first key starts the sound, as browsers require, and leads to the tune.
    await page.keyboard.press('Enter');
    const reports = seconds * 4;
    await waitIn(page, 'the audio graph to play', n => window.nibblot.sound.reports.length >= n, reports);
    const played = await page.evaluate(n => {
      const got = window.nibblot.sound.reports.slice(0, n);
      return { kind: window.nibblot.sound.kind, squares: got.reduce((a, r) => a + r.squares, 0),
               frames: got.reduce((a, r) => a + r.frames, 0) };
    }, reports);
    assert.equal(played.kind, kind);
    const rms = Math.sqrt(played.squares / played.frames) * 32768;
    assert.ok(Math.abs(rms - expected) < expected * 0.05, `RMS ${rms.toFixed(0)} against ${expected.toFixed(0)}`);
    await page.close();
  });
}
