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

// The audio graph reports four times a second for as long as the page plays: the page keeps the
// last minute of reports and the totals of all. The reports are fed to the page's own handler
// faster than the audio thread sends them.
test('the sound keeps a minute of reports however long it plays', async () => {
  const page = await browser.browser.newPage();
  await page.evaluateOnNewDocument(() => {
    const Node = window.AudioWorkletNode;
    window.AudioWorkletNode = class extends Node {
      constructor(...args) { super(...args); window.testAudioNode = this; }
    };
  });
  await page.goto(browser.base + 'nibblot.html');
  await waitIn(page, 'the start-up screen', () => window.nibblot.ready && window.nibblot.blockedAt.length === 1);
  await page.keyboard.press('Enter');
  await waitIn(page, 'the first report', () => window.nibblot.sound.reports.length >= 1);
  const hours = 3, perSecond = 4;
  const got = await page.evaluate(n => {
    const sound = window.nibblot.sound;
    const frames0 = sound.frames;
    for (let i = 1; i <= n; ++i) {
      window.testAudioNode.port.onmessage({ data: { squares: 0, frames: 12000, gaps: i } });
    }
    return { length: sound.reports.length, last: sound.reports.at(-1).gaps, frames: sound.frames - frames0 };
  }, hours * 3600 * perSecond);
  assert.ok(got.length >= 60 * perSecond && got.length <= 60 * perSecond + 1, `${got.length} reports kept`);
  assert.equal(got.last, hours * 3600 * perSecond, 'the last report is the newest');
  assert.ok(got.frames >= hours * 3600 * 48000, 'the totals count every report');
  await page.close();
});

test('under the browser\'s own autoplay rule the sound starts at the first key', async () => {
  const strict = await start({ browsersAutoplayRule: true });
  try {
    const page = await strict.open('nibblot.html');
    await waitIn(page, 'the start-up screen', () => window.nibblot.ready && window.nibblot.blockedAt.length === 1);
    assert.equal(await page.evaluate(() => window.nibblot.sound.started), false, 'no sound before a key');
    assert.equal(await page.evaluate(() => document.getElementById('sound').textContent),
                 'Sound starts at your first key or click');
    await page.keyboard.press('Enter');
    await waitIn(page, 'the first sound report', () => window.nibblot.sound.reports.length >= 1);
    assert.equal(await page.evaluate(() => document.getElementById('sound').textContent), 'Sound on');
    await page.close();
  } finally {
    await strict.stop();
  }
});
