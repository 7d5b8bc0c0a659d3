// SPDX-License-Identifier: GPL-2.0-or-later
// What the page's tests share: the page served from loopback, the system's Chromium driven
// headless through puppeteer-core (no browser of its own is fetched), and waits with timeouts.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { spawnSync } from 'node:child_process';
import { serve } from '../../web/serve.mjs';

export const pageFolder = process.env.NIB_WEB_PAGE;
// puppeteer-core is installed from the lockfile into the build folder, not beside the tests.
const modules = process.env.NIB_WEB_NODE_MODULES;
if (!modules) throw new Error('NIB_WEB_NODE_MODULES names no node_modules folder');
const puppeteer = createRequire(path.join(modules, 'x.js'))('puppeteer-core');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

// A browser with a profile of its own (its own storage), and the page's server.
// With `browsersAutoplayRule`, Chromium keeps its own rule that sound starts only at a user's
// gesture; the other tests switch it off, so that a page test need not press a key first.
// `folder` serves another copy of the page in place of the built one.
export async function start({ browsersAutoplayRule = false, folder = pageFolder } = {}) {
  if (!folder) throw new Error('NIB_WEB_PAGE names no page folder');
  const server = await serve(folder);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'nibblot-web-'));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox',
           ...(browsersAutoplayRule ? [] : ['--autoplay-policy=no-user-gesture-required']),
           '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
           '--mute-audio'],
  });
  const base = `http://127.0.0.1:${server.address().port}/`;
  return {
    base,
    browser,
    // With `midnight`, the page's clock of the day stands at 00:00:00.00 UTC, the time of day the
    // headless backend answers: the game seeds its random draws from it.
    // With `noAudio`, the page finds no Web Audio, as in a browser without it; with `noWorklet`,
    // Web Audio without an AudioWorklet, as in an older browser; with `noGamepads`, no Gamepad
    // API, so that the browser does not poll for pads. With `context` (a new incognito context
    // of `browser`), the page has that context's storage, as in a profile of its own.
    async open(name, { viewport = { width: 960, height: 760 }, midnight = false, noAudio = false,
                       noWorklet = false, noGamepads = false, context = null } = {}) {
      const page = await (context || browser).newPage();
      await page.setViewport(viewport);
      if (midnight) {
        await page.emulateTimezone('UTC');
        await page.evaluateOnNewDocument(() => { Date.now = () => 0; });
      }
      if (noAudio) {
        await page.evaluateOnNewDocument(() => { delete window.AudioContext; delete window.webkitAudioContext; });
      }
      if (noWorklet) {
        await page.evaluateOnNewDocument(() => {
          Object.defineProperty(BaseAudioContext.prototype, 'audioWorklet', { get: () => undefined });
        });
      }
      if (noGamepads) {
        await page.evaluateOnNewDocument(() => {
          Object.defineProperty(Navigator.prototype, 'getGamepads', { value: undefined });
          const add = window.addEventListener;
          window.addEventListener = function (type, ...rest) {
            if (type !== 'gamepadconnected') return add.call(this, type, ...rest);
          };
        });
      }
      const errors = [];
      page.on('pageerror', e => errors.push(String(e)));
      page.errors = errors;
      // What the page asked its server for and did not get (a missing icon, a file of the set).
      page.missing = [];
      page.on('response', r => { if (r.status() >= 400) page.missing.push(r.status() + ' ' + r.url()); });
      page.on('requestfailed', r => page.missing.push('failed ' + r.url()));
      await page.goto(base + name);
      return page;
    },
    // The server gone, as with the network off: the browser's next request finds nobody.
    stopServing() {
      server.close();
      server.closeAllConnections();
    },
    async stop() {
      await browser.close();
      server.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Polls `fn` in the page until it gives a truthy value; fails after `ms`.
export async function waitIn(page, what, fn, arg, ms = 20000) {
  try {
    return await page.waitForFunction(fn, { timeout: ms, polling: 50 }, arg);
  } catch (e) {
    throw new Error(`waiting for ${what}: ${e.message}; page errors: ${page.errors.join('; ')}`);
  }
}

// The last presented frame before scaling: { w, h, pixels } of 0xAARRGGBB.
export function sourceFrame(page) {
  return page.evaluate(() => window.nibblot.sourceFrame());
}

// Waits until the frame the page shows satisfies `pred` (run here, on the frame).
export async function frameWhen(page, what, pred, ms = 20000) {
  const until = Date.now() + ms;
  let frame = null;
  while (Date.now() < until) {
    frame = await page.evaluate(() => window.nibblot.ready && window.nibblot.sourceFrame());
    if (frame && pred(frame)) return frame;
    await new Promise(r => setTimeout(r, 50));
  }
  throw new Error(`waiting for ${what}: the frame never matched (last ${frame ? frame.w + 'x' + frame.h : 'none'}); ` +
                  `page errors: ${page.errors.join('; ')}`);
}

// The game's keys of play from its own table, by what they do ('pause', 'give up', 'stop',
// 'steer right', ...): `code` is the KeyboardEvent.code of the key, `make` its make code and
// `bytes` its make and break codes, as a reference group writes them. A key moved in the table moves here with it.
let playKeyTable = null;
export function playKey(what) {
  if (!playKeyTable) {
    const run = spawnSync(process.env.NIB_WEB_REFERENCE, ['--play-keys'], { encoding: 'utf8' });
    if (run.status !== 0) throw new Error(`the play keys: ${run.stderr}`);
    playKeyTable = new Map();
    for (const line of run.stdout.trim().split('\n')) {
      const [doing, name, scan] = line.split('\t');
      if (playKeyTable.has(doing)) continue;  // the first key of an action: the arrow, not W A D X
      const code = { Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight',
                     Esc: 'Escape', Space: 'Space' }[name] ??
                   (/^[A-Z]$/.test(name) ? 'Key' + name : /^[0-9]$/.test(name) ? 'Digit' + name : name);
      const make = parseInt(scan, 16), prefix = code.startsWith('Arrow') ? 'e0,' : '';
      const down = `${prefix}${make.toString(16)}`, up = `${prefix}${(make | 0x80).toString(16)}`;
      playKeyTable.set(doing, { code, make: down, bytes: `${down},${up}` });
    }
  }
  const key = playKeyTable.get(what);
  if (!key) throw new Error(`no key of play does '${what}'`);
  return key;
}

// The headless backend's frames for a key script (see reference_frames.cpp), read back.
export function reference(program, groups, runAfterMs, data = process.env.NIB_DATA_DIR) {
  const tool = process.env.NIB_WEB_REFERENCE;
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'nibblot-ref-'));
  const args = [program, data, out, ...groups];
  if (runAfterMs !== undefined) args.push('@' + runAfterMs);
  const run = spawnSync(tool, args, { encoding: 'utf8', timeout: 120000 });
  if (run.status !== 0) throw new Error(`${tool} failed: ${run.stderr}`);
  const sizes = fs.readFileSync(path.join(out, 'frames.txt'), 'utf8').trim().split('\n');
  const frames = sizes.filter(l => l).map((line, i) => {
    const [w, h, micros] = line.split(' ').map(Number);
    const raw = fs.readFileSync(path.join(out, `frame${i}.rgb`));
    return { w, h, micros, pixels: Array.from(new Uint32Array(raw.buffer, raw.byteOffset, w * h)) };
  });
  const memFile = path.join(out, 'last.mem');
  const memory = fs.existsSync(memFile) ? Array.from(fs.readFileSync(memFile)) : null;
  const audioRms = Number(fs.readFileSync(path.join(out, 'audio.txt'), 'utf8'));
  fs.rmSync(out, { recursive: true, force: true });
  return { frames, memory, audioRms };
}

