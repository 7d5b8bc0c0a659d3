// SPDX-License-Identifier: GPL-2.0-or-later
// Level links: the editor's Share makes one of the level in its memory or of all ten; a page
// opened with one in another profile plays it or loads it into the editor, keeping nothing
// until the editor saves; a bad link says so and changes nothing, and nothing of it runs.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { start, waitIn, dispatchKeys, typeSlowly, tap, typing, reference, playKey } from './harness.mjs';

const LevelFile = 'NIBBLOT.VEL';
const original = Array.from(fs.readFileSync(path.join(process.env.NIB_DATA_DIR, LevelFile)));
const Header = 41, Record = 644;

let browser;
before(async () => { browser = await start(); });
after(async () => { await browser.stop(); });

async function openEditor(name = 'leveledit.html', options = {}) {
  const page = await browser.open(name, options);
  await waitIn(page, 'the editor', () => window.nibblot.ready && window.nibblot.sourceFrame()?.w === 640);
  return page;
}
const status = page => page.evaluate(() => document.getElementById('status').textContent);
// The level files the page's storage holds, read from the browser's database itself (the editor
// keeps its font file, dos.fnt, at every start).
const stored = page => page.evaluate(async () => {
  await window.nibblot.keepChanges();
  const base = await new Promise((resolve, reject) => {
    const r = indexedDB.open('nibblot-files');
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
  if (!base.objectStoreNames.contains('files')) return [];
  const keys = await new Promise(resolve => {
    const r = base.transaction('files', 'readonly').objectStore('files').getAllKeys();
    r.onsuccess = () => resolve(r.result.map(String).filter(n => /\.VEL$/i.test(n)));
  });
  base.close();
  return keys;
});
const settled = page => waitIn(page, 'the storage', () => !window.nibblot.storing());
// The link Share shows for the level in the editor's memory, or for all ten.
async function shareLink(page, whole) {
  await page.click('#share');
  await waitIn(page, 'the share dialog', () => document.getElementById('share-dialog')?.open);
  await page.click(whole ? '#share-dialog input[value="set"]' : '#share-dialog input[value="level"]');
  const link = await page.$eval('#share-link', f => f.value);
  await page.click('#share-close');
  await waitIn(page, 'the dialog closed', () => !document.getElementById('share-dialog').open);
  return link;
}
// Opens `link` (a page's address and hash) and presses the offer's `button`; `navigates` when
// the other page does it.
async function answer(page, button, navigates) {
  await waitIn(page, 'the offer', () => !!document.getElementById('share-offer'));
  if (navigates) await Promise.all([page.waitForNavigation(), page.click(button)]);
  else await page.click(button);
}

test('a level and a set shared from the editor play and load in another profile, kept only by a save', async t => {
  // The data set's levels, a wall two right and one down of the start, a cracker right of it, a
  // black hole below that, level 1's Hunt count 5: none of it saved.
  const editor = await openEditor();
  await typeSlowly(editor, [...tap('F4'), ...typing(LevelFile), ...tap('Enter'), ...tap('F3'),
                            ...tap('ArrowRight'), ...tap('ArrowRight'), ...tap('ArrowDown'), ...tap('Digit1'),
                            ...tap('Space'), ...tap('ArrowRight'), ...tap('Digit3'), ...tap('Space'),
                            ...tap('ArrowDown'), ...tap('Digit7'), ...tap('Space'),
                            ...tap('F7'), ...tap('Backspace'), ...tap('Backspace'), ...tap('Backspace'),
                            ...typing('5'), ...tap('Enter')]);
  const expected = original.slice();
  expected[Header + 2 * 20 + 1] = 1;
  expected[Header + 3 * 20 + 1] = 3;
  expected[Header + 3 * 20 + 2] = 7;
  expected[Header + 640 + 2] = 5;
  assert.notDeepEqual(expected, original, 'the edits change level 1');

  // Share's key is the page's: Alt+S opens the dialog, the editor gets no S.
  await editor.keyboard.down('Alt');
  await editor.keyboard.press('KeyS');
  await editor.keyboard.up('Alt');
  await waitIn(editor, 'the dialog by Alt+S', () => document.getElementById('share-dialog')?.open);
  await waitIn(editor, 'Alt let go', () => window.nibblot.recentScanBytes().at(-1) === 0xb8);
  assert.ok(!(await editor.evaluate(() => window.nibblot.recentScanBytes())).includes(0x1f), 'no S make code');
  await editor.click('#share-close');
  const levelLink = await shareLink(editor, false);
  const setLink = await shareLink(editor, true);
  assert.match(levelLink, /\/nibblot\.html#nibL1\.[A-Za-z0-9_-]+$/);
  assert.match(setLink, /\/nibblot\.html#nibS1\.[A-Za-z0-9_-]+$/);
  t.diagnostic(`link sizes: one level ${levelLink.length} characters, all ten ${setLink.length}`);
  assert.ok(levelLink.length <= 2048, `${levelLink.length}`);
  assert.ok(setLink.length <= 8192, `${setLink.length}`);
  assert.deepEqual(await stored(editor), [], 'Share keeps nothing');
  await editor.close();

  // Another profile plays the level: the offer holds the program back, and the address loses
  // the link at once.
  const other = await browser.browser.createBrowserContext();
  let page = await browser.open('nibblot.html' + new URL(levelLink).hash, { context: other, midnight: true });
  await waitIn(page, 'the offer', () => !!document.getElementById('share-offer'));
  assert.equal(await page.evaluate(() => location.hash), '');
  assert.equal(await page.evaluate(() => window.nibblot.ready), false, 'the program waits for the answer');
  assert.match(await status(page), /This link holds a level: play it as level 1/);
  await answer(page, '#share-play', false);
  const played = await page.evaluate(n => window.nibblot.readFile('/data/' + n), LevelFile);
  const level1 = expected.slice(Header, Header + Record);
  assert.deepEqual(played.slice(Header, Header + Record), level1, 'level 1 is the shared one');
  assert.deepEqual(played.slice(Header + Record), original.slice(Header + Record), 'the others are the player\u2019s');
  // The level-number screen, then the first paused frame of play: the headless game's on the
  // same file.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nibblot-shared-'));
  for (const name of fs.readdirSync(process.env.NIB_DATA_DIR)) {
    fs.copyFileSync(path.join(process.env.NIB_DATA_DIR, name), path.join(dir, name));
  }
  fs.writeFileSync(path.join(dir, LevelFile), Buffer.from(played));
  const ref = reference('game', ['1c,9c', '1c,9c,' + playKey('pause').bytes], 500, dir);
  const stock = reference('game', ['1c,9c', '1c,9c,' + playKey('pause').bytes], 500);
  fs.rmSync(dir, { recursive: true, force: true });
  assert.notDeepEqual(ref.memory, stock.memory, 'the shared level shows in play');
  await waitIn(page, 'the start-up screen', () => window.nibblot.ready && window.nibblot.blockedAt.length === 1);
  await dispatchKeys(page, tap('Enter'));
  await waitIn(page, 'the level-number screen', () => window.nibblot.sourceFrame().w === 320);
  await dispatchKeys(page, [...tap('Enter'), ...tap(playKey('pause').code)]);
  await waitIn(page, 'the paused first frame of the shared level',
               e => JSON.stringify(window.nibblot.shownMemory()) === e, JSON.stringify(ref.memory));
  await settled(page);
  assert.deepEqual(await stored(page), [], 'playing keeps nothing');
  await page.reload();
  await waitIn(page, 'the game again', () => window.nibblot.ready);
  assert.equal(await page.$('#share-offer'), null, 'a reload does not ask again');
  assert.deepEqual(await page.evaluate(n => window.nibblot.readFile('/data/' + n), LevelFile), original);
  await page.close();

  // The game's page hands the level to the editor's, which loads it by its own keys: its Share
  // then makes the same link.
  page = await browser.open('nibblot.html' + new URL(levelLink).hash, { context: other });
  await answer(page, '#share-edit', true);
  await waitIn(page, 'the editor with the level', () => window.nibblot.ready &&
               /in the editor as level 1/.test(document.getElementById('status').textContent));
  await waitIn(page, 'the loaded level', l => window.nibblot.ready && Module._nibShareLink &&
               new URL(l).hash === '#' + window.nibShare.link(false), levelLink);
  assert.ok(!(await stored(page)).includes('SHARED.VEL'), 'not kept before a save');
  await dispatchKeys(page, tap('F2'));
  await waitIn(page, 'the save kept', () => window.nibblot.listStore().includes('SHARED.VEL') && !window.nibblot.storing());
  assert.ok((await stored(page)).includes('SHARED.VEL'));
  assert.deepEqual(await page.evaluate(() => window.nibblot.readFile('/data/SHARED.VEL')), played);
  await page.close();

  // All ten, opened on the editor's page: loaded here, or handed to the game.
  const third = await browser.browser.createBrowserContext();
  page = await browser.open('leveledit.html' + new URL(setLink).hash, { context: third });
  await waitIn(page, 'the offer', () => !!document.getElementById('share-offer'));
  assert.match(await status(page), /a set of ten levels/);
  await answer(page, '#share-edit', false);
  await waitIn(page, 'the loaded set', l => window.nibblot.ready && window.nibblot.sourceFrame()?.w === 640 &&
               new URL(l).hash === '#' + window.nibShare.link(true), setLink);
  await page.close();
  page = await browser.open('leveledit.html' + new URL(setLink).hash, { context: third });
  await answer(page, '#share-play', true);
  await waitIn(page, 'the game', () => window.nibblot.ready && location.pathname.endsWith('nibblot.html'));
  assert.deepEqual(await page.evaluate(n => window.nibblot.readFile('/data/' + n), LevelFile), expected);
  assert.deepEqual(await stored(page), []);
  await page.close();
  await third.close();
  await other.close();
});

test('a bad link says what is wrong, changes nothing and runs nothing', async () => {
  const editor = await openEditor();
  const link = new URL((await editor.evaluate(() => new URL('nibblot.html#' + window.nibShare.link(false), location.href).href))).hash.slice(1);
  await editor.close();
  const damaged = link.slice(0, 20) + (link[20] === 'A' ? 'B' : 'A') + link.slice(21);
  const cases = [
    ['truncated', link.slice(0, Math.floor(link.length / 2)), /cut short/],
    ['one character damaged', damaged, /damaged/],
    ['oversized', 'nibS1.' + 'A'.repeat(9000), /too long/],
    ['a later version', 'nibL9.' + link.slice(6), /later version/],
    ['not ours', 'chapter-2', /not a level link/],
    ['markup', '<img src=x onerror="window.nibPwned=1">', /not a level link/],
    ['a script address', 'javascript:window.nibPwned=1', /not a level link/],
  ];
  const context = await browser.browser.createBrowserContext();
  const elements = {};
  for (const name of ['nibblot.html', 'leveledit.html']) {
    const plain = await browser.open(name, { context });
    await waitIn(plain, 'the page without a link', () => window.nibblot.ready);
    elements[name] = await plain.evaluate(() => document.querySelectorAll('*').length);
    await plain.close();
  }
  for (const [what, hash, said] of cases) {
    for (const name of ['nibblot.html', 'leveledit.html']) {
      const page = await browser.open(name + '#' + hash, { context });
      await waitIn(page, `${what} on ${name}: the program`, () => window.nibblot.ready);
      await waitIn(page, `${what} on ${name}: what is wrong`,
                   s => new RegExp(s).test(document.getElementById('status').textContent), said.source);
      assert.equal(await page.$('#share-offer'), null, what);
      assert.equal(await page.evaluate(() => location.hash), '', what);
      assert.equal(await page.evaluate(() => window.nibPwned), undefined, what);
      assert.equal(await page.evaluate(() => document.querySelectorAll('*').length), elements[name],
                   `${what}: no element added`);
      assert.deepEqual(await page.evaluate(n => window.nibblot.readFile('/data/' + n), LevelFile), original, what);
      assert.deepEqual(await stored(page), [], what);
      await page.close();
    }
  }
  await context.close();
});
