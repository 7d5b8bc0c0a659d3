// SPDX-License-Identifier: GPL-2.0-or-later
// The game's page against the headless backend: the same frames for the same keys, keys that
// reach play, the pause, and the closing band kept until a key.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { start, waitIn, frameWhen, frameDifference, dispatchKeys, tap, reference, playKey } from './harness.mjs';

// The start-up screen's row with the host's free memory on it (text row 5, 16 lines a row).
const MemoryRow = [5 * 16, 6 * 16];

let browser;
before(async () => { browser = await start(); });
after(async () => { await browser.stop(); });

test('the start-up, level-number and first play frames are the headless ones', async () => {
  const ref = reference('game', ['1c,9c', '1c,9c,' + playKey('pause').bytes], 500);
  assert.equal(ref.frames.length, 2);
  const page = await browser.open('nibblot.html', { midnight: true });
  await frameWhen(page, 'the start-up screen', f => !frameDifference(f, ref.frames[0], ...MemoryRow));
  await waitIn(page, 'the start-up screen\'s key wait', () => window.nibblot.blockedAt.length === 1);
  await dispatchKeys(page, tap('Enter'));
  await frameWhen(page, 'the level-number screen', f => !frameDifference(f, ref.frames[1]));

  // The picture in the canvas is the scaler's: letterboxed 4:3, black bars, the frame's colours
  // at the centre of each source pixel's block.
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    return { w: c.width, h: c.height, data: Array.from(d) };
  });
  const pw = canvas.w * 3 > canvas.h * 4 ? Math.floor(canvas.h * 4 / 3) : canvas.w;
  const ph = canvas.w * 3 > canvas.h * 4 ? canvas.h : Math.floor(canvas.w * 3 / 4);
  const px = Math.floor((canvas.w - pw) / 2), py = Math.floor((canvas.h - ph) / 2);
  const at = (x, y) => {
    const i = (y * canvas.w + x) * 4;
    return (canvas.data[i] << 16) | (canvas.data[i + 1] << 8) | canvas.data[i + 2];
  };
  if (px > 0) assert.equal(at(px - 1, canvas.h >> 1), 0, 'the bar left of the picture is black');
  if (py > 0) assert.equal(at(canvas.w >> 1, py - 1), 0, 'the bar above the picture is black');
  const frame = ref.frames[1];
  let checked = 0;
  for (let sy = 2; sy < frame.h; sy += 7) {
    for (let sx = 3; sx < frame.w; sx += 11) {
      const cx = px + Math.floor((sx + 0.5) * pw / frame.w), cy = py + Math.floor((sy + 0.5) * ph / frame.h);
      // Only where the neighbours share the colour: there the blend cannot change it.
      const c = frame.pixels[sy * frame.w + sx] & 0xffffff;
      const same = [[-1, 0], [1, 0], [0, -1], [0, 1]].every(([dx, dy]) =>
        (frame.pixels[(sy + dy) * frame.w + sx + dx] & 0xffffff) === c);
      if (!same) continue;
      assert.equal(at(cx, cy).toString(16), c.toString(16), `canvas at source pixel ${sx},${sy}`);
      ++checked;
    }
  }
  assert.ok(checked > 100, 'enough of the picture was compared');

  // Enter and P together: the level starts and pauses on its first tick, as in the headless run.
  await dispatchKeys(page, [...tap('Enter'), ...tap(playKey('pause').code)]);
  const expected = JSON.stringify(ref.memory);
  await waitIn(page, 'the paused first frame of play', e => JSON.stringify(window.nibblot.shownMemory()) === e,
               expected);
  await page.close();
});

