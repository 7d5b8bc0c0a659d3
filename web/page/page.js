// SPDX-License-Identifier: GPL-2.0-or-later
// The page around either program: the canvas, full screen, sound, the files kept in the
// browser's storage, download and upload. The program itself is <program>.js + .wasm.
'use strict';

(function () {
  const body = document.body;
  const program = body.dataset.program;
  const canvas = document.getElementById('screen');
  const status = document.getElementById('status');
  const say = text => { status.textContent = text; status.title = text; };
  const keysNote = document.getElementById('keys');
  if (keysNote) keysNote.title = keysNote.textContent;

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    say('This browser cannot run WebAssembly, which the game needs. ' +
        'A current Firefox, Chrome, Edge or Safari can.');
    return;
  }

  // Opened from disk, the browser keeps the program's own files from the page, and it would
  // wait at "Loading" for ever.
  if (location.protocol === 'file:') {
    say('Opened from disk, the page cannot load the game: serve its folder over HTTP ' +
        '(make web, or python3 -m http.server in the folder) and open it from there.');
    return;
  }

  // ---- Offline: the service worker keeps the page's files, so that the next start needs no
  // network (sw.js says how a new version takes over). Without one the page works as before.
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).catch(() => {});
  }

  // ---- Recorded runs: a run to replay, or a recording to make, is handed over to the page that
  // starts anew (sessionStorage: this tab's alone, and it outlives the reload), taken once. The
  // run's bytes go into the program's file system outside /data, so that they are never kept.
  const RunKey = 'nibblot-run', RunFolder = '/runs/';
  const MaxRunBytes = 16 << 20;
  const runOf = program === 'leveledit' ? 'leveledit' : 'nibblotgame';
  // A name the file system takes as one file: the browser gives none with a slash.
  const runFileName = name => (/^[^/\0]+$/.test(name) && name !== '.' && name !== '..' ? name : 'run.nibrun');
  let runStart = null;  // { replay: name, bytes, fast } or { record: name }
  try {
    const handed = JSON.parse(sessionStorage.getItem(RunKey) || 'null');
    sessionStorage.removeItem(RunKey);
    if (handed && typeof handed.replay === 'string' && typeof handed.bytes === 'string') {
      runStart = { replay: runFileName(handed.replay), bytes: handed.bytes, fast: handed.fast === true };
    } else if (handed && typeof handed.record === 'string') {
      runStart = { record: runFileName(handed.record) };
    }
  } catch (e) {
    runStart = null;
  }
  const recording = runStart && runStart.record;

  // The canvas fills what the bar leaves of the window, at the screen's own pixel size.
  const context = canvas.getContext('2d', { alpha: false });
  function fitCanvas() {
    const dpr = window.devicePixelRatio || 1;
    const rect = canvas.getBoundingClientRect();
    const w = Math.max(1, Math.round(rect.width * dpr));
    const h = Math.max(1, Math.round(rect.height * dpr));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      context.fillStyle = '#000';
      context.fillRect(0, 0, w, h);
      if (window.Module && Module.nibWake) Module.nibWake();
    }
  }
  new ResizeObserver(fitCanvas).observe(canvas);
  window.addEventListener('resize', fitCanvas);
  fitCanvas();

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      document.getElementById('stage').requestFullscreen().catch(() => {});
    }
    canvas.focus();
  }
  document.getElementById('fullscreen').addEventListener('click', toggleFullScreen);

  // ---- Sound: browsers let a page make sound only after the player's first key or click.
  // The level played so far, and in quarter seconds, for the tests and measurements: the reports
  // of the last minute only, since a page may play for hours; the totals count them all.
  const sound = { context: null, squares: 0, frames: 0, reports: [], started: false };
  const ReportsKept = 60 * 4;
  function noteReport(report) {
    sound.squares += report.squares;
    sound.frames += report.frames;
    sound.reports.push(report);
    if (sound.reports.length > ReportsKept) sound.reports.splice(0, sound.reports.length - ReportsKept);
  }
  function renderAudio(count) {
    const out = new Float32Array(count);
    const ptr = Module._nibAudioRender ? Module._nibAudioRender(count) : 0;
    if (ptr) {
      const samples = new Int16Array(Module.HEAP16.buffer, ptr, count);
      for (let i = 0; i < count; ++i) out[i] = samples[i] / 32768;
    }
    return out;
  }
  async function startSound() {
    if (sound.context) return;
    const AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType) return;
    const ctx = new AudioContextType({ sampleRate: 48000, latencyHint: 'interactive' });
    sound.context = ctx;
    if (ctx.audioWorklet) {
      await ctx.audioWorklet.addModule('audio-worklet.js');
      const node = new AudioWorkletNode(ctx, 'nibblot-output', { outputChannelCount: [1] });
      node.port.onmessage = e => {
        if (e.data.need) {
          const chunk = renderAudio(e.data.need);
          node.port.postMessage(chunk, [chunk.buffer]);
        } else if (e.data.squares !== undefined) {
          noteReport(e.data);
        }
      };
      node.connect(ctx.destination);
      sound.kind = 'worklet';
    } else {
      // Older browsers: the deprecated script processor, pulled on the page's own thread.
      const node = ctx.createScriptProcessor(2048, 0, 1);
      // Reported in quarter seconds, as the worklet reports.
      let squares = 0, frames = 0;
      node.onaudioprocess = e => {
        const out = e.outputBuffer.getChannelData(0);
        const chunk = renderAudio(out.length);
        out.set(chunk);
        for (let i = 0; i < out.length; ++i) squares += out[i] * out[i];
        frames += out.length;
        if (frames >= ctx.sampleRate / 4) {
          noteReport({ squares, frames });
          squares = frames = 0;
        }
      };
      node.connect(ctx.destination);
      sound.kind = 'script-processor';
    }
    await ctx.resume();
    sound.started = true;
    document.getElementById('sound').textContent = 'Sound on';
  }
  const startOnGesture = () => { startSound().catch(e => console.warn('No sound:', e)); };
  window.addEventListener('keydown', startOnGesture, { capture: true });
  window.addEventListener('keydown', () => { if (window.nibblot) nibblot.waitingForKey = false; },
                          { capture: true });
  window.addEventListener('pointerdown', startOnGesture, { capture: true });

  // ---- Files: the data set comes with the page into /data; what the programs write there is
  // also kept in the browser's storage, one IndexedDB record a file, and laid back over the data
  // set at the next start. Each tab keeps only the files its program wrote or removed, so that
  // two tabs never undo each other's saves, and tells the others, which take the new bytes
  // for their programs' next reads, as two programs sharing a folder would.
  const FilesBase = 'nibblot-files', Files = 'files', Meta = 'meta';
  // Where the page kept them before: Emscripten's IDBFS mounted at /store, a database of its own.
  const OldBase = '/store', OldFiles = 'FILE_DATA', OldPrefix = '/store/';
  const done = request => new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  const committed = tx => new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = tx.onabort = () => reject(tx.error || new Error('the transaction was aborted'));
  });
  function openFiles() {
    const request = indexedDB.open(FilesBase, 1);
    request.onupgradeneeded = () => {
      request.result.createObjectStore(Files);
      request.result.createObjectStore(Meta);
    };
    return done(request);
  }
  // The older layout's files, name -> bytes; none where that database never was (it is not
  // created by looking).
  async function oldFiles() {
    if (indexedDB.databases && !(await indexedDB.databases()).some(d => d.name === OldBase)) return [];
    let base;
    try {
      const request = indexedDB.open(OldBase);
      request.onupgradeneeded = () => request.transaction.abort();
      base = await done(request);
    } catch (e) {
      return [];
    }
    try {
      if (!base.objectStoreNames.contains(OldFiles)) return [];
      const store = base.transaction(OldFiles, 'readonly').objectStore(OldFiles);
      const [keys, values] = await Promise.all([done(store.getAllKeys()), done(store.getAll())]);
      const found = [];
      keys.forEach((key, i) => {
        const name = String(key).slice(OldPrefix.length);
        if (String(key).startsWith(OldPrefix) && name && !name.includes('/') && values[i].contents) {
          found.push([name, new Uint8Array(values[i].contents)]);
        }
      });
      return found;
    } finally {
      base.close();
    }
  }
  // Once: the older layout's files join the records, none over a record that is there already.
  async function migrate(base) {
    const tx0 = base.transaction(Meta, 'readonly');
    if (await done(tx0.objectStore(Meta).get('migrated'))) return;
    const old = await oldFiles();
    const tx = base.transaction([Files, Meta], 'readwrite');
    const files = tx.objectStore(Files);
    for (const [name, bytes] of old) {
      const request = files.getKey(name);
      request.onsuccess = () => { if (request.result === undefined) files.put({ bytes, time: Date.now() }, name); };
    }
    tx.objectStore(Meta).put(true, 'migrated');
    await committed(tx);
  }
  async function readAll(base) {
    const store = base.transaction(Files, 'readonly').objectStore(Files);
    const [keys, values] = await Promise.all([done(store.getAllKeys()), done(store.getAll())]);
    return keys.map((key, i) => [String(key), values[i].bytes]);
  }

  let filesBase = null;  // the open database; null where the browser gives none
  let storing = 0;       // writes of this tab not yet committed
  const writing = new Map();  // name -> this tab's writes of it not yet committed
  const kept = new Set();  // the names this tab knows to be kept
  const channel = window.BroadcastChannel ? new BroadcastChannel('nibblot-files') : null;
  // One writer of a name at a time, across the tabs, so that a record and its notice go out in
  // the same order everywhere.
  const oneAtATime = (name, work) =>
    (navigator.locks ? navigator.locks.request('nibblot-file:' + name, work) : work());
  // The file's bytes kept, or the file's record removed (bytes null).
  async function keep(name, bytes) {
    if (!filesBase) return;
    ++storing;
    writing.set(name, (writing.get(name) || 0) + 1);
    const written = () => {
      const left = writing.get(name) - 1;
      if (left) writing.set(name, left); else writing.delete(name);
    };
    try {
      await oneAtATime(name, async () => {
        try {
          const tx = filesBase.transaction(Files, 'readwrite');
          if (bytes) tx.objectStore(Files).put({ bytes, time: Date.now() }, name);
          else tx.objectStore(Files).delete(name);
          await committed(tx);
        } finally {
          written();
        }
        if (bytes) kept.add(name); else kept.delete(name);
        if (channel) channel.postMessage({ name });
      });
    } catch (e) {
      say('Could not keep ' + name + ' in the browser\u2019s storage: ' + e);
    } finally {
      --storing;
    }
  }

  const dataFiles = () => FS.readdir('/data').filter(name => {
    if (name === '.' || name === '..') return false;
    return FS.isFile(FS.stat('/data/' + name).mode);
  });
  const modified = name => FS.stat('/data/' + name).mtime.getTime();
  const seen = new Map();  // the files of /data and their modification times, as last looked at
  // What the program wrote or removed since the last look goes to the storage. The file system
  // of a release build tells no one of its writes, so its calls that end one are watched below.
  function keepChanges() {
    const now = new Set(dataFiles());
    for (const name of now) {
      const time = modified(name);
      if (seen.get(name) === time) continue;
      seen.set(name, time);
      keep(name, FS.readFile('/data/' + name));
    }
    for (const name of [...seen.keys()]) {
      if (now.has(name)) continue;
      seen.delete(name);
      keep(name, null);
    }
  }
  // Files that are not the program's own doing (the data set, the kept files, an upload, another
  // tab's save) count as looked at.
  const noteAsSeen = name => seen.set(name, modified(name));

  // Another tab kept or removed `name`: this tab's copy becomes the stored one, unless this tab's
  // program changed the file meanwhile (its change is kept after, and wins). Read in turn with
  // the writes of that name, so that the copy is the last one stored.
  let othersSaves = new Set();  // heard of before the program's files were laid out; null after
  async function takeOthersSave(name) {
    if (!filesBase) return;
    if (othersSaves) { othersSaves.add(name); return; }
    try {
      await oneAtATime(name, async () => {
        if (writing.has(name)) return;
        const record = await done(filesBase.transaction(Files, 'readonly').objectStore(Files).get(name));
        const exists = dataFiles().includes(name);
        if ((exists ? modified(name) : undefined) !== seen.get(name) || writing.has(name)) return;
        if (record) {
          FS.writeFile('/data/' + name, record.bytes);
          noteAsSeen(name);
          kept.add(name);
        } else if (exists) {
          seen.delete(name);
          FS.unlink('/data/' + name);
          kept.delete(name);
        }
      });
    } catch (e) {
      say('Could not read ' + name + ' from the browser\u2019s storage: ' + e);
    }
  }
  if (channel) channel.onmessage = e => { if (e.data && typeof e.data.name === 'string') takeOthersSave(e.data.name); };

  let storedAtStart = [];  // the kept files, read before the program starts
  const programArguments = !runStart ? [] : runStart.replay
    ? ['--replay', RunFolder + runStart.replay, ...(runStart.fast ? ['--replay-fast'] : [])]
    : ['--record', RunFolder + runStart.record];
  window.Module = {
    canvas,
    // Started by the page once its files are laid out, so that a link in the address can be
    // answered first.
    noInitialRun: true,
    print: text => console.log(text),
    printErr: text => console.warn(text),
    preRun: [() => {
      addRunDependency('store');
      (async () => {
        try {
          filesBase = await openFiles();
          await migrate(filesBase);
          storedAtStart = await readAll(filesBase);
        } catch (e) {
          filesBase = null;
          say('The browser\u2019s storage could not be read: ' + e);
        }
        removeRunDependency('store');
      })();
    }],
    onRuntimeInitialized: () => {
      // The kept files over the data set, then what the program changes kept as well.
      for (const [name, bytes] of storedAtStart) {
        FS.writeFile('/data/' + name, bytes);
        kept.add(name);
      }
      storedAtStart = [];
      for (const name of dataFiles()) noteAsSeen(name);
      const heard = othersSaves;
      othersSaves = null;
      for (const name of heard) takeOthersSave(name);
      // A file closed, removed or renamed is looked at once the program's call is over, rather
      // than on a timer that would wake an idle page.
      let lookSoon = 0;
      for (const call of ['close', 'unlink', 'rename']) {
        const original = FS[call];
        FS[call] = function (...args) {
          const result = original.apply(this, args);
          if (!lookSoon) lookSoon = setTimeout(() => { lookSoon = 0; keepChanges(); }, 0);
          return result;
        };
      }
      window.addEventListener('pagehide', keepChanges);
      FS.mkdir(RunFolder);
      const startProgram = () => {
        if (runStart && runStart.replay) {
          FS.writeFile(RunFolder + runStart.replay, fromBase64(runStart.bytes));
          say('Replaying the recorded run ' + runStart.replay + '.');
        } else if (recording) {
          say('Recording the run: \u201cStop and download\u201d ends it.');
          document.getElementById('record').hidden = true;
          document.getElementById('stop').hidden = false;
        } else {
          say(program === 'leveledit' ? 'The editor is running.' : 'The game is running.');
        }
        nibblot.ready = true;
        canvas.focus();
        Module.callMain(programArguments);
      };
      // A level link in the address is answered before the program starts (share.js); a run
      // handed over plays on the files as they are.
      if (window.nibShare && !runStart) {
        nibShare.atStart({ program, say, noteAsSeen, fromProgram, withCString, canvas, startProgram });
      } else {
        startProgram();
      }
    },
    nibPage: {
      canvasWidth: () => canvas.width,
      canvasHeight: () => canvas.height,
      blit(ptr, w, h, y0, y1) {
        if (w !== canvas.width || h !== canvas.height || y1 <= y0) return;
        const bytes = new Uint8ClampedArray(Module.HEAPU8.buffer, ptr + y0 * w * 4, (y1 - y0) * w * 4);
        context.putImageData(new ImageData(bytes, w, y1 - y0), 0, y0);
        if (!nibblot.firstFrameAt) nibblot.firstFrameAt = performance.now();
      },
      toggleFullScreen,
      // The program waits for a key with nothing else to do: when, for the tests' timings, and
      // until the next key, for the touch controls (a touch there is that key at once).
      blocked() {
        nibblot.blockedAt.push(performance.now());
        nibblot.waitingForKey = true;
      },
      // The last screen waits for a key, and nothing on it says so.
      held(on) {
        nibblot.held = !!on;
        if (on) say((program === 'leveledit' ? 'The editor' : 'The game') + ' has stopped: press a key to close.');
      },
      // A note on the run handed over: cut off, or not to be replayed or recorded after all (the
      // program then runs on without it).
      runNote: say,
      ended(code, error, text, run) {
        nibblot.ended = { code, error, text, run };
        const said = [];
        if (recording) {
          document.getElementById('stop').hidden = true;
          document.getElementById('record').hidden = false;
          said.push(downloadRun());
        }
        if (run) said.push(run);
        said.push(error ? error : (program === 'leveledit' ? 'The editor has ended.' : 'The game has ended.') +
                  ' Reload the page to start again.');
        say(said.join(' '));
      },
    },
  };

  // ---- Gamepads, as in the window: each button types the key the program's own table gives it
  // (the left stick is the D-pad), with the keyboard's typematic repeat (500 ms, then 10.9 a
  // second).
  let buttonKeys = null;  // the standard layout's button number -> the usage it types
  let Up, Down, Left, Right;
  function learnButtons() {
    buttonKeys = {};
    for (let button = 0; button < 17; ++button) {
      const usage = Module._nibPadButtonKey(button);
      if (usage) buttonKeys[button] = usage;
    }
    [Up, Down, Left, Right] = [12, 13, 14, 15].map(b => buttonKeys[b]);
  }
  const StickPress = 16000 / 32767, StickRelease = 12000 / 32767;
  const held = new Map();  // "pad/control" -> the usage it holds
  const pads = {
    stick: new Map(),      // pad -> the usage its stick holds
    repeating: 0, repeatAt: 0,
  };
  const padKey = (usage, down, repeat) => {
    if (Module._nibPadKey) Module._nibPadKey(usage, down ? 1 : 0, repeat ? 1 : 0);
  };
  const heldByAny = usage => [...held.values()].includes(usage);
  function press(source, usage) {
    if (held.get(source) === usage) return;
    if (held.has(source)) release(source);
    held.set(source, usage);
    padKey(usage, true, false);
    pads.repeating = usage;
    pads.repeatAt = performance.now() + 500;
  }
  function release(source) {
    const usage = held.get(source);
    if (usage === undefined) return;
    held.delete(source);
    if (heldByAny(usage)) return;
    padKey(usage, false, false);
    if (pads.repeating === usage) pads.repeating = 0;
  }
  function pollPads() {
    if (!buttonKeys) {
      if (!nibblot.ready) return;  // the program is still loading
      learnButtons();
    }
    const list = navigator.getGamepads ? navigator.getGamepads() : [];
    const seen = new Set();
    for (const pad of list) {
      if (!pad) continue;
      seen.add(pad.index);
      for (const [button, usage] of Object.entries(buttonKeys)) {
        const source = pad.index + '/' + button;
        if (pad.buttons[button] && pad.buttons[button].pressed) press(source, usage);
        else release(source);
      }
      // The stronger axis of the left stick, with a dead band between press and release.
      const x = pad.axes[0] || 0, y = pad.axes[1] || 0;
      const source = pad.index + '/stick';
      const now = held.get(source);
      const strong = Math.max(Math.abs(x), Math.abs(y));
      const want = Math.abs(x) >= Math.abs(y) ? (x < 0 ? Left : Right) : (y < 0 ? Up : Down);
      if (strong >= StickPress) press(source, want);
      else if (now !== undefined && strong < StickRelease) release(source);
    }
    for (const source of [...held.keys()]) {
      if (!seen.has(Number(source.split('/')[0]))) release(source);
    }
    if (pads.repeating && performance.now() >= pads.repeatAt) {
      padKey(pads.repeating, true, true);
      pads.repeatAt += 92;
    }
  }
  let padTimer = 0;
  const watchPads = () => { if (!padTimer) padTimer = setInterval(pollPads, 10); };
  window.addEventListener('gamepadconnected', watchPads);
  if (navigator.getGamepads && [...navigator.getGamepads()].some(p => p)) watchPads();

  // ---- Download the level file, and load one from disk (file picker or drag-and-drop).
  function download(name, bytes) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }
  const levelFile = 'NIBBLOT.VEL';
  document.getElementById('download').addEventListener('click', () => {
    let bytes;
    try { bytes = FS.readFile('/data/' + levelFile); } catch (e) { say('There is no ' + levelFile + ' yet.'); return; }
    download(levelFile, bytes);
    canvas.focus();
  });

  // ---- Recorded runs: record one, replay one opened or dropped.
  function toBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }
  function fromBase64(text) {
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }
  // What the program answers through a C string of its own, and a C string handed to it.
  function fromProgram(ptr) {
    const heap = Module.HEAPU8;
    let end = ptr;
    while (heap[end]) ++end;
    return new TextDecoder().decode(heap.subarray(ptr, end));
  }
  function withCString(text, use) {
    const bytes = new TextEncoder().encode(text);
    const ptr = Module._malloc(bytes.length + 1);
    Module.HEAPU8.set(bytes, ptr);
    Module.HEAPU8[ptr + bytes.length] = 0;
    try { return use(ptr); } finally { Module._free(ptr); }
  }
  // The page starts anew with the run handed over; the program's files are kept before.
  function startAnew(run) {
    try {
      sessionStorage.setItem(RunKey, JSON.stringify(run));
    } catch (e) {
      say('The page cannot take the run over into its new start: ' + e.message);
      return;
    }
    location.reload();
  }
  function downloadRun() {
    let bytes;
    try { bytes = FS.readFile(RunFolder + recording); } catch (e) { return 'The run was not recorded.'; }
    download(recording, bytes);
    return 'The run was recorded and downloaded as ' + recording + '.';
  }
  // A run is checked by the program before the page starts anew: one that cannot be replayed
  // here changes nothing.
  async function playRun(file) {
    if (!nibblot.ready) {
      say('The page is still loading: open the run again once it runs.');
      return;
    }
    const name = runFileName(file.name);
    let bytes;
    try {
      // Past the largest run, the reader needs no more to refuse it.
      bytes = new Uint8Array(await file.slice(0, MaxRunBytes + 1).arrayBuffer());
    } catch (e) {
      say(name + ': cannot be read: ' + e.message);
      return;
    }
    FS.writeFile(RunFolder + name, bytes);
    const problem = withCString(RunFolder + name, path => fromProgram(Module._nibCheckRun(path)));
    FS.unlink(RunFolder + name);
    if (problem) {
      say(problem);
      canvas.focus();
      return;
    }
    startAnew({ replay: name, bytes: toBase64(bytes), fast: new URLSearchParams(location.search).has('fast') });
  }
  const RunMagic = [0x4e, 0x49, 0x42, 0x32, 0x52, 0x55, 0x4e, 0x1a];  // what every run starts with
  async function isRun(file) {
    if (/\.nibrun$/i.test(file.name)) return true;
    const head = new Uint8Array(await file.slice(0, RunMagic.length).arrayBuffer());
    return head.length === RunMagic.length && RunMagic.every((b, i) => head[i] === b);
  }
  const runPicker = document.getElementById('run');
  runPicker.addEventListener('change', () => {
    if (runPicker.files.length) playRun(runPicker.files[0]);
    runPicker.value = '';
  });
  document.getElementById('record').addEventListener('click', () => {
    const two = n => String(n).padStart(2, '0');
    const d = new Date();
    const stamp = `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-` +
                  `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`;
    startAnew({ record: `${runOf}-${stamp}.nibrun` });
  });
  document.getElementById('stop').addEventListener('click', () => {
    if (Module._nibStopRun) Module._nibStopRun();
    canvas.focus();
  });

  // A DOS name: up to eight letters, digits, _ or -, and an extension of up to three.
  function dosName(name) {
    const upper = name.toUpperCase();
    return /^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$/.test(upper) ? upper : null;
  }
  // An uploaded file goes into the editor's folder for this visit only: the storage keeps it
  // once the editor saves it, so that a bad file never replaces a kept one.
  async function upload(file) {
    const name = dosName(file.name);
    if (!name) {
      say('\u201c' + file.name + '\u201d is not a DOS file name (up to 8 letters or digits and an extension of 3).');
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    FS.writeFile('/data/' + name, bytes);
    noteAsSeen(name);
    say('Loaded ' + name + ' into the editor\u2019s folder: type its name with F4, then load it with F3. ' +
        'It is kept once the editor saves it.');
    canvas.focus();
  }
  const picker = document.getElementById('upload');
  if (picker) {
    picker.addEventListener('change', () => {
      if (picker.files.length) upload(picker.files[0]);
      picker.value = '';
    });
  }
  // A file dropped on the game is a recorded run; on the editor, a run or else a level file.
  document.getElementById('stage').addEventListener('dragover', e => e.preventDefault());
  document.getElementById('stage').addEventListener('drop', async e => {
    e.preventDefault();
    const file = e.dataTransfer.files[0];
    if (!file) return;
    if (!picker || (await isRun(file))) playRun(file); else upload(file);
  });

  // What tests and measurements read.
  // The bytes an export of the program points to, their count written through its argument;
  // null where it has none.
  function programBytes(exported) {
    const size = Module._malloc(4);
    const ptr = exported(size);
    const n = Module.HEAP32[size >> 2];
    Module._free(size);
    return ptr ? Array.from(Module.HEAPU8.subarray(ptr, ptr + n)) : null;
  }
  const nibblot = window.nibblot = {
    sound,
    ready: false,
    ended: null,
    blockedAt: [],  // when each new screen began to wait for a key
    firstFrameAt: 0,
    retraces: () => (Module._nibRetraces ? Module._nibRetraces() : 0),
    ticks: () => (Module._nibTicksRun ? Module._nibTicksRun() : 0),
    clockMs: () => (Module._nibClockMicros ? Module._nibClockMicros() / 1000 : 0),
    availableMemory: () => (Module._nibAvailableMemory ? Module._nibAvailableMemory() : 0),
    sourceFrame() {
      const sizes = Module._malloc(8);
      const ptr = Module._nibSourceFrame(sizes, sizes + 4);
      const w = Module.HEAP32[sizes >> 2], h = Module.HEAP32[(sizes >> 2) + 1];
      Module._free(sizes);
      if (!ptr) return null;
      return { w, h, pixels: Array.from(new Uint32Array(Module.HEAPU32.buffer, ptr, w * h)) };
    },
    shownMemory: () => programBytes(Module._nibShownMemory),
    // hashShownDisplay of the last screen presented, as 16 hex digits.
    screenHash: () => (Module._nibScreenHash ? fromProgram(Module._nibScreenHash()) : null),
    held: false,
    recentScanBytes: () => programBytes(Module._nibRecentScanBytes) ?? [],
    startSound: startOnGesture,  // for the touch controls' first touch
    upload,
    // True while the browser's storage is being brought up to date.
    storing: () => storing > 0,
    keepChanges: () => keepChanges(),
    readFile: path => Array.from(FS.readFile(path)),
    listStore: () => [...kept],
    // Keeps `bytes` as the file `name`, as a save of the program would; resolves once kept.
    storeFile: (name, bytes) => keep(name, new Uint8Array(bytes)),
  };

  for (const src of ['data.js', program + '.js']) {
    const script = document.createElement('script');
    script.src = src;
    script.async = false;
    document.body.appendChild(script);
  }
})();
