// SPDX-License-Identifier: GPL-2.0-or-later
// Touch -> visible change on a phone, beside a key press in the same run: the level-number
// screen (still, waiting for its key) is left by a tap on the picture or by Space, taken in
// turn, each after a jittered pause. Timed from just before the input is sent to the browser
// (this process's clock) to the first frame the page draws afterwards, and to the animation
// frame that follows it (the next the browser can show). Prints figure lines as the other
// benchmarks do.
import { start, waitIn, phone } from '../../tests/web/harness.mjs';

const figure = (name, value, goal = '-') => console.log(`figure\t${name}\t${value}\t${goal}`);
const sleep = ms => new Promise(r => setTimeout(r, ms));
const rounds = Number(process.env.NIB_BENCH_TOUCH_ROUNDS || 12);

// Wall-clock milliseconds with a fraction, comparable between this process and the page's.
const nowHere = () => performance.timeOrigin + performance.now();

const browser = await start();
try {
  const page = await browser.open('nibblot.html', { viewport: phone });
  const times = { tap: [], key: [] };
  for (let round = 0; round < 2 * rounds; ++round) {
    const how = round % 2 ? 'key' : 'tap';
    await page.reload();
    await waitIn(page, 'the start-up screen', () => window.nibblot.ready && window.nibblot.blockedAt.length === 1);
    // The first touch shows the controls and resizes the picture: done before, for both kinds.
    await page.touchscreen.tap(5, 5);
    await waitIn(page, 'the touch layout', () => {
      const c = document.getElementById('screen');
      return document.body.classList.contains('touch') &&
             c.width === Math.round(c.getBoundingClientRect().width * devicePixelRatio);
    });
    await page.keyboard.press('Enter');
    await waitIn(page, 'the level-number screen', () => window.nibblot.blockedAt.length === 2);
    await sleep(300 + Math.random() * 50);
    // The first frame drawn after now, and the animation frame after it, in the page's clock.
    const quiet = await page.evaluate(() => {
      const page = window.Module.nibPage, blit = page.blit;
      window.benchBlits = 0;
      window.benchSeen = new Promise(resolve => {
        page.blit = function (...args) {
          blit.apply(this, args);
          if (window.benchArmed && !window.benchDrawn) {
            window.benchDrawn = performance.timeOrigin + performance.now();
            requestAnimationFrame(() => resolve([window.benchDrawn, performance.timeOrigin + performance.now()]));
          } else {
            ++window.benchBlits;
          }
        };
      });
      return new Promise(r => setTimeout(() => { window.benchArmed = true; r(window.benchBlits); }, 200));
    });
    if (quiet) throw new Error(`the level-number screen drew ${quiet} frames while it waited`);
    const centre = await page.$eval('#screen', e => {
      const r = e.getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    });
    const sent = nowHere();
    if (how === 'tap') await page.touchscreen.tap(centre.x, centre.y);
    else await page.keyboard.press('Space');
    const [drawn, shown] = await page.evaluate(() => window.benchSeen);
    times[how].push([drawn - sent, shown - sent]);
  }
  const summary = list => {
    const sorted = list.slice().sort((a, b) => a - b);
    const mean = list.reduce((a, b) => a + b, 0) / list.length;
    return `${mean.toFixed(1)} ms mean, ${sorted[0].toFixed(1)}-${sorted.at(-1).toFixed(1)}`;
  };
  for (const how of ['tap', 'key']) {
    const what = how === 'tap' ? 'a tap on the picture' : 'Space';
    figure(`web phone, ${what} -> first frame drawn (level-number screen)`, summary(times[how].map(t => t[0])),
           how === 'tap' ? '<= 20 ms' : '-');
    figure(`web phone, ${what} -> the animation frame after it`, summary(times[how].map(t => t[1])),
           how === 'tap' ? '<= 20 ms' : '-');
  }
  await page.close();
} finally {
  await browser.stop();
}
