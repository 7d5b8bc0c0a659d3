// SPDX-License-Identifier: GPL-2.0-or-later
// Level links (docs/link-format.md): the editor's Share makes a link of the level it shows or of
// all ten; either page opened with one offers to play it or to load it into the editor before
// its program starts. The program's own code reads and writes the links; what the address holds
// is only ever handed to it as text, never shown or run.
'use strict';

window.nibShare = (function () {
  const program = document.body.dataset.program;
  const HandKey = 'nibblot-shared';  // sessionStorage: the link and what to do with it, for the other page
  const LinkFile = '/shared/LINK.VEL';  // outside /data: never kept
  const LevelFile = 'NIBBLOT.VEL', EditorName = 'SHARED.VEL';
  // Far past the longest link: the program refuses anything longer than its bound, and a longer
  // address is not copied whole into its memory.
  const LongestHanded = 65536;
  let page = null;  // what page.js hands over at the start

  // What the link holds, laid out as a level file in LinkFile over the player's own levels:
  // { levels: 1 or 10 } or { problem }.
  function readLink(text) {
    try { FS.mkdir('/shared'); } catch (e) { /* there already */ }
    const out = Module._malloc(4);
    try {
      const levels = page.withCString(text.slice(0, LongestHanded), link =>
        page.withCString('/data/' + LevelFile, base =>
          page.withCString(LinkFile, file => Module._nibReadLink(link, base, file, out))));
      return levels ? { levels } : { problem: page.fromProgram(Module.HEAP32[out >> 2]) };
    } finally {
      Module._free(out);
    }
  }

  const keys = code => [[code, 'keydown'], [code, 'keyup']];
  function typing(text) {
    const events = [];
    for (const c of text) {
      if (c === '.') events.push(...keys('Period'));
      else events.push(['ShiftLeft', 'keydown'], ...keys('Key' + c), ['ShiftLeft', 'keyup']);
    }
    return events;
  }
  // The editor loads a file by its own keys: F4, the name, Enter, F3. Typed once its screen is
  // up, where a person would type them.
  function loadInEditor(then) {
    const until = performance.now() + 30000;
    const width = () => {
      const sizes = Module._malloc(8);
      const shown = Module._nibSourceFrame(sizes, sizes + 4) && Module.HEAP32[sizes >> 2];
      Module._free(sizes);
      return shown;
    };
    const look = () => {
      if (width() !== 640) {
        if (performance.now() < until) setTimeout(look, 50);
        else page.say('The editor did not start: load ' + EditorName + ' with F4 and F3.');
        return;
      }
      for (const [code, type] of [...keys('F4'), ...typing(EditorName), ...keys('Enter'), ...keys('F3')]) {
        window.dispatchEvent(new KeyboardEvent(type, { code, bubbles: true }));
      }
      then();
    };
    look();
  }

  // Laid over the files the program reads, for this visit only: noted as seen, so that the
  // storage does not keep them until the program itself writes them.
  function lay(name) {
    FS.writeFile('/data/' + name, FS.readFile(LinkFile));
    page.noteAsSeen(name);
  }
  const others = levels => (levels === 1 ? ' as level 1 (levels 2 to 10 are your own)' : '');
  function play(levels) {
    lay(LevelFile);
    page.startProgram();
    page.say('Playing the shared level' + (levels === 1 ? '' : 's') + others(levels) +
             ' for this visit only: your own ' + LevelFile + ' is as it was.');
  }
  function edit(levels) {
    lay(EditorName);
    page.startProgram();
    loadInEditor(() => page.say('The shared level' + (levels === 1 ? ' is' : 's are') + ' in the editor' +
                                others(levels) + ', loaded from ' + EditorName + ': F2 keeps ' +
                                (levels === 1 ? 'it' : 'them') + ' in this browser.'));
  }
  // The other page does it: the link goes along in this tab's session, read once there.
  function handOver(to, link) {
    try {
      sessionStorage.setItem(HandKey, JSON.stringify({ to, link }));
    } catch (e) {
      page.say('The link cannot be handed to the other page: ' + e.message);
      return false;
    }
    location.assign(to === 'play' ? 'nibblot.html' : 'leveledit.html');
    return true;
  }

  // One sentence and three buttons; the program waits until one is pressed.
  function offer(link, levels) {
    const box = document.createElement('div');
    box.id = 'share-offer';
    box.setAttribute('role', 'alertdialog');
    const text = document.createElement('span');
    text.textContent = levels === 1
      ? 'This link holds a level: play it' + others(levels) + ', load it into the editor, or leave it?'
      : 'This link holds a set of ten levels: play them, load them into the editor, or leave them?';
    box.append(text);
    const button = (id, label, act) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.id = id;
      b.textContent = label;
      b.addEventListener('click', () => {
        box.remove();
        act();
      });
      box.append(b);
      return b;
    };
    const here = (to, act) => () => {
      if ((to === 'play') === (program === 'nibblot')) act(levels);
      else if (!handOver(to, link)) page.startProgram();
    };
    const first = button('share-play', 'Play', here('play', play));
    button('share-edit', 'Load into the editor', here('edit', edit));
    button('share-leave', 'Leave it', () => {
      page.startProgram();
      page.say('The link was left: nothing was kept.');
    });
    document.getElementById('bar').after(box);
    first.focus();
    page.say(text.textContent);
  }

  function atStart(handed) {
    page = handed;
    let passed = null;
    try {
      passed = JSON.parse(sessionStorage.getItem(HandKey) || 'null');
      sessionStorage.removeItem(HandKey);
    } catch (e) {
      passed = null;
    }
    const fromOther = passed && typeof passed.link === 'string' &&
                      (passed.to === 'play' ? program === 'nibblot' : passed.to === 'edit' && program === 'leveledit');
    const link = fromOther ? passed.link : location.hash.slice(1);
    if (!link) {
      page.startProgram();
      return;
    }
    // Read once: a reload does not ask again.
    if (location.hash) history.replaceState(null, '', location.pathname + location.search);
    const read = readLink(link);
    if (read.problem) {
      page.startProgram();
      page.say(read.problem + ' Nothing was changed.');
    } else if (fromOther) {
      (passed.to === 'play' ? play : edit)(read.levels);
    } else {
      offer(link, read.levels);
    }
  }

  // ---- Share (the editor's page): the link of the level in the editor's memory or of all ten,
  // to the game's page.
  let dialog = null;
  function linkTo(whole) {
    const text = link(whole);
    if (!text) return null;
    const url = new URL('nibblot.html', location.href);
    url.search = '';
    url.hash = text;
    return url.href;
  }
  function makeDialog() {
    const d = document.createElement('dialog');
    d.id = 'share-dialog';
    const what = document.createElement('p');
    const choice = (value, label, checked) => {
      const l = document.createElement('label');
      const r = document.createElement('input');
      r.type = 'radio';
      r.name = 'share-what';
      r.value = value;
      r.checked = checked;
      r.addEventListener('change', () => fill(d));
      l.append(r, ' ' + label);
      what.append(l, ' ');
    };
    choice('level', 'this level (its maze and counts)', true);
    choice('set', 'all ten levels', false);
    const field = document.createElement('input');
    field.id = 'share-link';
    field.type = 'text';
    field.readOnly = true;
    field.addEventListener('focus', () => field.select());
    const size = document.createElement('p');
    size.id = 'share-size';
    const row = document.createElement('p');
    const button = (id, label, act, shown = true) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.id = id;
      b.textContent = label;
      b.hidden = !shown;
      b.addEventListener('click', act);
      row.append(b, ' ');
    };
    button('share-copy', 'Copy', () => {
      navigator.clipboard.writeText(field.value).then(
        () => { size.textContent = 'Copied.'; },
        e => { size.textContent = 'Not copied: ' + e.message; });
    }, !!(navigator.clipboard && navigator.clipboard.writeText));
    button('share-send', 'Send\u2026', () => {
      navigator.share({ title: document.title, url: field.value }).catch(() => {});
    }, !!navigator.share);
    button('share-close', 'Close', () => d.close());
    d.append(what, field, size, row);
    d.addEventListener('close', () => page.canvas.focus());
    document.body.append(d);
    return d;
  }
  function fill(d) {
    const whole = d.querySelector('input[value="set"]').checked;
    const url = linkTo(whole);
    const field = d.querySelector('#share-link');
    field.value = url || '';
    d.querySelector('#share-size').textContent = url
      ? 'A link of ' + url.length + ' characters to the game\u2019s page, with ' + (whole ? 'all ten levels' : 'this level') +
        ' as the editor holds ' + (whole ? 'them' : 'it') + ' now, unsaved changes too.'
      : 'The editor is not running: there is nothing to share.';
  }
  function openShare() {
    if (!page || !window.nibblot.ready) return;
    if (!dialog) dialog = makeDialog();
    fill(dialog);
    if (!dialog.open) dialog.showModal();
    dialog.querySelector('#share-link').focus();
  }

  if (program === 'leveledit') {
    const shareButton = document.getElementById('share');
    if (shareButton) shareButton.addEventListener('click', openShare);
    // Alt+S is the page's: the editor has no Alt-S. While the dialog is open its keys stay in
    // it; the releases still reach the program, which saw the presses before.
    window.addEventListener('keydown', e => {
      if (dialog && dialog.open) {
        e.stopImmediatePropagation();
      } else if (e.code === 'KeyS' && e.altKey && !e.ctrlKey && !e.metaKey) {
        e.preventDefault();
        e.stopImmediatePropagation();
        if (!e.repeat) openShare();
      }
    }, { capture: true });
  }

  // The link text of the level the editor shows or of all ten, for the tests.
  const link = whole => (page && Module._nibShareLink ? page.fromProgram(Module._nibShareLink(whole ? 1 : 0)) : '');
  return { atStart, openShare, link };
})();
