// SPDX-License-Identifier: GPL-2.0-or-later
// The level editor by touch on a phone: taps on the maze bring the cursor and place tiles, a drag
// in draw mode paints, the palette and the command bar are keys, the phone's keyboard types the
// fields, test play is the game's touch; the picture keeps its 4:3 box with the controls clear.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { start, waitIn, hexBytes, phone, box, centre, tapOn } from './harness.mjs';

let browser;
before(async () => { browser = await start(); });
after(async () => { await browser.stop(); });

const button = key => `#touch button[data-key="${key}"]${key === 'Tab' ? ':not([data-shift])' : ''}`;
const ViewButton = '#touch button[data-key="Tab"][data-shift]';
// The editor's state as the touch controls read it.
const editor = page => page.evaluate(() => {
  const p = Module._malloc(24);
  Module._nibEditorCursor(p);
  const [x, y, draw, tile, activity, waiting] = Module.HEAP32.subarray(p >> 2, (p >> 2) + 6);
  Module._free(p);
  return { x, y, draw, tile, activity, waiting };
});
const Commands = 1, TextField = 2, Away = 3;
const until = (page, what, pred, ms = 10000) =>
  waitIn(page, what, p => {
    const q = Module._malloc(24);
    Module._nibEditorCursor(q);
    const [x, y, draw, tile, activity, waiting] = Module.HEAP32.subarray(q >> 2, (q >> 2) + 6);
    Module._free(q);
    return new Function('s', 'return ' + p)({ x, y, draw, tile, activity, waiting });
  }, pred, ms);
// The centre of maze cell (c, r) on the screen: the editor's picture is 640 x 400, the cells 11
// pixels apart from (40, 40), and the 4:3 canvas shows all of it.
async function cellPoint(page, c, r) {
  const b = await box(page, '#screen');
  return { x: b.x + (40 + 11 * c + 5.5) * b.w / 640, y: b.y + (40 + 11 * r + 5.5) * b.h / 400 };
}
async function tapCell(page, c, r) {
  const p = await cellPoint(page, c, r);
  await page.touchscreen.tap(p.x, p.y);
}
async function dragCells(page, from, to) {
  const a = await cellPoint(page, ...from), b = await cellPoint(page, ...to);
  await page.touchscreen.touchStart(a.x, a.y);
  for (let i = 1; i <= 8; ++i) await page.touchscreen.touchMove(a.x + (b.x - a.x) * i / 8, a.y + (b.y - a.y) * i / 8);
  await page.touchscreen.touchEnd();
}
// The first touch shows the controls and gives the picture its 4:3 box.
async function openPhone(viewport = phone) {
  const page = await browser.open('leveledit.html', { viewport });
  await firstTouch(page);
  return page;
}
async function firstTouch(page) {
  await waitIn(page, 'the editor', () => window.nibblot.ready && window.Module._nibEditorCursor);
  await until(page, 'the editor\u2019s commands', 's.activity === 1');
  await tapOn(page, '#status');
  await waitIn(page, 'the touch controls', () => !document.getElementById('touch').hidden);
  await waitIn(page, 'the canvas at its new size', () => {
    const c = document.getElementById('screen');
    return c.width === Math.round(c.getBoundingClientRect().width * devicePixelRatio);
  });
}
const scanBytes = async page => hexBytes(await page.evaluate(() => window.nibblot.recentScanBytes()));
const make = code => [code.toString(16), (code | 0x80).toString(16)];
const grey = code => ['e0', code.toString(16), 'e0', (code | 0x80).toString(16)];
const times = (n, bytes) => Array.from({ length: n }, () => bytes).flat();
const KeptBytes = 64;  // the program keeps its last 64 scan bytes for the tests
const Right = grey(0x4d), Left = grey(0x4b), Up = grey(0x48), Down = grey(0x50);

