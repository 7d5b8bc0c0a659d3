// SPDX-License-Identifier: GPL-2.0-or-later
// Touch controls of both pages. Every touch becomes the key events the keyboard sends, dispatched
// where the keyboard's arrive, so that the program's own key table reads them. The controls show
// from the first touch on; a desktop that never touches sees none of it.
'use strict';

(function () {
  const body = document.body;
  const panel = document.getElementById('touch');
  if (!panel) return;
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const startSound = () => { if (window.nibblot && nibblot.startSound) nibblot.startSound(); };
  const sendKey = (code, down, shiftKey = false) =>
    window.dispatchEvent(new KeyboardEvent(down ? 'keydown' : 'keyup', { code, shiftKey, bubbles: true }));
  // The game reads the last key event on its 1 ms ticks, so a press and its release in one go
  // would never be seen; kept short, since a P that ends the pause and is still down when play
  // goes on pauses again.
  const ShortestPress = 40, SwipeDistance = 24;
  const pressFor = (code, ms) => { sendKey(code, true); setTimeout(() => sendKey(code, false), ms); };
  const fingerOf = (e, id) => [...e.changedTouches].find(t => t.identifier === id);
  const onTouch = (element, type, handler) => element.addEventListener(type, handler, { passive: false });
  window.addEventListener('touchstart', () => {
    panel.hidden = false;
    body.classList.add('touch');
  }, { capture: true, once: true, passive: true });

  // ---- Play (the game, and the editor's preview and test play): a swipe on the picture holds the
  // arrow of its direction until the next swipe or a tap; a tap is Space; the buttons are P and
  // Esc. Gives the picture's handlers, which the page calls.
  function playControls(giveUpQuestion) {
    let arrow = null;  // the arrow a swipe holds
    const letArrowGo = () => { if (arrow) sendKey(arrow, false); arrow = null; };
    let swipe = null;  // { id, x, y, steered, pressed } of the finger on the picture
    const start = e => {
      if (swipe) return;  // a second finger changes nothing
      const t = e.changedTouches[0];
      swipe = { id: t.identifier, x: t.clientX, y: t.clientY, steered: false, pressed: 0 };
      // Where the program waits for any key, the finger is that key as it lands, as a key is
      // when it goes down: not a frame later, when it lifts.
      if (window.nibblot && nibblot.waitingForKey) {
        swipe.steered = true;
        swipe.pressed = performance.now();
        letArrowGo();
        sendKey('Space', true);
      }
    };
    const steer = code => {
      if (arrow === code) return;
      letArrowGo();
      arrow = code;
      sendKey(code, true);
    };
    // Steering as soon as the finger has gone far enough, rather than when it lifts.
    const move = e => {
      const t = swipe && !swipe.steered && fingerOf(e, swipe.id);
      if (!t) return;
      const dx = t.clientX - swipe.x, dy = t.clientY - swipe.y;
      if (Math.max(Math.abs(dx), Math.abs(dy)) < SwipeDistance) return;
      swipe.steered = true;
      steer(Math.abs(dx) >= Math.abs(dy) ? (dx < 0 ? 'ArrowLeft' : 'ArrowRight')
                                         : (dy < 0 ? 'ArrowUp' : 'ArrowDown'));
    };
    const lift = e => {
      const t = swipe && fingerOf(e, swipe.id);
      if (!t) return;
      const tapped = !swipe.steered && e.type === 'touchend';
      if (swipe.pressed) {
        setTimeout(() => sendKey('Space', false), Math.max(0, swipe.pressed + ShortestPress - performance.now()));
      }
      swipe = null;
      if (!tapped) return;
      letArrowGo();
      pressFor('Space', ShortestPress);
    };

    // P is held while the finger is on it, at least a tick's worth.
    const pause = document.getElementById('touch-pause');
    let pauseDownAt = 0;
    onTouch(pause, 'touchstart', e => {
      e.preventDefault();
      startSound();
      pauseDownAt = performance.now();
      sendKey('KeyP', true);
    });
    const pauseUp = e => {
      e.preventDefault();
      if (!pauseDownAt) return;
      const left = Math.max(0, pauseDownAt + ShortestPress - performance.now());
      pauseDownAt = 0;
      setTimeout(() => sendKey('KeyP', false), left);
    };
    onTouch(pause, 'touchend', pauseUp);
    onTouch(pause, 'touchcancel', pauseUp);
    // The game ends a level when Esc is held, so a yes holds it for half a second.
    const giveUp = document.getElementById('touch-esc');
    onTouch(giveUp, 'touchstart', e => { e.preventDefault(); startSound(); });
    onTouch(giveUp, 'touchend', e => {
      e.preventDefault();
      if (!window.confirm(giveUpQuestion)) return;
      letArrowGo();
      pressFor('Escape', 500);
    });
    return { start, move, lift, steer };
  }

  // The picture's gestures go to `controls()`, asked anew at each first finger.
  function onPicture(controls) {
    let now = null;
    onTouch(stage, 'touchstart', e => {
      e.preventDefault();
      startSound();
      if (!now) now = controls();
      now.start(e);
    });
    onTouch(stage, 'touchmove', e => { e.preventDefault(); if (now) now.move(e); });
    const lift = e => {
      e.preventDefault();
      if (!now) return;
      now.lift(e);
      if (!e.touches.length) now = null;
    };
    onTouch(stage, 'touchend', lift);
    onTouch(stage, 'touchcancel', lift);
  }

  if (body.dataset.program !== 'leveledit') {
    const play = playControls('Give up this game?');
    onPicture(() => play);
    padControls(play);
    return;
  }

  // The four-way pad, for players who would rather press than swipe: a press steers as a swipe
  // does; shown or not as the player last chose, in this browser.
  function padControls(play) {
    const pad = document.getElementById('touch-pad'), toggle = document.getElementById('touch-pad-switch');
    const PadKey = 'nibblot-touch-pad';
    const show = on => {
      pad.hidden = !on;
      toggle.setAttribute('aria-pressed', String(on));
      body.classList.toggle('pad', on);
    };
    let on = false;
    try { on = localStorage.getItem(PadKey) === 'on'; } catch (e) { on = false; }
    show(on);
    onTouch(toggle, 'touchend', e => {
      e.preventDefault();
      on = !on;
      show(on);
      try { localStorage.setItem(PadKey, on ? 'on' : 'off'); } catch (e) { /* kept for this visit */ }
    });
    for (const button of pad.querySelectorAll('button[data-key]')) {
      onTouch(button, 'touchstart', e => {
        e.preventDefault();
        startSound();
        play.steer(button.dataset.key);
      });
    }
  }

  // ---- The editor's page: a tap on a maze cell brings the cursor there, a tap on the cursor's
  // cell places the tile, a finger dragged in draw mode paints the cells it passes; the palette
  // and the command bar are keys; a text field opens the phone's own keyboard.
  const Columns = 32, Rows = 20;
  const Away = 3, TextField = 2;
  function editorState() {
    if (!window.nibblot || !nibblot.ready || !Module._nibEditorCursor) return null;
    const p = Module._malloc(24);
    Module._nibEditorCursor(p);
    const [x, y, draw, tile, activity, waiting] = Module.HEAP32.subarray(p >> 2, (p >> 2) + 6);
    Module._free(p);
    return activity ? { x, y, draw: draw !== 0, tile, activity, waiting } : null;
  }
  // Until the editor has read every key sent (the BIOS keeps only 15), or gives up after a while.
  const settled = () => new Promise(resolve => {
    const until = performance.now() + 3000;
    const look = () => {
      const s = editorState();
      if (!s || !s.waiting || performance.now() > until) resolve(s); else setTimeout(look, 8);
    };
    look();
  });
  const press = ([code, shift]) => {
    if (shift) sendKey('ShiftLeft', true, true);
    sendKey(code, true, !!shift);
    sendKey(code, false, !!shift);
    if (shift) sendKey('ShiftLeft', false);
  };
  // Keys planned from the editor's state once the keys before them are read: a plan gets the
  // state and gives [code, shift] presses, sent at most `Run` at a time so that they always fit
  // the BIOS buffer beside the ones the program has taken but not read yet.
  const Run = 7;
  let work = Promise.resolve();
  const act = plan => {
    work = work.then(async () => {
      const s = await settled();
      if (!s) return;
      const presses = plan(s) || [];
      for (let i = 0; i < presses.length; i += Run) {
        if (i) await settled();
        presses.slice(i, i + Run).forEach(press);
      }
    }).catch(e => console.warn(e));
  };
  const keys = (...codes) => act(() => codes.map(code => [code]));

  // The shortest way along one axis, the wrap included where the cursor wraps.
  const shortest = (d, n) => { d = ((d % n) + n) % n; return d <= n / 2 ? d : d - n; };
  function movesTo(s, cell, wrap) {
    const c = cell % Columns, r = Math.floor(cell / Columns);
    const dx = wrap ? shortest(c + 1 - s.x, Columns) : c + 1 - s.x;
    const dy = wrap ? shortest(r + 1 - s.y, Rows) : r + 1 - s.y;
    const run = (n, code) => Array.from({ length: Math.abs(n) }, () => [code]);
    return run(dx, dx < 0 ? 'ArrowLeft' : 'ArrowRight').concat(run(dy, dy < 0 ? 'ArrowUp' : 'ArrowDown'));
  }
  const cursorCell = s => (s.y - 1) * Columns + s.x - 1;
  // To the cell without painting the way there: draw mode is off for the moves.
  const quietlyTo = (s, cell) => {
    const moves = movesTo(s, cell, true);
    return s.draw && moves.length ? [['Insert'], ...moves, ['Insert']] : moves;
  };
  // The maze cell under a finger, by the program's own placing of its picture in the canvas.
  function cellUnder(t) {
    const r = canvas.getBoundingClientRect();
    if (!Module._nibEditorCellAt || !r.width || !r.height) return -1;
    const x = Math.floor((t.clientX - r.left) * canvas.width / r.width);
    const y = Math.floor((t.clientY - r.top) * canvas.height / r.height);
    return Module._nibEditorCellAt(x, y, canvas.width, canvas.height);
  }

  function mazeControls() {
    let finger = null;  // { id, first, last, dragged } cells of the finger on the picture
    const start = e => {
      if (finger) return;
      const t = e.changedTouches[0];
      const cell = cellUnder(t);
      finger = { id: t.identifier, first: cell, last: cell, dragged: false };
    };
    const move = e => {
      const t = finger && fingerOf(e, finger.id);
      if (!t) return;
      const cell = cellUnder(t);
      if (cell < 0 || cell === finger.last) return;
      if (!finger.dragged && finger.first >= 0) {
        // The drag paints from the cell it began on, as a key press there would.
        const first = finger.first;
        act(s => quietlyTo(s, first).concat(s.draw ? [['Space']] : []));
      }
      finger.dragged = true;
      finger.last = cell;
      act(s => movesTo(s, cell, false));
    };
    const lift = e => {
      const t = finger && fingerOf(e, finger.id);
      if (!t) return;
      const { first, dragged } = finger;
      finger = null;
      if (dragged || first < 0 || e.type !== 'touchend') return;
      act(s => (cursorCell(s) === first ? [['Space']] : quietlyTo(s, first)));
    };
    return { start, move, lift };
  }

  const play = playControls('Back to the editor?');
  const maze = mazeControls();
  // While a field is open the picture takes nothing: a tap's Space would be typed into it.
  const nothing = { start() {}, move() {}, lift() {} };
  onPicture(() => {
    const s = editorState();
    return !s ? nothing : s.activity === Away ? play : s.activity === TextField ? nothing : maze;
  });

  // A text field reads the phone's keyboard through an input of its own: its characters become
  // the keys that type them, by the program's key table, and its Backspace, Enter and Esc those
  // keys. The input keeps one character, so that a Backspace always has something to delete.
  const text = document.getElementById('touch-text');
  const Kept = ' ';
  text.value = Kept;
  function keyOf(ch) {
    const shift = Module._malloc(4);
    let at = Module._nibKeyOfCharacter(ch.codePointAt(0), shift), code = '';
    while (Module.HEAPU8[at]) code += String.fromCharCode(Module.HEAPU8[at++]);
    const withShift = Module.HEAP32[shift >> 2] !== 0;
    Module._free(shift);
    return code ? [code, withShift] : null;
  }
  const typed = chars => {
    const presses = [...chars].map(keyOf).filter(k => k);
    if (presses.length) act(() => presses);
  };
  const Named = { Backspace: 'Backspace', Enter: 'Enter', Escape: 'Escape', Esc: 'Escape' };
  // Before the program's own listener, which would take the input's keys as the keyboard's.
  for (const type of ['keydown', 'keyup']) {
    window.addEventListener(type, e => {
      if (e.target !== text) return;
      e.stopImmediatePropagation();
      if (type === 'keydown' && Named[e.key]) {
        e.preventDefault();
        keys(Named[e.key]);
      }
    }, { capture: true });
  }
  const takeText = inputType => {
    const v = text.value;
    if (inputType === 'deleteContentBackward' || v.length < Kept.length) keys('Backspace');
    else if (inputType === 'insertLineBreak') keys('Enter');
    else typed(v.startsWith(Kept) ? v.slice(Kept.length) : v);
    text.value = Kept;
  };
  text.addEventListener('input', e => { if (!e.isComposing) takeText(e.inputType); });
  text.addEventListener('compositionend', () => takeText('insertText'));

  // The palette and the command bar: each button its key.
  const opensText = new Set(['F4', 'F5', 'F6', 'F7']);
  for (const button of panel.querySelectorAll('button[data-key]')) {
    onTouch(button, 'touchstart', e => { e.preventDefault(); startSound(); });
    onTouch(button, 'touchend', e => {
      e.preventDefault();
      const code = button.dataset.key;
      act(() => [[code, button.hasAttribute('data-shift')]]);
      // Focused within the touch, or the phone shows no keyboard.
      if (opensText.has(code)) text.focus();
    });
  }
  const guide = document.getElementById('touch-guide');
  const helpButton = document.getElementById('touch-help-button');
  onTouch(helpButton, 'touchend', e => { e.preventDefault(); guide.hidden = !guide.hidden; });
  onTouch(guide, 'touchend', e => { e.preventDefault(); guide.hidden = true; });

  // What the controls show follows the editor: the play buttons during a preview or test play,
  // the current tile marked, the phone's keyboard while a text field is open.
  const tiles = [...panel.querySelectorAll('button[data-tile]')];
  let shownActivity = 0, shownTile = -1;
  setInterval(() => {
    if (panel.hidden) return;
    const s = editorState();
    const activity = s ? s.activity : 0;
    if (activity !== shownActivity) {
      body.classList.toggle('away', activity === Away);
      if (activity === TextField) text.focus();
      else if (shownActivity === TextField) text.blur();
      shownActivity = activity;
    }
    const tile = s ? s.tile : -1;
    if (tile !== shownTile) {
      tiles.forEach(b => b.classList.toggle('current', Number(b.dataset.tile) === tile));
      shownTile = tile;
    }
  }, 100);
})();
