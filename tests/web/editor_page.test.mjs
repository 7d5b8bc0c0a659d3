// SPDX-License-Identifier: GPL-2.0-or-later
// The editor's page and the browser's storage: a saved level survives a reload and is what the
// game plays; a corrupt level file loaded from disk gives the editor's own error and costs
// nothing that was kept.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { start, waitIn, frameWhen, frameDifference, dispatchKeys, typeSlowly, tap, typing, typingBytes, hexBytes, reference, playKey } from './harness.mjs';

const LevelFile = 'NIBBLOT.VEL';
// F4 names the file, Enter ends the name, F3 loads it.
const nameAndLoad = [...tap('F4'), ...typing(LevelFile), ...tap('Enter'), ...tap('F3')];
const nameAndLoadBytes = [0x3e, 0xbe, ...typingBytes(LevelFile), 0x1c, 0x9c, 0x3d, 0xbd];
// The editor's bottom panel, where its messages go (the maze view above blinks a cursor).
const BottomPanel = [290, 400];

let browser;
before(async () => { browser = await start(); });
after(async () => { await browser.stop(); });

function dataSetWith(file, bytes) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nibblot-data-'));
  for (const name of fs.readdirSync(process.env.NIB_DATA_DIR)) {
    fs.copyFileSync(path.join(process.env.NIB_DATA_DIR, name), path.join(dir, name));
  }
  fs.writeFileSync(path.join(dir, file), Buffer.from(bytes));
  return dir;
}

async function openEditor() {
  const page = await browser.open('leveledit.html');
  await waitIn(page, 'the editor', () => window.nibblot.ready && window.nibblot.sourceFrame()?.w === 640);
  return page;
}

test('a saved level survives a reload, the game plays it, a corrupt upload loses nothing', async () => {
  const original = Array.from(fs.readFileSync(path.join(process.env.NIB_DATA_DIR, LevelFile)));

  // Load the data set's levels, put a wall on the cell under the cursor two right and one down
  // of the start, save (F2).
  let page = await openEditor();
  await typeSlowly(page, [...nameAndLoad, ...tap('ArrowRight'), ...tap('ArrowRight'),
                          ...tap('ArrowDown'), ...tap('Digit1'), ...tap('Space'), ...tap('F2')]);
  await waitIn(page, 'the saved file kept', name =>
    window.nibblot.listStore().includes(name) && !window.nibblot.storing(), LevelFile);
  const saved = await page.evaluate(n => window.nibblot.readFile('/data/' + n), LevelFile);
  assert.equal(saved.length, original.length);
  assert.ok(saved.some((b, i) => b !== original[i]), 'the save changed the level file');

  await page.reload();
  await waitIn(page, 'the editor again', () => window.nibblot.ready);
  const reloaded = await page.evaluate(n => window.nibblot.readFile('/data/' + n), LevelFile);
  assert.ok(JSON.stringify(reloaded) === JSON.stringify(saved), 'the reload keeps the saved file');
  await page.close();

  // The game, in the same browser, starts on the saved levels: its first paused frame of play is
  // the headless run's on the same file.
  const savedData = dataSetWith(LevelFile, saved);
  const ref = reference('game', ['1c,9c', '1c,9c,' + playKey('pause').bytes], 500, savedData);
  const stock = reference('game', ['1c,9c', '1c,9c,' + playKey('pause').bytes], 500);
  assert.ok(JSON.stringify(ref.memory) !== JSON.stringify(stock.memory), 'the edit shows in play');
  page = await browser.open('nibblot.html', { midnight: true });
  // The program waits for its key: one typed before it would be dropped with the type-ahead.
  await waitIn(page, 'the start-up screen', () => window.nibblot.ready && window.nibblot.blockedAt.length === 1);
  await dispatchKeys(page, tap('Enter'));
  await waitIn(page, 'the level-number screen', () => window.nibblot.sourceFrame().w === 320);
  await dispatchKeys(page, [...tap('Enter'), ...tap(playKey('pause').code)]);
  await waitIn(page, 'the paused first frame of the saved level',
               e => JSON.stringify(window.nibblot.shownMemory()) === e, JSON.stringify(ref.memory));
  await page.close();

  // A level file cut short, loaded from disk: the editor's error, as on Linux.
  const corrupt = original.slice(0, 200);
  const corruptData = dataSetWith(LevelFile, corrupt);
  const errorRef = reference('editor', [hexBytes(nameAndLoadBytes)], undefined, corruptData);
  assert.equal(errorRef.frames.length, 2);
  page = await openEditor();
  const corruptPath = path.join(corruptData, LevelFile);
  const picker = await page.$('#upload');
  await picker.uploadFile(corruptPath);
  await waitIn(page, 'the upload', () => /Loaded NIBBLOT\.VEL/.test(document.getElementById('status').textContent));
  await dispatchKeys(page, nameAndLoad);
  await frameWhen(page, 'the error message', f => !frameDifference(
    { ...f, pixels: f.pixels.slice(BottomPanel[0] * 640) },
    { ...errorRef.frames[1], pixels: errorRef.frames[1].pixels.slice(BottomPanel[0] * 640) }) &&
    f.h === 400);
  assert.ok(frameDifference(errorRef.frames[1], errorRef.frames[0], 0, BottomPanel[0]) !== null,
            'the message shows in the panel compared');

  // Whatever the page would keep is in the storage before the reload.
  await page.evaluate(() => window.nibblot.keepChanges());
  await waitIn(page, 'the storage', () => !window.nibblot.storing());
  await page.reload();
  await waitIn(page, 'the editor again', () => window.nibblot.ready);
  const after = await page.evaluate(n => window.nibblot.readFile('/data/' + n), LevelFile);
  assert.ok(JSON.stringify(after) === JSON.stringify(saved), 'the kept level file is untouched');
  await page.close();
  for (const dir of [savedData, corruptData]) fs.rmSync(dir, { recursive: true, force: true });
});
