// SPDX-License-Identifier: GPL-2.0-or-later
// The web page's figures in headless Chromium: the browser's CPU (all its processes) in play, on
// the start-up screen and in the editor beside a floor page measured in the same run, the page's
// size, the time from navigation to the first frame, and the program's ticks and retraces per
// second over a minute. Prints figure lines as the other benchmarks do.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { start, waitIn, corridorDataSet } from '../../tests/web/harness.mjs';

const figure = (name, value, goal = '-') => console.log(`figure\t${name}\t${value}\t${goal}`);
const sleep = ms => new Promise(r => setTimeout(r, ms));
const ticksPerSecond = 100;  // USER_HZ: /proc counts CPU time in hundredths of a second

// CPU seconds of each process under `rootPid` (itself included), from /proc.
function treeCpuSeconds(rootPid) {
  const parents = new Map();
  const cpu = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try { stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8'); } catch { continue; }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(name), Number(fields[1]));
    cpu.set(Number(name), (Number(fields[11]) + Number(fields[12])) / ticksPerSecond);
  }
  const tree = new Map();
  for (const [pid, seconds] of cpu) {
    for (let p = pid; p > 1; p = parents.get(p) ?? 0) {
      if (p === rootPid) { tree.set(pid, seconds); break; }
    }
  }
  return tree;
}

// The browser's CPU share (of one core) over `seconds` of what the page does then: what each of
// its processes used meanwhile (one that ended meanwhile, such as a closed page's, counts not).
async function cpuShare(browser, seconds) {
  const pid = browser.browser.process().pid;
  const c0 = treeCpuSeconds(pid), t0 = Date.now();
  await sleep(seconds * 1000);
  const c1 = treeCpuSeconds(pid);
  let used = 0;
  for (const [p, s] of c1) used += s - (c0.get(p) ?? 0);
  return used / ((Date.now() - t0) / 1000);
}

// A bare page that draws a changing 320 x 200 image into a canvas of the same size at 70 Hz.
const floorPage = `<!DOCTYPE html><canvas id="c" width="320" height="200"
  style="width:100vw;height:100vh"></canvas><script>
const ctx = document.getElementById('c').getContext('2d');
const img = ctx.createImageData(320, 200);
let n = 0;
setInterval(() => {
  for (let i = 0; i < img.data.length; i += 4) {
    img.data[i] = (i + n) & 255; img.data[i + 1] = n & 255; img.data[i + 2] = 128; img.data[i + 3] = 255;
  }
  ctx.putImageData(img, 0, 0);
  ++n;
}, 1000 / 70);
</script>`;
// The same at the rate a blinking text screen changes (every 16 retraces): what any picture that
// changes that often costs in this browser.
const blinkRateFloorPage = floorPage.replace('1000 / 70', '1000 / (70 / 16)');
// A bare page playing a tone through an AudioWorklet as the game's page plays its sound: what
// the browser's own audio output costs.
const tonePage = `<!DOCTYPE html><script>
const code = 'registerProcessor("tone", class extends AudioWorkletProcessor {' +
  'constructor() { super(); this.n = 0; }' +
  'process(i, o) { const out = o[0][0]; for (let k = 0; k < out.length; ++k) out[k] = 0.1 * Math.sin(++this.n * 0.05); return true; } });';
const ctx = new AudioContext({ sampleRate: 48000, latencyHint: 'interactive' });
ctx.audioWorklet.addModule(URL.createObjectURL(new Blob([code], { type: 'text/javascript' }))).then(() => {
  new AudioWorkletNode(ctx, 'tone', { outputChannelCount: [1] }).connect(ctx.destination);
  return ctx.resume();
}).then(() => { window.playing = true; });
</script>`;

// From the start-up screen, once it waits for its key, into play on the first level.
async function intoPlay(page) {
  await waitIn(page, 'the start-up screen', () => window.nibblot.ready && window.nibblot.blockedAt.length >= 1);
  await page.keyboard.press('Enter');
  await waitIn(page, 'the level-number screen', () => window.nibblot.blockedAt.length >= 2);
  await page.keyboard.press('Enter');
}

