// SPDX-License-Identifier: GPL-2.0-or-later
// The game by touch on a phone: swipes steer, taps are Space, the P and Esc buttons; the
// picture keeps its 4:3 box with the controls beside or below it, and a desktop that never
// touches sees none of it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { start, waitIn, corridorDataSet, hexBytes, phone, box, centre, tapOn } from './harness.mjs';

let browser;
before(async () => { browser = await start(); });
after(async () => { await browser.stop(); });

async function swipe(page, dx, dy) {
  const c = centre(await box(page, '#screen'));
  await page.touchscreen.touchStart(c.x, c.y);
  await page.touchscreen.touchMove(c.x + dx / 2, c.y + dy / 2);
  await page.touchscreen.touchMove(c.x + dx, c.y + dy);
  await page.touchscreen.touchEnd();
}
const waits = page => page.evaluate(() => window.nibblot.blockedAt.length);
// Play runs once its ticks count: a swipe earlier would wait for the next screen.
const playRuns = page => page.evaluate(() => new Promise(resolve => {
  const ticks = window.nibblot.ticks();
  const check = () => (window.nibblot.ticks() >= ticks + 200 ? resolve(true) : setTimeout(check, 5));
  check();
}));
async function openPhone(viewport = phone, options = {}) {
  const page = await browser.open('nibblot.html', { viewport, ...options });
  await waitIn(page, 'the start-up screen', () => window.nibblot.ready && window.nibblot.blockedAt.length === 1);
  return page;
}

// Where the program waits for any key, a finger is Space as it lands; in play each gesture in
// turn adds its set-1 bytes to what the program got: a swipe lets go of the arrow held before it,
// a tap lets go of it too and types Space.
test('a finger is a key where one is waited for, in play swipes hold arrows and a tap is Space', async () => {
  const page = await openPhone();
  const scanBytes = () => page.evaluate(() => window.nibblot.recentScanBytes().map(b => b.toString(16)));
  const c = centre(await box(page, '#screen'));
  await page.touchscreen.touchStart(c.x, c.y);
  await waitIn(page, 'Space down while the finger is on the start-up screen',
               () => window.nibblot.recentScanBytes().join(',') === '57');
  await page.touchscreen.touchEnd();
  await waitIn(page, 'the level-number screen', () => window.nibblot.blockedAt.length === 2);
  await waitIn(page, 'Space up', () => window.nibblot.recentScanBytes().join(',') === '57,185');
  await swipe(page, 80, 5);
  await waitIn(page, 'play', () => window.nibblot.ticks() > 0);
  await playRuns(page);
  const gestures = [
    ['swipe right', () => swipe(page, 80, 5), 'e0,4d'],
    ['swipe down', () => swipe(page, -5, 80), 'e0,cd,e0,50'],
    ['swipe left', () => swipe(page, -80, 5), 'e0,d0,e0,4b'],
    ['swipe up', () => swipe(page, 5, -80), 'e0,cb,e0,48'],
    ['tap', () => tapOn(page, '#screen'), 'e0,c8,39,b9'],
    ['P', () => tapOn(page, '#touch-pause'), '19,99'],
  ];
  let got = await scanBytes();
  for (const [what, gesture, bytes] of gestures) {
    await gesture();
    const expected = got.concat(bytes.split(',')).join(',');
    try {
      await waitIn(page, what, e => window.nibblot.recentScanBytes().map(b => b.toString(16)).join(',') === e,
                   expected, 3000);
    } catch {
      assert.fail(`${what}: ${hexBytes(await page.evaluate(() => window.nibblot.recentScanBytes()))} ` +
                  `instead of ${expected}`);
    }
    got = expected.split(',');
  }
  await page.close();
});

test('the corridor is played to its end by taps and one swipe', async () => {
  const data = corridorDataSet();
  const page = await openPhone(phone, { midnight: true });
  await page.evaluate(bytes => window.nibblot.storeFile('NIBBLOT.VEL', bytes),
                      Array.from(fs.readFileSync(path.join(data, 'NIBBLOT.VEL'))));
  await page.reload();
  await waitIn(page, 'the start-up screen', () => window.nibblot.ready && window.nibblot.blockedAt.length === 1);
  await tapOn(page, '#screen');
  await waitIn(page, 'the level-number screen', () => window.nibblot.blockedAt.length === 2);
  await tapOn(page, '#screen');
  await waitIn(page, 'play', () => window.nibblot.ticks() > 0);
  await playRuns(page);
  await swipe(page, 120, 10);
  await waitIn(page, 'the next level', () => window.nibblot.blockedAt.length === 3, undefined, 30000);
  assert.deepEqual(page.errors, []);
  await page.close();
  fs.rmSync(data, { recursive: true, force: true });
});

