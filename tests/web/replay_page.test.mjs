// SPDX-License-Identifier: GPL-2.0-or-later
// Recorded runs in the page: a run opened or dropped replays to the screen the headless replay
// ends on, a recording made in the page downloads and replays to the screen it stopped on, and a
// file that cannot be replayed says so and leaves the running program as it was.
import { test, after, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { start, waitIn, dispatchKeys, tap, playKey } from './harness.mjs';

const golden = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'golden');
const goldenRun = name => fs.readFileSync(path.join(golden, name));
// expected.txt: "<run> end ... screen <hex> ..." and "<run> file <name> size <n> hash <hex>".
const expected = {};
for (const line of fs.readFileSync(path.join(golden, 'expected.txt'), 'utf8').split('\n')) {
  const words = line.split(' ');
  if (words[1] === 'end') expected[words[0]] = { screen: words[words.indexOf('screen') + 1] };
  if (words[1] === 'file') expected[words[0]].file = { name: words[2], size: Number(words[4]) };
}

// A browser a test, so that each starts on empty storage.
let browser;
beforeEach(async () => { browser = await start(); });
afterEach(async () => { await browser.stop(); });

const status = page => page.evaluate(() => document.getElementById('status').textContent);
const running = (page, name) => waitIn(page, name, () => window.nibblot.ready, undefined, 30000);

// The two ways a run reaches the page: its file input, or a drop on the picture. The browser
// reads an opened file after the input has it, so the files stay until the tests end.
const opened = fs.mkdtempSync(path.join(os.tmpdir(), 'nibblot-runs-'));
after(() => fs.rmSync(opened, { recursive: true, force: true }));
async function open(page, name, bytes) {
  const file = path.join(fs.mkdtempSync(path.join(opened, 'run-')), name);
  fs.writeFileSync(file, bytes);
  await (await page.$('#run')).uploadFile(file);
}
function drop(page, name, bytes) {
  return page.evaluate((n, b) => {
    const files = new DataTransfer();
    files.items.add(new File([new Uint8Array(b)], n));
    document.getElementById('stage').dispatchEvent(
      new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));
  }, name, Array.from(bytes));
}
// A drop of a file the browser then fails to read, as one removed meanwhile.
async function dropUnreadable(page, name, bytes) {
  await page.evaluate(() => {
    const slice = File.prototype.slice;
    File.prototype.slice = function () {
      File.prototype.slice = slice;
      return { arrayBuffer: () => Promise.reject(new Error('the file is gone')) };
    };
  });
  await drop(page, name, bytes);
}
// Hands a good run to the page, which starts anew with it.
async function replay(page, how, name, bytes) {
  await startsAnew(page, () => how(page, name, bytes));
  await running(page, 'the page started anew');
}
// Does what makes the page start anew, and waits for the new start; else says what the page said.
async function startsAnew(page, doing) {
  const navigated = page.waitForNavigation().catch(async e => {
    throw new Error(`${e.message}; the status line says "${await status(page).catch(() => '?')}"`);
  });
  await doing();
  await navigated;
}
// The end of a replay, and the screen it ended on: the game's closing band is held until a key.
async function replayEnd(page) {
  await waitIn(page, 'the replay\'s end', () => window.nibblot.ended || window.nibblot.held, undefined, 120000);
  const screen = await page.evaluate(() => window.nibblot.screenHash());
  if (!(await page.evaluate(() => window.nibblot.ended))) await dispatchKeys(page, tap('Space'));
  const ended = await (await waitIn(page, 'the end', () => window.nibblot.ended)).jsonValue();
  assert.equal(await page.evaluate(() => window.nibblot.screenHash()), screen, 'the end keeps the screen');
  return { ...ended, screen };
}

// The editor's golden run whole, and without its End (a two-byte time, exit code 0 and the
// display's hash): a run cut off after its last input plays as far as it goes, as in the window.
const editorRuns = [
  ['whole', goldenRun('editor.nibrun'), 'Replaying the recorded run editor.nibrun.'],
  ['cut off after its last input', goldenRun('editor.nibrun').subarray(0, -11),
   'editor.nibrun was cut off before the run ended: it plays as far as it goes.'],
];
for (const [what, bytes, said] of editorRuns) {
  test(`the editor page replays a dropped run, ${what}, to its last screen and keeps its save`, async () => {
    const page = await browser.open('leveledit.html');
    await running(page, 'the editor');
    await replay(page, drop, 'editor.nibrun', bytes);
    assert.equal(await status(page), said);
    const ended = await (await waitIn(page, 'the end', () => window.nibblot.ended, undefined, 60000)).jsonValue();
    assert.deepEqual([ended.code, ended.run, ended.error], [0, '', '']);
    assert.equal(await page.evaluate(() => window.nibblot.screenHash()), expected['editor.nibrun'].screen);
    const saved = expected['editor.nibrun'].file;
    assert.equal(await page.evaluate(n => window.nibblot.readFile('/data/' + n).length, saved.name), saved.size);
    // The run's own save is kept, as a save in the window is.
    await waitIn(page, 'the save kept', n => !window.nibblot.storing() && window.nibblot.listStore().includes(n),
                 saved.name);
    // Taken once: the next start is the editor's own.
    await page.reload();
    await running(page, 'the editor again');
    assert.equal(await status(page), 'The editor is running.');
    await page.close();
  });
}

