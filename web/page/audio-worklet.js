// SPDX-License-Identifier: GPL-2.0-or-later
// The sound's output on the audio thread: plays the chunks the page renders from the mixer, asks
// for more while less than a tenth of a second is queued, and reports how loud it played. It asks
// in chunks of a few render quanta, since each message wakes the page's thread.
'use strict';

const chunkFrames = 1024;

class NibblotOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.offset = 0;   // into the first chunk
    this.queued = 0;   // frames queued or asked for
    this.squares = 0;
    this.frames = 0;
    this.sinceReport = 0;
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
    this.queued -= i;
    if (this.started) this.frames += out.length;
    const target = sampleRate / 10;
    if (this.queued < target) {
      const need = Math.max(Math.ceil(target - this.queued), chunkFrames);
      this.queued += need;
      this.port.postMessage({ need });
    }
    if (this.started) this.sinceReport += out.length;
    if (this.sinceReport >= sampleRate / 4) {
      this.port.postMessage({ squares: this.squares, frames: this.frames });
      this.squares = this.frames = this.sinceReport = 0;
    }
    return true;
  }
}

registerProcessor('nibblot-output', NibblotOutput);