test('the P button pauses and goes on, Esc asks and then gives up', async () => {
  const page = await openPhone();
  await tapOn(page, '#screen');
  await waitIn(page, 'the level-number screen', () => window.nibblot.blockedAt.length === 2);
  await tapOn(page, '#screen');
  await playRuns(page);
  const memory = () => page.evaluate(() => window.nibblot.shownMemory().join(','));
  const sleep = ms => new Promise(r => setTimeout(r, ms));
  // Whether the picture changes within ms: sampled often, so that a short stretch of play
  // between two moments without it (a life lost) still counts.
  const changesWithin = async ms => {
    const before = await memory();
    for (const until = Date.now() + ms; Date.now() < until;) {
      await sleep(100);
      if ((await memory()) !== before) return true;
    }
    return false;
  };
  const bytes = async () => hexBytes(await page.evaluate(() => window.nibblot.recentScanBytes()));
  // A press that fell into a moment without play (a life lost) is made again.
  let paused = false;
  for (let i = 0; i < 5 && !paused; ++i) {
    await tapOn(page, '#touch-pause');
    await sleep(400);
    paused = !(await changesWithin(1200));
  }
  assert.ok(paused, `nothing moves while paused (the program got ${await bytes()})`);
  // The pause ends at a key once the colours' fade in progress is over, up to a second or so.
  await tapOn(page, '#touch-pause');
  assert.ok(await changesWithin(6000), `play goes on after the pause (the program got ${await bytes()})`);

  // No: the game goes on. Yes: Esc held, and the closing band.
  const asked = [];
  page.once('dialog', d => { asked.push(d.message()); d.dismiss(); });
  await tapOn(page, '#touch-esc');
  for (const until = Date.now() + 10000; !asked.length && Date.now() < until;) await new Promise(r => setTimeout(r, 50));
  assert.deepEqual(asked, ['Give up this game?']);
  await new Promise(r => setTimeout(r, 1500));
  assert.equal(await page.evaluate(() => window.nibblot.sourceFrame().w), 320, 'a no gives nothing up');
  page.once('dialog', d => { asked.push(d.message()); d.accept(); });
  await tapOn(page, '#touch-esc');
  await waitIn(page, 'the closing band', () => window.nibblot.sourceFrame().w === 720, undefined, 30000);
  assert.deepEqual(asked, ['Give up this game?', 'Give up this game?']);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The pad is the player's choice, kept in this browser; its arrows steer as swipes do, held
// until the next one.
test('the pad shows when asked, stays so after a reload and its arrows steer', async () => {
  const page = await openPhone();
  const padShown = () => page.evaluate(() => !document.getElementById('touch-pad').hidden);
  await tapOn(page, '#status');
  await waitIn(page, 'the touch controls', () => !document.getElementById('touch').hidden);
  assert.equal(await padShown(), false, 'no pad until asked for');
  await tapOn(page, '#touch-pad-switch');
  assert.equal(await padShown(), true);
  await page.reload();
  await waitIn(page, 'the start-up screen', () => window.nibblot.ready && window.nibblot.blockedAt.length === 1);
  assert.equal(await padShown(), true, 'the pad is still asked for after a reload');
  await tapOn(page, '#screen');
  await waitIn(page, 'the level-number screen', () => window.nibblot.blockedAt.length === 2);
  await tapOn(page, '#screen');
  await waitIn(page, 'play', () => window.nibblot.ticks() > 0);
  await playRuns(page);
  let got = await page.evaluate(() => window.nibblot.recentScanBytes().map(b => b.toString(16)));
  for (const [arrow, bytes] of [['Left', 'e0,4b'], ['Up', 'e0,cb,e0,48'], ['Up', '']]) {
    await tapOn(page, `#touch-pad [data-key=Arrow${arrow}]`);
    const expected = got.concat(bytes ? bytes.split(',') : []).join(',');
    await new Promise(r => setTimeout(r, 300));
    assert.equal((await page.evaluate(() => window.nibblot.recentScanBytes().map(b => b.toString(16)))).join(','),
                 expected, `the pad's ${arrow}`);
    got = expected.split(',');
  }
  await tapOn(page, '#touch-pad-switch');
  await page.reload();
  await waitIn(page, 'the start-up screen', () => window.nibblot.ready);
  assert.equal(await padShown(), false, 'a pad put away stays away');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('phones and a tablet keep the picture 4:3 and sharp with the controls clear of it', async t => {
  const shots = fs.mkdtempSync(path.join(os.tmpdir(), 'nibblot-touch-'));
  const landscape = { ...phone, width: 844, height: 390 };
  const tablet = { width: 820, height: 1180, hasTouch: true, isMobile: true, deviceScaleFactor: 2 };
  const cases = [
    ['portrait phone', phone, 'below'],
    ['landscape phone', landscape, 'beside'],
    ['tablet', tablet, 'below'],
    ['portrait phone with the pad', phone, 'below', true],
    ['landscape phone with the pad', landscape, 'beside', true],
  ];
  for (const [name, viewport, where, withPad] of cases) {
    const page = await openPhone(viewport);
    await page.evaluate(on => localStorage.setItem('nibblot-touch-pad', on ? 'on' : 'off'), !!withPad);
    await page.reload();
    await waitIn(page, 'the start-up screen', () => window.nibblot.ready);
    await tapOn(page, '#status');
    await waitIn(page, 'the touch controls', () => !document.getElementById('touch').hidden);
    await waitIn(page, 'the canvas at its new size', () => {
      const c = document.getElementById('screen');
      return c.width === Math.round(c.getBoundingClientRect().width * devicePixelRatio);
    });
    const file = path.join(shots, name.replace(/ /g, '-') + '.png');
    await page.screenshot({ path: file });
    t.diagnostic(`${name}: ${file}`);
    const canvas = await box(page, '#screen');
    assert.ok(Math.abs(canvas.w * 3 / 4 - canvas.h) <= 1, `${name}: the canvas is ${canvas.w} x ${canvas.h}`);
    assert.ok(canvas.w >= viewport.width * 0.5, `${name}: the canvas is only ${canvas.w} wide`);
    const pad = withPad ? ['#touch-pad-switch', ...['Up', 'Left', 'Right', 'Down'].map(d => `#touch-pad [data-key=Arrow${d}]`)] : [];
    for (const control of ['#touch-pause', '#touch-esc', ...pad]) {
      const b = await box(page, control);
      const apart = b.x >= canvas.x + canvas.w || b.x + b.w <= canvas.x ||
                    b.y >= canvas.y + canvas.h || b.y + b.h <= canvas.y;
      assert.ok(apart, `${name}: ${control} ${JSON.stringify(b)} over the canvas ${JSON.stringify(canvas)}`);
      assert.ok(b.w > 0 && b.x >= 0 && b.y >= 0 && b.x + b.w <= viewport.width && b.y + b.h <= viewport.height,
                `${name}: ${control} is not on the screen: ${JSON.stringify(b)}`);
      assert.ok(where === 'below' ? b.y >= canvas.y + canvas.h : b.x >= canvas.x + canvas.w,
                `${name}: ${control} is not ${where} the picture`);
    }
    // Nothing to scroll: the page is exactly the screen.
    const extent = await page.evaluate(() => [document.documentElement.scrollWidth,
                                              document.documentElement.scrollHeight]);
    assert.deepEqual(extent, [viewport.width, viewport.height], `${name}: the page scrolls`);
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

test('a desktop that never touches sees no controls and the canvas fills the stage', async () => {
  const page = await browser.open('nibblot.html');
  await waitIn(page, 'the start-up screen', () => window.nibblot.ready && window.nibblot.blockedAt.length === 1);
  await page.mouse.click(100, 100);
  await page.keyboard.press('Enter');
  await waitIn(page, 'the level-number screen', () => window.nibblot.blockedAt.length === 2);
  const seen = await page.evaluate(() => ({
    touch: document.body.classList.contains('touch'),
    shown: document.getElementById('touch').getClientRects().length,
  }));
  assert.deepEqual(seen, { touch: false, shown: 0 });
  assert.deepEqual(await box(page, '#screen'), await box(page, '#stage'));
  await page.close();
});