const seconds = Number(process.env.NIB_BENCH_SECONDS || 10);
const browser = await start();
try {
  // The page's size.
  const folder = process.env.NIB_WEB_PAGE;
  let raw = 0, packed = 0;
  for (const name of fs.readdirSync(folder)) {
    const bytes = fs.readFileSync(path.join(folder, name));
    raw += bytes.length;
    packed += zlib.gzipSync(bytes, { level: 9 }).length;
  }
  figure('web page, all files (KiB)', (raw / 1024).toFixed(0), '<= 1536');
  figure('web page, all files gzip-compressed (KiB)', (packed / 1024).toFixed(0), '<= 700');

  // The floor, then each of the page's states, in turn for each round: the machine is shared,
  // so each ratio is taken against the floor measured just before it.
  const rounds = Number(process.env.NIB_BENCH_ROUNDS || 3);
  for (let round = 0; round < rounds; ++round) {
    // Each on the page's own loopback origin, where Web Audio's worklets are allowed.
    const bare = async html => {
      const page = await browser.browser.newPage();
      page.errors = [];
      page.on('pageerror', e => page.errors.push(String(e)));
      await page.setViewport({ width: 960, height: 760 });
      await page.goto(browser.base + 'page.css');
      await page.setContent(html);
      await sleep(500);
      return page;
    };
    let page = await bare(floorPage);
    const floor = await cpuShare(browser, seconds);
    figure('web floor page, browser CPU (share of a core)', floor.toFixed(3));
    await page.close();
    page = await bare(blinkRateFloorPage);
    const blinkRate = await cpuShare(browser, seconds);
    figure('web floor page at the text blink\'s 4.4 Hz, browser CPU / floor', (blinkRate / floor).toFixed(3));
    await page.close();
    page = await bare(tonePage);
    await waitIn(page, 'the tone', () => window.playing);
    const tone = await cpuShare(browser, seconds);
    figure('web bare page playing a tone, browser CPU / floor', (tone / floor).toFixed(3));
    await page.close();

    // The start-up screen in a page that does not listen for gamepads: beside the figure below,
    // what the browser's polling for them costs.
    const padless = await browser.open('nibblot.html', { noGamepads: true });
    await waitIn(padless, 'the start-up screen', () => window.nibblot.ready && window.nibblot.firstFrameAt > 0);
    await sleep(1000);
    const startupPadless = await cpuShare(browser, seconds);
    figure('web start-up screen without gamepad polling, browser CPU / floor', (startupPadless / floor).toFixed(3));
    await padless.close();

    // The start-up screen, with the time to its first frame.
    page = await browser.open('nibblot.html');
    await waitIn(page, 'the start-up screen', () => window.nibblot.ready && window.nibblot.firstFrameAt > 0);
    const firstFrame = await page.evaluate(() => window.nibblot.firstFrameAt);
    figure('web page, navigation to first frame (ms)', firstFrame.toFixed(0), '<= 1000');
    await sleep(1000);
    const startup = await cpuShare(browser, seconds);
    figure('web start-up screen, browser CPU / floor', (startup / floor).toFixed(3), '<= 0.1');

    // Play: the first level, Nibblot left standing, the music playing.
    await intoPlay(page);
    await sleep(1000);
    const gaps = () => page.evaluate(() => window.nibblot.sound.reports.at(-1)?.gaps ?? 0);
    const gaps0 = await gaps();
    const play = await cpuShare(browser, seconds);
    figure('web play, browser CPU / floor', (play / floor).toFixed(3), '<= 1.0');
    figure('web play, sound missing for want of the page (ms)', ((await gaps() - gaps0) / 48).toFixed(1), '0');
    await page.close();

    // The same in a browser that has no Web Audio: what the sound costs is the difference.
    page = await browser.open('nibblot.html', { noAudio: true });
    await intoPlay(page);
    await sleep(1000);
    const silent = await cpuShare(browser, seconds);
    figure('web play without Web Audio, browser CPU / floor', (silent / floor).toFixed(3));
    await page.close();

    // The editor, idle.
    page = await browser.open('leveledit.html');
    await waitIn(page, 'the editor', () => window.nibblot.ready && window.nibblot.firstFrameAt > 0);
    await sleep(1000);
    const editor = await cpuShare(browser, seconds);
    figure('web editor, browser CPU / floor', (editor / floor).toFixed(3));
    await page.close();
  }

  // Ticks and retraces over a minute of play on a level where nothing can end it: one row of
  // food, no Mousnters, Nibblot standing.
  const dir = corridorDataSet();
  const page = await browser.open('nibblot.html');
  await waitIn(page, 'the start-up screen', () => window.nibblot.ready && window.nibblot.blockedAt.length === 1);
  await page.evaluate(bytes => window.nibblot.storeFile('NIBBLOT.VEL', bytes), Array.from(fs.readFileSync(path.join(dir, 'NIBBLOT.VEL'))));
  fs.rmSync(dir, { recursive: true, force: true });
  await page.reload();
  await intoPlay(page);
  await sleep(2000);
  const count = () => page.evaluate(() => [performance.now(), window.nibblot.ticks(), window.nibblot.retraces()]);
  const [t0, k0, r0] = await count();
  await sleep(Number(process.env.NIB_BENCH_CLOCK_SECONDS || 60) * 1000);
  const [t1, k1, r1] = await count();
  const span = (t1 - t0) / 1000;
  figure('web play, ticks per second', ((k1 - k0) / span).toFixed(1), '1000 +- 0.5%');
  figure('web play, retraces per second', ((r1 - r0) / span).toFixed(2), '70 +- 0.5%');
  await page.close();
} finally {
  await browser.stop();
}
