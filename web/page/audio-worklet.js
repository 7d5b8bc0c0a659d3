// SPDX-License-Identifier: GPL-2.0-or-later
// The sound's output on the audio thread: plays the chunks the page renders from the mixer, asks
// for more while less than `aheadSeconds` is queued, and reports how loud it played and how long
// it went without. It asks in chunks of a few render quanta, since each message wakes the page's
// thread.
'use strict';

const chunkFrames = 1024;
// What is queued is heard that much after the game made it. The page's thread answers within a
// retrace in play, and even with every core it runs on loaded no sound went missing at 25 ms.
const aheadSeconds = 0.05;

class NibblotOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.offset = 0;   // into the first chunk
    this.queued = 0;   // frames queued or asked for
    this.squares = 0;
    this.frames = 0;
    this.sinceReport = 0;
    this.gaps = 0;     // frames played as silence for want of a chunk, since the first one
    this.started = false;  // the level is counted from the first rendered chunk on
    this.port.onmessage = e => {
      this.queue.push(e.data);
      this.started = true;
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0;
    while (i < out.length && this.queue.length) {
      const chunk = this.queue[0];
      const n = Math.min(out.length - i, chunk.length - this.offset);
      for (let k = 0; k < n; ++k) {
        const v = chunk[this.offset + k];
        out[i + k] = v;
        this.squares += v * v;
      }
      i += n;
      this.offset += n;
      if (this.offset === chunk.length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    out.fill(0, i);
    if (this.started) this.gaps += out.length - i;
    this.queued -= i;
    if (this.started) this.frames += out.length;
    const target = sampleRate * aheadSeconds;
    if (this.queued < target) {
      const need = Math.max(Math.ceil(target - this.queued), chunkFrames);
      this.queued += need;
      this.port.postMessage({ need });
    }
    if (this.started) this.sinceReport += out.length;
    if (this.sinceReport >= sampleRate / 4) {
      this.port.postMessage({ squares: this.squares, frames: this.frames, gaps: this.gaps });
      this.squares = this.frames = this.sinceReport = 0;
    }
    return true;
  }
}

registerProcessor('nibblot-output', NibblotOutput);
