// SPDX-License-Identifier: GPL-2.0-or-later
// Two editor tabs of one browser share its storage as two editors share a folder on Linux: each
// save keeps that file alone, a load reads what the other tab saved last, and files kept by an
// older page are found after the change of storage.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { start, waitIn, typeSlowly, tap, typing } from './harness.mjs';

const LevelFile = 'NIBBLOT.VEL';
const original = () => Array.from(fs.readFileSync(path.join(process.env.NIB_DATA_DIR, LevelFile)));

async function openEditor(browser) {
  const page = await browser.open('leveledit.html');
  await waitIn(page, 'the editor', () => window.nibblot.ready && window.nibblot.sourceFrame()?.w === 640);
  return page;
}
// F4 names the file, Enter ends the name; F2 saves, F3 loads.
const naming = name => [...tap('F4'), ...typing(name), ...tap('Enter')];
const saveAs = (page, name) => typeSlowly(page, [...naming(name), ...tap('F2')]);
// A wall (1, then Space) on the cell `right` cells right and `down` cells down of the cursor.
const wallAt = (right, down) => [...Array(right).fill(tap('ArrowRight')).flat(),
                                 ...Array(down).fill(tap('ArrowDown')).flat(), ...tap('Digit1'), ...tap('Space')];

// What a tab opened now finds: the named files of the editor's folder, null for one it has not.
async function foundByANewTab(browser, names) {
  const page = await openEditor(browser);
  const found = await page.evaluate(list => Object.fromEntries(list.map(n => {
    try { return [n, window.nibblot.readFile('/data/' + n)]; } catch { return [n, null]; }
  })), names);
  await page.close();
  return found;
}
// Waits until a new tab finds `name` and `pred` holds for its bytes.
async function waitFound(browser, name, pred = () => true, ms = 20000) {
  const until = Date.now() + ms;
  let last;
  while (Date.now() < until) {
    last = (await foundByANewTab(browser, [name]))[name];
    if (last && pred(last)) return last;
    await new Promise(r => setTimeout(r, 100));
  }
  throw new Error(`waiting for ${name} to be kept: a new tab finds ${last ? last.length + ' bytes' : 'nothing'}`);
}

// Tab A saves A.VEL, tab B B.VEL, in each order; neither save costs the other's file.
const orders = [
  ['A then B', async (browser, a, b) => {
    await saveAs(a, 'A.VEL');
    await waitFound(browser, 'A.VEL');
    await saveAs(b, 'B.VEL');
  }],
  ['B then A', async (browser, a, b) => {
    await saveAs(b, 'B.VEL');
    await waitFound(browser, 'B.VEL');
    await saveAs(a, 'A.VEL');
  }],
  ['both at once', async (browser, a, b) => {
    await Promise.all([saveAs(a, 'A.VEL'), saveAs(b, 'B.VEL')]);
  }],
  ['a reload between', async (browser, a, b) => {
    await saveAs(a, 'A.VEL');
    await waitFound(browser, 'A.VEL');
    await a.reload();
    await waitIn(a, 'tab A again', () => window.nibblot.ready);
    await saveAs(b, 'B.VEL');
  }],
];
for (const [order, saves] of orders) {
  test(`two tabs saving two files, ${order}: both are kept`, async () => {
    const browser = await start();
    try {
      const a = await openEditor(browser);
      const b = await openEditor(browser);
      await saves(browser, a, b);
      await waitFound(browser, 'A.VEL');
      await waitFound(browser, 'B.VEL');
      // Both at a time, after the last save has had its time to land.
      const found = await foundByANewTab(browser, ['A.VEL', 'B.VEL']);
      assert.ok(found['A.VEL'] && found['B.VEL'], `kept: ${Object.keys(found).filter(n => found[n])}`);
    } finally {
      await browser.stop();
    }
  });
}

// Two editor tabs that have both loaded the level file, in turn or at once.
async function twoTabsOnTheLevelFile(browser, atOnce) {
  const a = await openEditor(browser);
  const b = await openEditor(browser);
  const load = [...naming(LevelFile), ...tap('F3')];
  if (atOnce) {
    await Promise.all([typeSlowly(a, load), typeSlowly(b, load)]);
  } else {
    await typeSlowly(a, load);
    await typeSlowly(b, load);
  }
  return { a, b };
}