// Each touch in turn, and the set-1 bytes it adds to what the program got: the same bytes as the
// keyboard's keys, the cursor's way there the shortest, across the wrap where that is shorter.
test('each control types its key and a tap on a cell brings the cursor the shortest way', async () => {
  const page = await openPhone();
  const gestures = [
    ['tile 3', () => tapOn(page, button('Digit3')), make(0x04)],
    ['previous tile', () => tapOn(page, button('Comma')), make(0x33)],
    ['next tile', () => tapOn(page, button('Period')), make(0x34)],
    ['view', () => tapOn(page, ViewButton), ['2a', ...make(0x0f), 'aa']],
    ['view back', () => tapOn(page, ViewButton), ['2a', ...make(0x0f), 'aa']],
    ['level +', () => tapOn(page, button('NumpadAdd')), make(0x4e)],
    ['level \u2212', () => tapOn(page, button('NumpadSubtract')), make(0x4a)],
    ['pick', () => tapOn(page, button('Tab')), make(0x0f)],
    ['copy', () => tapOn(page, button('F9')), make(0x43)],
    ['a cell two right, one down', () => tapCell(page, 2, 1), [...Right, ...Right, ...Down]],
    ['the cursor\u2019s cell', () => tapCell(page, 2, 1), make(0x39)],
    ['across the wrap, left and up', () => tapCell(page, 29, 19), [...times(5, Left), ...times(2, Up)]],
    ['draw mode on', () => tapOn(page, button('Insert')), grey(0x52)],
    ['a tap in draw mode paints no way', () => tapCell(page, 31, 19),
     [...grey(0x52), ...Right, ...Right, ...grey(0x52)]],
    ['draw mode off', () => tapOn(page, button('Insert')), grey(0x52)],
    // More arrows than the BIOS keeps waiting: paced, every one arrives.
    ['half the maze away', () => tapCell(page, 15, 9), [...times(16, Right), ...times(10, Down)]],
  ];
  let got = (await scanBytes(page)).split(',').filter(b => b);
  for (const [what, gesture, bytes] of gestures) {
    await gesture();
    const expected = got.concat(bytes).slice(-KeptBytes).join(',');
    try {
      await waitIn(page, what, e => window.nibblot.recentScanBytes().map(b => b.toString(16)).join(',') === e,
                   expected, 5000);
    } catch {
      assert.fail(`${what}: ${await scanBytes(page)} instead of ${expected}`);
    }
    got = expected.split(',');
  }
  assert.deepEqual(await editor(page), { x: 16, y: 10, draw: 0, tile: 0, activity: Commands, waiting: 0 });
  assert.deepEqual(page.errors, []);
  await page.close();
});

const LevelHeader = 41, LevelBytes = 644;
const cellByte = (c, r) => LevelHeader + c * 20 + r;  // level 0, stored column by column
async function typeIntoField(page, key, text, backspaces = 0) {
  await tapOn(page, button(key));
  await until(page, 'the text field', 's.activity === 2');
  await waitIn(page, 'the phone\u2019s keyboard', () => document.activeElement.id === 'touch-text');
  for (let i = 0; i < backspaces; ++i) await page.keyboard.press('Backspace');
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
  await until(page, 'the field taken', 's.activity === 1 && !s.waiting');
}
async function saved(page, name) {
  try {
    await waitIn(page, 'the saved file kept', n => window.nibblot.listStore().includes(n) && !window.nibblot.storing(), name);
  } catch (e) {
    const files = await page.evaluate(() => window.nibblot.listStore());
    await page.screenshot({ path: '/tmp/edtouch-fail.png' });
    throw new Error(`${e.message}; kept: ${files.join(' ')}`);
  }
  return page.evaluate(n => window.nibblot.readFile('/data/' + n), name);
}

