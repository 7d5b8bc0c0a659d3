// SPDX-License-Identifier: GPL-2.0-or-later
// Touch controls of the pages. Every touch becomes the key events the keyboard sends, dispatched
// where the keyboard's arrive, so that the program's own key table reads them. The controls show
// from the first touch on; a desktop that never touches sees none of it.
'use strict';

(function () {
  const body = document.body;
  const panel = document.getElementById('touch');
  if (!panel) return;
  const stage = document.getElementById('stage');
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
    let swipe = null;  // { id, x, y, steered } of the finger on the picture
    const start = e => {
      if (swipe) return;  // a second finger changes nothing
      const t = e.changedTouches[0];
      swipe = { id: t.identifier, x: t.clientX, y: t.clientY, steered: false };
    };
    // Steering as soon as the finger has gone far enough, rather than when it lifts.
    const move = e => {
      const t = swipe && !swipe.steered && fingerOf(e, swipe.id);
      if (!t) return;
      const dx = t.clientX - swipe.x, dy = t.clientY - swipe.y;
      if (Math.max(Math.abs(dx), Math.abs(dy)) < SwipeDistance) return;
      const code = Math.abs(dx) >= Math.abs(dy) ? (dx < 0 ? 'ArrowLeft' : 'ArrowRight')
                                                : (dy < 0 ? 'ArrowUp' : 'ArrowDown');
      swipe.steered = true;
      if (arrow === code) return;
      letArrowGo();
      arrow = code;
      sendKey(code, true);
    };
    const lift = e => {
      const t = swipe && fingerOf(e, swipe.id);
      if (!t) return;
      const tapped = !swipe.steered && e.type === 'touchend';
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
    return { start, move, lift };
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

  const play = playControls('Give up this game?');
  onPicture(() => play);
})();