// Where two frames differ, leaving out the rows [skip0, skip1) (a figure that is the host's).
export function frameDifference(a, b, skip0 = 0, skip1 = 0) {
  if (a.w !== b.w || a.h !== b.h) return `size ${a.w}x${a.h} against ${b.w}x${b.h}`;
  for (let y = 0; y < a.h; ++y) {
    if (y >= skip0 && y < skip1) continue;
    for (let x = 0; x < a.w; ++x) {
      const i = y * a.w + x;
      if ((a.pixels[i] & 0xffffff) !== (b.pixels[i] & 0xffffff)) {
        return `pixel ${x},${y}: ${(a.pixels[i] & 0xffffff).toString(16)} against ` +
               `${(b.pixels[i] & 0xffffff).toString(16)}`;
      }
    }
  }
  return null;
}

// Key events straight into the page in one go, so that the program takes them all at its next
// wake, as the headless backend hands over a group: [[code, 'keydown' | 'keyup'], ...].
export function dispatchKeys(page, events) {
  return page.evaluate(list => {
    for (const [code, type] of list) window.dispatchEvent(new KeyboardEvent(type, { code, bubbles: true }));
  }, events);
}
// The same events a few at a time, as a person types: the BIOS keeps only 15 keys waiting.
export async function typeSlowly(page, events) {
  for (let i = 0; i < events.length; i += 2) {
    await dispatchKeys(page, events.slice(i, i + 2));
    await new Promise(r => setTimeout(r, 30));
  }
}
export const tap = code => [[code, 'keydown'], [code, 'keyup']];