test('a load in one tab reads what the other saved, and its save keeps both edits', async () => {
  const browser = await start();
  try {
    const stock = original();
    const { a, b } = await twoTabsOnTheLevelFile(browser, false);
    // A's edit, saved: a new tab finds it.
    await typeSlowly(a, [...wallAt(2, 1), ...tap('F2')]);
    const saved = await waitFound(browser, LevelFile, f => f.some((v, i) => v !== stock[i]));
    const edited = saved.map((v, i) => (v !== stock[i] ? i : -1)).filter(i => i >= 0);
    // B loads again, makes an edit of its own elsewhere and saves.
    await typeSlowly(b, [...tap('F3'), ...wallAt(5, 3), ...tap('F2')]);
    const both = await waitFound(browser, LevelFile, f => f.some((v, i) => v !== saved[i]));
    assert.deepEqual(edited.map(i => both[i]), edited.map(i => saved[i]), 'tab A\'s edit is kept');
  } finally {
    await browser.stop();
  }
});

test('one file saved by both tabs at once: both read the one kept next', async () => {
  const browser = await start();
  try {
    const stock = original();
    const { a, b } = await twoTabsOnTheLevelFile(browser, true);
    await Promise.all([typeSlowly(a, [...wallAt(2, 1), ...tap('F2')]),
                       typeSlowly(b, [...wallAt(5, 3), ...tap('F2')])]);
    const kept = await waitFound(browser, LevelFile, f => f.some((v, i) => v !== stock[i]));
    const copy = page => page.evaluate(n => window.nibblot.readFile('/data/' + n).join(','), LevelFile);
    const until = Date.now() + 20000;
    let copies;
    do {
      copies = [await copy(a), await copy(b)];
      if (copies.every(c => c === kept.join(','))) break;
      await new Promise(r => setTimeout(r, 100));
    } while (Date.now() < until);
    assert.deepEqual(copies.map(c => c === kept.join(',')), [true, true], 'each tab\'s copy is the kept file');
    // The file kept is not a third one: a new tab finds it again.
    assert.deepEqual((await foundByANewTab(browser, [LevelFile]))[LevelFile], kept);
  } finally {
    await browser.stop();
  }
});

// The older page kept its files as Emscripten's IDBFS does, in a database named after its mount
// point: they are the files of the folder after the change, and a save afterwards is what the
// next visit finds.
test('files kept in the older layout are found, and what is saved after them wins', async () => {
  const browser = await start();
  try {
    const kept = [7, 0, 255, 1, 2, 3];
    const page = await browser.browser.newPage();
    await page.goto(browser.base + 'page.css');
    await page.evaluate(bytes => new Promise((resolve, reject) => {
      const open = indexedDB.open('/store', 21);
      open.onupgradeneeded = () => {
        open.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
      };
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const tx = open.result.transaction('FILE_DATA', 'readwrite');
        const store = tx.objectStore('FILE_DATA');
        store.put({ timestamp: new Date(1000), mode: 0o40777 }, '/store');
        store.put({ timestamp: new Date(2000), mode: 0o100666, contents: new Uint8Array(bytes) }, '/store/OLD.VEL');
        tx.oncomplete = () => { open.result.close(); resolve(); };
        tx.onerror = () => reject(tx.error);
      };
    }), kept);
    await page.close();
    assert.deepEqual((await foundByANewTab(browser, ['OLD.VEL']))['OLD.VEL'], kept);

    const editor = await openEditor(browser);
    await saveAs(editor, 'OLD.VEL');
    await waitFound(browser, 'OLD.VEL', f => f.length !== kept.length);
    await editor.close();
    const again = (await foundByANewTab(browser, ['OLD.VEL']))['OLD.VEL'];
    assert.notDeepEqual(again, kept, 'the save is what a later visit finds');
  } finally {
    await browser.stop();
  }
});