// The canvas's pixels, as a string to compare.
const canvasPixels = page => page.evaluate(() => {
  const c = document.getElementById('screen');
  return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data).join(',');
});

test('a fast replay ends on the picture a replay at the run\'s pace ends on', async () => {
  const pictures = [];
  for (const name of ['leveledit.html', 'leveledit.html?fast']) {
    const page = await browser.open(name);
    await running(page, 'the editor');
    await replay(page, open, 'editor.nibrun', goldenRun('editor.nibrun'));
    await waitIn(page, 'the end', () => window.nibblot.ended, undefined, 60000);
    pictures.push(await canvasPixels(page));
    await page.close();
  }
  assert.ok(pictures[0] === pictures[1], 'the same picture');
});

// A run recorded headless and one recorded in the window end where their headless replays do.
for (const run of ['level01.nibrun', 'window.nibrun']) {
  test(`the game page replays ${run} fast to the headless replay's last screen`, async () => {
    const page = await browser.open('nibblot.html?fast');
    await running(page, 'the game');
    const began = Date.now();
    await replay(page, open, run, goldenRun(run));
    const ended = await replayEnd(page);
    console.log(`figure: ${run} replayed fast in the page in ${Date.now() - began} ms`);
    assert.deepEqual([ended.code, ended.run, ended.screen], [0, '', expected[run].screen]);
    assert.deepEqual(await page.evaluate(() => window.nibblot.listStore()), []);
    await page.close();
  });
}

// How a recording ends: stopped in play after a few keys of play, stopped while the game waits
// for its first key, or by the program's own end.
const stop = page => page.click('#stop');
const recordings = [
  ['the game, stopped in play', 'nibblot.html', 'nibblotgame', async page => {
    await waitIn(page, 'the start-up screen', () => window.nibblot.blockedAt.length === 1);
    await page.keyboard.press('Enter');
    await waitIn(page, 'the level-number screen', () => window.nibblot.blockedAt.length === 2);
    await page.keyboard.press('Enter');
    await waitIn(page, 'play', () => window.nibblot.sourceFrame().w === 320 && window.nibblot.blockedAt.length === 2);
    for (const what of ['steer right', 'steer down', 'steer left']) {
      const first = await page.evaluate(() => window.nibblot.screenHash());
      await page.keyboard.down(playKey(what).code);
      await waitIn(page, 'play to go on', f => window.nibblot.screenHash() !== f, first);
      await page.keyboard.up(playKey(what).code);
    }
    await stop(page);
  }],
  ['the game, stopped at its start-up screen', 'nibblot.html', 'nibblotgame', async page => {
    await waitIn(page, 'the start-up screen', () => window.nibblot.blockedAt.length === 1);
    await stop(page);
  }],
  ['the editor, ended by Alt-X', 'leveledit.html', 'leveledit', async page => {
    await waitIn(page, 'the editor', () => window.nibblot.sourceFrame()?.w === 640);
    await page.keyboard.down('ArrowRight');
    await page.keyboard.up('ArrowRight');
    await page.keyboard.down('AltLeft');
    await page.keyboard.press('KeyX');
    await page.keyboard.up('AltLeft');
  }],
];
for (const [what, pageName, program, play] of recordings) {
  test(`a run recorded in ${what} downloads and replays to its last screen`, async () => {
    const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'nibblot-downloads-'));
    const cdp = await browser.browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    try {
      const page = await browser.open(pageName);
      await running(page, 'the program');
      await startsAnew(page, () => page.click('#record'));
      await running(page, 'the program recording');
      assert.match(await status(page), /^Recording the run/);
      assert.ok(await page.evaluate(() => document.getElementById('record').hidden &&
                                          !document.getElementById('stop').hidden));
      await play(page);
      const ended = await (await waitIn(page, 'the recording\'s end', () => window.nibblot.ended)).jsonValue();
      assert.equal(ended.run, '');
      const stopped = await page.evaluate(() => window.nibblot.screenHash());
      const name = await downloaded(downloads);
      assert.match(name, new RegExp(`^${program}-\\d{8}-\\d{6}\\.nibrun$`));
      assert.match(await status(page), new RegExp('downloaded as ' + name.replace(/\./g, '\\.')));
      const bytes = fs.readFileSync(path.join(downloads, name));
      assert.deepEqual([...bytes.subarray(0, 8)], [...Buffer.from('NIB2RUN\x1a', 'latin1')]);
      // Nothing of the recording went into the browser's storage.
      assert.ok(!(await page.evaluate(() => window.nibblot.listStore())).some(n => n.endsWith('.nibrun')));
      await page.close();

      const again = await browser.open(pageName + '?fast');
      await running(again, 'the program');
      await replay(again, open, name, bytes);
      const end = await replayEnd(again);
      assert.deepEqual([end.run, end.screen], ['', stopped], 'the replay went the recording\'s way');
      await again.close();
    } finally {
      fs.rmSync(downloads, { recursive: true, force: true });
    }
  });
}