// Key events for typing `text` (capitals, digits and '.') as a PC keyboard sends them.
export function typing(text) {
  const events = [];
  for (const c of text) {
    if (c === '.') events.push(...tap('Period'));
    else if (c >= '0' && c <= '9') events.push(...tap('Digit' + c));
    else events.push(['ShiftLeft', 'keydown'], ...tap('Key' + c), ['ShiftLeft', 'keyup']);
  }
  return events;
}
// The same as set-1 bytes, for the headless run.
export function typingBytes(text) {
  const codes = { '.': 0x34 };
  const letters = 'QWERTYUIOP', home = 'ASDFGHJKL', low = 'ZXCVBNM';
  const out = [];
  for (const c of text) {
    let code = codes[c];
    if (c >= '1' && c <= '9') code = 0x02 + (c.charCodeAt(0) - 49);
    if (c === '0') code = 0x0b;
    const shifted = /[A-Z]/.test(c);
    if (letters.includes(c)) code = 0x10 + letters.indexOf(c);
    if (home.includes(c)) code = 0x1e + home.indexOf(c);
    if (low.includes(c)) code = 0x2c + low.indexOf(c);
    if (shifted) out.push(0x2a);
    out.push(code, code | 0x80);
    if (shifted) out.push(0xaa);
  }
  return out;
}
export const hexBytes = bytes => bytes.map(b => b.toString(16)).join(',');

// A copy of the data set whose level 1 is a corridor: Nibblot at the west end of one row of 31
// Food, no Mousnters. Returns its folder; the caller removes it.
export function corridorDataSet() {
  const tool = process.env.NIB_LEVELS_TOOL;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nibblot-corridor-'));
  for (const name of fs.readdirSync(process.env.NIB_DATA_DIR)) {
    fs.copyFileSync(path.join(process.env.NIB_DATA_DIR, name), path.join(dir, name));
  }
  const shown = spawnSync(tool, ['show', path.join(dir, 'NIBBLOT.VEL')], { encoding: 'utf8' });
  if (shown.status !== 0) throw new Error(`nibblot-levels show: ${shown.stderr}`);
  const lines = shown.stdout.split('\n');
  const first = lines.findIndex(l => /^normal /.test(l));
  const wall = '#'.repeat(32);
  const maze = [wall, 'N' + '.'.repeat(31), wall, '#'.repeat(15) + 'M' + '#'.repeat(16)];
  while (maze.length < 20) maze.push(wall);
  lines.splice(first, 21, 'normal 0 chase 0 hunt 0 bonus 0', ...maze);
  fs.writeFileSync(path.join(dir, 'levels.txt'), lines.join('\n'));
  const built = spawnSync(tool, ['build', path.join(dir, 'levels.txt'), path.join(dir, 'NIBBLOT.VEL')],
                          { encoding: 'utf8' });
  if (built.status !== 0) throw new Error(`nibblot-levels build: ${built.stderr}`);
  fs.rmSync(path.join(dir, 'levels.txt'));
  return dir;
}

// Touch: a phone upright as the touch tests hold it, an element's box on the page, its centre, and
// a tap there.
export const phone = { width: 390, height: 844, hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
export const box = (page, selector) => page.$eval(selector, e => {
  const r = e.getBoundingClientRect();
  return { x: r.x, y: r.y, w: r.width, h: r.height };
});
export const centre = b => ({ x: b.x + b.w / 2, y: b.y + b.h / 2 });
export async function tapOn(page, selector) {
  const c = centre(await box(page, selector));
  await page.touchscreen.tap(c.x, c.y);
}