test('a maze drawn, named, saved, test-played and loaded again, all by touch', async () => {
  const page = await openPhone();
  // Walls by taps, a Nibblot home, and a row of food by a drag in draw mode.
  const walls = [[4, 4], [5, 4], [9, 12]];
  await tapOn(page, button('Digit1'));
  for (const [c, r] of walls) {
    await tapCell(page, c, r);
    await until(page, 'the cursor on the cell', `s.x === ${c + 1} && s.y === ${r + 1} && !s.waiting`);
    await tapCell(page, c, r);
  }
  await tapOn(page, button('Digit8'));
  await tapCell(page, 1, 1);
  await tapCell(page, 1, 1);
  await tapOn(page, button('Digit2'));
  await tapOn(page, button('Insert'));
  await until(page, 'draw mode', 's.draw === 1 && s.tile === 2');
  await dragCells(page, [3, 8], [12, 8]);
  await until(page, 'the drag painted', 's.x === 13 && s.y === 9 && !s.waiting');
  await tapOn(page, button('Insert'));
  await until(page, 'draw mode off', 's.draw === 0');
  await waitIn(page, 'the current tile marked', () =>
    document.querySelector('#touch-tiles .current')?.dataset.tile === '2');

  // Counts and the name through the phone's keyboard (Backspace, Esc, capitals and digits), saved.
  await typeIntoField(page, 'F5', '12', 1);
  await tapOn(page, button('F6'));
  await until(page, 'the Chase field', 's.activity === 2');
  await page.keyboard.type('9');
  await page.keyboard.press('Escape');  // leaves the count as it was
  await until(page, 'the field left', 's.activity === 1 && !s.waiting');
  await typeIntoField(page, 'F4', 'Maze1.VEX');
  await tapOn(page, button('F4'));
  await until(page, 'the name field', 's.activity === 2');
  await page.keyboard.press('Backspace');
  await tapCell(page, 12, 8);  // the cursor's cell: no Space into the name
  await page.keyboard.type('L');
  await page.keyboard.press('Enter');
  await until(page, 'the name taken', 's.activity === 1 && !s.waiting');
  await tapOn(page, button('F2'));
  const bytes = await saved(page, 'Maze1.VEL');
  assert.equal(bytes.length, LevelHeader + 10 * LevelBytes);
  const expected = new Map();
  for (const [c, r] of walls) expected.set(cellByte(c, r), 1);
  expected.set(cellByte(1, 1), 8);
  for (let c = 3; c <= 12; ++c) expected.set(cellByte(c, 8), 2);
  expected.set(LevelHeader + 640, 12);  // Normal
  const wrong = [];
  for (let i = LevelHeader; i < bytes.length; ++i) {
    if (bytes[i] !== (expected.get(i) ?? 0)) wrong.push(`byte ${i}: ${bytes[i]} not ${expected.get(i) ?? 0}`);
  }
  assert.deepEqual(wrong, []);

  // Test play is the game's touch, and Esc's confirm ends it.
  await tapOn(page, button('KeyT'));
  await until(page, 'test play', 's.activity === 3');
  await waitIn(page, 'the play buttons', () => document.getElementById('touch-esc').getClientRects().length > 0 &&
    !document.getElementById('touch-bar').getClientRects().length);
  await waitIn(page, 'play', () => window.nibblot.sourceFrame()?.w === 320);
  // A swipe holds its arrow, as in the game.
  const middle = centre(await box(page, '#screen'));
  await page.touchscreen.touchStart(middle.x, middle.y);
  await page.touchscreen.touchMove(middle.x + 40, middle.y + 2);
  await page.touchscreen.touchMove(middle.x + 80, middle.y + 5);
  await page.touchscreen.touchEnd();
  try {
    await waitIn(page, 'the arrow held', () => /e0,4d$/.test(window.nibblot.recentScanBytes().map(b => b.toString(16)).join(',')),
                 undefined, 5000);
  } catch {
    assert.fail(`a swipe in test play gave ${await scanBytes(page)}`);
  }
  const asked = [];
  page.on('dialog', d => { asked.push(d.message()); d.accept(); });
  await tapOn(page, '#touch-esc');
  await until(page, 'the editor back', 's.activity === 1', 30000);
  assert.deepEqual(asked, ['Back to the editor?']);
  await waitIn(page, 'the command bar back', () => document.getElementById('touch-bar').getClientRects().length > 0);

  // A new start: the name typed again and the file loaded; saved under another name, it is the
  // same file.
  await page.reload();
  await firstTouch(page);
  await typeIntoField(page, 'F4', 'Maze1.VEL');
  await tapOn(page, button('F3'));
  await until(page, 'the load read', '!s.waiting');
  await typeIntoField(page, 'F4', 'AGAIN.VEL', 'Maze1.VEL'.length);
  await tapOn(page, button('F2'));
  assert.deepEqual(await saved(page, 'AGAIN.VEL'), bytes);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('phones and a tablet keep the picture 4:3 with every control on the screen and clear of it', async t => {
  const shots = fs.mkdtempSync(path.join(os.tmpdir(), 'nibblot-edtouch-'));
  const cases = [
    ['portrait phone', phone, 'below'],
    ['landscape phone', { ...phone, width: 844, height: 390 }, 'beside'],
    ['tablet', { width: 820, height: 1180, hasTouch: true, isMobile: true, deviceScaleFactor: 2 }, 'below'],
  ];
  for (const [name, viewport, where] of cases) {
    const page = await openPhone(viewport);
    const file = path.join(shots, name.replace(/ /g, '-') + '.png');
    await page.screenshot({ path: file });
    t.diagnostic(`${name}: ${file}`);
    const canvas = await box(page, '#screen');
    assert.ok(Math.abs(canvas.w * 3 / 4 - canvas.h) <= 1, `${name}: the canvas is ${canvas.w} x ${canvas.h}`);
    assert.ok(canvas.w >= viewport.width * 0.5, `${name}: the canvas is only ${canvas.w} wide`);
    const controls = await page.$$eval('#touch-tiles button, #touch-bar button', list => list.map(e => {
      const r = e.getBoundingClientRect();
      return { name: e.textContent, x: r.x, y: r.y, w: r.width, h: r.height };
    }));
    assert.equal(controls.length, 30);
    for (const b of controls) {
      const apart = b.x >= canvas.x + canvas.w || b.x + b.w <= canvas.x ||
                    b.y >= canvas.y + canvas.h || b.y + b.h <= canvas.y;
      assert.ok(apart, `${name}: ${b.name} ${JSON.stringify(b)} over the canvas ${JSON.stringify(canvas)}`);
      assert.ok(b.w >= 24 && b.h >= 24 && b.x >= 0 && b.y >= 0 && b.x + b.w <= viewport.width + 0.5 &&
                b.y + b.h <= viewport.height + 0.5, `${name}: ${b.name} is not on the screen: ${JSON.stringify(b)}`);
      assert.ok(where === 'below' ? b.y >= canvas.y + canvas.h : b.x >= canvas.x + canvas.w,
                `${name}: ${b.name} is not ${where} the picture`);
    }
    const scroll = await page.evaluate(() => ({ w: document.documentElement.scrollWidth, h: document.documentElement.scrollHeight }));
    assert.ok(scroll.w <= viewport.width && scroll.h <= viewport.height, `${name}: the page scrolls: ${JSON.stringify(scroll)}`);
    // The help shows over the controls alone.
    await tapOn(page, '#touch-help-button');
    const help = await box(page, '#touch-guide');
    assert.ok(help.h > 0 && (help.y >= canvas.y + canvas.h || help.x >= canvas.x + canvas.w),
              `${name}: the help ${JSON.stringify(help)} is over the picture`);
    await tapOn(page, '#touch-guide');
    await waitIn(page, 'the help gone', () => document.getElementById('touch-guide').hidden);
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

test('a desktop that never touches sees no controls and the canvas fills the stage', async () => {
  const page = await browser.open('leveledit.html');
  await waitIn(page, 'the editor', () => window.nibblot.ready && window.Module._nibEditorCursor);
  await page.mouse.click(100, 100);
  await page.keyboard.press('ArrowRight');
  await until(page, 'the cursor moved', 's.x === 2');
  const seen = await page.evaluate(() => ({
    touch: document.body.classList.contains('touch'),
    shown: document.getElementById('touch').getClientRects().length,
  }));
  assert.deepEqual(seen, { touch: false, shown: 0 });
  assert.deepEqual(await box(page, '#screen'), await box(page, '#stage'));
  await page.close();
});