test('arrows move Nibblot, P pauses, Esc shows the closing band until a key', async () => {
  const page = await browser.open('nibblot.html');
  // The program waits for its key: one typed before it would be dropped with the type-ahead.
  await waitIn(page, 'the start-up screen', () => window.nibblot.ready && window.nibblot.blockedAt.length === 1);
  await page.keyboard.press('Enter');
  await waitIn(page, 'the level-number screen', () => window.nibblot.blockedAt.length === 2);
  await page.keyboard.press('Enter');
  const memory = () => page.evaluate(() => window.nibblot.shownMemory().join(','));
  const first = await memory();
  await page.keyboard.down(playKey('steer right').code);
  await waitIn(page, 'play to change the frame', f => window.nibblot.shownMemory().join(',') !== f, first);
  await page.keyboard.up(playKey('steer right').code);

  // The game reads the last key event on its ticks: a press held over a tick, as a player's is.
  // Paused, the frame's memory stands still over a second (only the colours pulse); a press
  // that fell into a moment without play (a life lost) is made again.
  let paused = null;
  for (let i = 0; i < 5 && paused === null; ++i) {
    await page.keyboard.down(playKey('pause').code);
    await new Promise(r => setTimeout(r, 100));
    await page.keyboard.up(playKey('pause').code);
    await new Promise(r => setTimeout(r, 300));
    const before = await memory();
    await new Promise(r => setTimeout(r, 1000));
    if ((await memory()) === before) paused = before;
  }
  assert.ok(paused !== null, 'nothing moves while paused');

  // A key ends the pause once the colours' fade in progress is over. The pause key stays the
  // last key event until another one reaches the game, so a key is pressed until play goes on.
  await page.keyboard.press('Space');
  let moving = false;
  for (let i = 0; i < 20 && !moving; ++i) {
    const before = await memory();
    await page.keyboard.down(playKey('steer left').code);
    await new Promise(r => setTimeout(r, 300));
    await page.keyboard.up(playKey('steer left').code);
    moving = (await memory()) !== before;
  }
  assert.ok(moving, 'play goes on after the pause');

  // The game looks at Esc as a held key, on its ticks: a player's press lasts that long.
  await page.keyboard.down(playKey('give up').code);
  await new Promise(r => setTimeout(r, 200));
  await page.keyboard.up(playKey('give up').code);
  await waitIn(page, 'the closing band', () => window.nibblot.sourceFrame().w === 720, undefined, 30000);
  await new Promise(r => setTimeout(r, 500));
  assert.equal(await page.evaluate(() => window.nibblot.ended), null, 'the band is held');
  // Nothing on the band says that a key ends it; the status line does.
  assert.equal(await page.evaluate(() => document.getElementById('status').textContent),
               'The game has stopped: press a key to close.');
  await page.keyboard.press('Space');
  const ended = await waitIn(page, 'the end', () => window.nibblot.ended);
  assert.equal((await ended.jsonValue()).code, 0);
  await page.close();
});

test('the picture follows a resize, and a browser without WebAssembly is told so', async () => {
  const page = await browser.open('nibblot.html', { viewport: { width: 640, height: 560 } });
  await waitIn(page, 'the start-up screen', () => window.nibblot.ready && window.nibblot.firstFrameAt > 0);
  // Wide: bars left and right of a 4:3 picture as high as the canvas.
  await page.setViewport({ width: 1200, height: 560 });
  const lit = () => page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let left = c.width, right = -1;
    for (let y = 0; y < c.height; ++y) {
      for (let x = 0; x < c.width; ++x) {
        const i = (y * c.width + x) * 4;
        if (d[i] | d[i + 1] | d[i + 2]) { left = Math.min(left, x); right = Math.max(right, x); }
      }
    }
    return { w: c.width, h: c.height, left, right };
  });
  await waitIn(page, 'the canvas to take the new size', () => document.getElementById('screen').width === 1200);
  let box;
  for (let i = 0; i < 40; ++i) {
    box = await lit();
    if (box.left > 0 && box.right < box.w - 1) break;
    await new Promise(r => setTimeout(r, 50));
  }
  const pictureW = Math.floor(box.h * 4 / 3);
  const x0 = Math.floor((box.w - pictureW) / 2);
  assert.ok(box.left >= x0 && box.right < x0 + pictureW && box.right - box.left > pictureW * 0.9,
            `lit ${box.left}..${box.right}, picture ${x0}..${x0 + pictureW}`);
  await page.close();

  const bare = await browser.browser.newPage();
  await bare.evaluateOnNewDocument(() => { delete window.WebAssembly; });
  await bare.goto(browser.base + 'nibblot.html');
  const said = await bare.evaluate(() => document.getElementById('status').textContent);
  assert.match(said, /cannot run WebAssembly/);
  await bare.close();
});