// The run file the browser has downloaded into `dir`, whole.
async function downloaded(dir, ms = 20000) {
  const until = Date.now() + ms;
  for (;;) {
    const got = fs.readdirSync(dir).filter(n => n.endsWith('.nibrun'));
    if (got.length) return got[0];
    if (Date.now() > until) throw new Error('no run was downloaded');
    await new Promise(r => setTimeout(r, 50));
  }
}

// The golden game run with one byte of its first data file's hash changed.
function otherDataSet() {
  const bytes = Buffer.from(goldenRun('level01.nibrun'));
  let at = 8 + 1;
  at += 1 + bytes[at];  // the program's name
  at += 2;              // the flags and the file count
  at += 1 + bytes[at];  // the first file's name
  at += 1;              // present
  while (bytes[at] & 0x80) ++at;
  ++at;                 // its size
  bytes[at] ^= 1;
  return bytes;
}
const badFiles = [
  ['an empty file', drop, 'empty.nibrun', Buffer.alloc(0), /^empty\.nibrun: is empty$/],
  ['random bytes', open, 'noise.nibrun', Buffer.from(Array.from({ length: 300 }, (_, i) => (i * 97 + 13) & 255)),
   /^noise\.nibrun: is not a recorded run \(wrong header\)$/],
  ['the editor\'s run', open, 'editor.nibrun', goldenRun('editor.nibrun'),
   /^editor\.nibrun is a run of leveledit, not of nibblotgame; play it on the editor's page$/],
  ['a file cut off', drop, 'short.nibrun', goldenRun('level01.nibrun').subarray(0, 30), /^short\.nibrun: is cut off$/],
  ['another data set', drop, 'other.nibrun', otherDataSet(),
   /^Cannot replay other\.nibrun here: \S+ differs from the one the run was recorded with$/],
  ['a file that cannot be read', dropUnreadable, 'gone.nibrun', Buffer.alloc(10),
   /^gone\.nibrun: cannot be read: the file is gone$/],
  ['a name with markup', drop, '<img src=x onerror=alert(1)>.nibrun', Buffer.alloc(0),
   /^<img src=x onerror=alert\(1\)>\.nibrun: is empty$/],
];

test('a file that cannot be replayed says why and the game plays on', async () => {
  const page = await browser.open('nibblot.html');
  await running(page, 'the game');
  await waitIn(page, 'the start-up screen', () => window.nibblot.blockedAt.length === 1);
  await page.evaluate(() => { window.notStartedAnew = true; });
  for (const [what, how, name, bytes, message] of badFiles) {
    await page.evaluate(() => { document.getElementById('status').textContent = ''; });
    await how(page, name, bytes);
    await waitIn(page, what + ' refused', () => document.getElementById('status').textContent !== '');
    assert.match(await status(page), message, what);
    assert.equal(await page.evaluate(() => document.querySelector('#status *')), null, what + ': as text');
    assert.ok(await page.evaluate(() => window.notStartedAnew), what + ': the page went on');
  }
  assert.deepEqual(await page.evaluate(() => window.nibblot.listStore()), []);
  assert.equal(await page.evaluate(() => sessionStorage.length), 0);
  await page.keyboard.press('Enter');
  await waitIn(page, 'the level-number screen', () => window.nibblot.blockedAt.length === 2);
  await page.close();
});