// Alt+Enter is the window's full-screen key and the page's, as is the bar's button: the stage
// fills the screen, the picture follows its new size, and the program sees no Enter.
test('Alt+Enter and the button take the picture full screen and back', async () => {
  const page = await browser.open('nibblot.html', { viewport: { width: 800, height: 700 } });
  await waitIn(page, 'the start-up screen', () => window.nibblot.ready && window.nibblot.blockedAt.length === 1);
  const shown = () => page.evaluate(() => window.nibblot.shownMemory().join(','));
  const startup = await shown();
  const fullScreen = () => page.evaluate(() => document.fullscreenElement && document.fullscreenElement.id);
  const altWith = key => async () => {
    await page.keyboard.down('AltLeft');
    await page.keyboard.press(key);
    await page.keyboard.up('AltLeft');
  };
  const altEnter = altWith('Enter');
  // The button is on the bar, which full screen hides: Alt+Enter leaves it either way.
  const ways = [['Alt+Enter', altEnter], ['Alt+NumpadEnter', altWith('NumpadEnter')],
                ['the button', () => page.click('#fullscreen')]];
  for (const [way, enter] of ways) {
    await enter();
    await waitIn(page, `full screen by ${way}`, () => document.fullscreenElement !== null);
    assert.equal(await fullScreen(), 'stage', way);
    // Without the bar the canvas is the whole viewport, and the picture is drawn at that size.
    await waitIn(page, `the canvas at the full-screen size by ${way}`,
                 () => document.getElementById('screen').height === window.innerHeight);
    await frameWhenDrawn(page, `the picture at the full-screen size by ${way}`);
    await altEnter();
    await waitIn(page, `the window again by ${way}`, () => document.fullscreenElement === null);
    // The bar is back above the canvas (its height may shift by a pixel or two as its text does).
    await waitIn(page, `the windowed canvas by ${way}`, () => {
      const c = document.getElementById('screen');
      return c.height < window.innerHeight && c.height === Math.round(c.getBoundingClientRect().height);
    });
    await frameWhenDrawn(page, `the windowed picture by ${way}`);
  }

  // Held, the key repeats: full screen is toggled once for the press, as in the window.
  await page.evaluate(() => {
    window.testToggles = 0;
    for (const [proto, name] of [[Element.prototype, 'requestFullscreen'], [Document.prototype, 'exitFullscreen']]) {
      const call = proto[name];
      proto[name] = function (...args) { ++window.testToggles; return call.apply(this, args); };
    }
  });
  await page.keyboard.down('AltLeft');
  for (let i = 0; i < 4; ++i) await page.keyboard.down('Enter');  // the press, then repeats
  await page.keyboard.up('Enter');
  await page.keyboard.up('AltLeft');
  await waitIn(page, 'full screen by a held Alt+Enter', () => document.fullscreenElement !== null);
  assert.equal(await page.evaluate(() => window.testToggles), 1, 'toggled once for a held Alt+Enter');
  await altEnter();
  await waitIn(page, 'the window again after a held Alt+Enter', () => document.fullscreenElement === null);

  assert.equal(await page.evaluate(() => window.nibblot.blockedAt.length), 1, 'the start-up screen still waits');
  assert.equal(await shown(), startup);
  // Alt is the program's key; Enter's make (1c) and break (9c) codes never reach it.
  const taken = await page.evaluate(() => window.nibblot.recentScanBytes());
  assert.deepEqual(taken.filter(b => (b & 0x7f) !== 0x38).map(b => b.toString(16)), [],
                   `scan bytes taken: ${taken.map(b => b.toString(16))}`);
  assert.ok(taken.includes(0x38), 'Alt reached the program');
  await page.close();
});

// Waits until the canvas's centre is lit: the picture has been drawn at the canvas's size.
async function frameWhenDrawn(page, what) {
  await waitIn(page, what, () => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    for (let y = c.height >> 2; y < (c.height * 3) >> 2; y += 4) {
      for (let x = 0; x < c.width; x += 4) {
        const i = (y * c.width + x) * 4;
        if (d[i] | d[i + 1] | d[i + 2]) return true;
      }
    }
    return false;
  });
}

test('a gamepad\'s A and D-pad are keys, as in the window', async () => {
  const page = await browser.browser.newPage();
  await page.setViewport({ width: 960, height: 760 });
  // A pad that the test holds: the standard mapping's buttons 0 (A) and 15 (D-pad right).
  await page.evaluateOnNewDocument(() => {
    const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
    window.testPad = { index: 0, connected: true, mapping: 'standard', axes: [0, 0, 0, 0], buttons };
    navigator.getGamepads = () => [window.testPad, null, null, null];
  });
  await page.goto(browser.base + 'nibblot.html');
  await waitIn(page, 'the start-up screen', () => window.nibblot.ready && window.nibblot.blockedAt.length === 1);
  const hold = (button, pressed) => page.evaluate((b, p) => { window.testPad.buttons[b].pressed = p; }, button, pressed);
  await hold(0, true);
  await waitIn(page, 'A to end the start-up screen', () => window.nibblot.blockedAt.length === 2);
  await hold(0, false);
  // The level-number screen waits for a key: the D-pad's right is one.
  await new Promise(r => setTimeout(r, 300));
  const levelScreen = await page.evaluate(() => window.nibblot.shownMemory().join(','));
  await hold(15, true);
  await waitIn(page, 'the D-pad to end the level-number screen',
               f => window.nibblot.shownMemory().join(',') !== f, levelScreen);
  await hold(15, false);
  await page.close();
});
