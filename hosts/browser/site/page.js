// The page's side of the browser host (hosts/browser/page_bridge_emscripten.cpp calls
// Module.qpl1Page): the canvas, the keys and the pointer, the rests between them, the one tab
// that keeps the issue, and what stays when the program ends. Nothing here runs by itself: every
// call comes from an event or from a rest's own deadline. Module is the object the program
// (qpl1.js, loaded by start.js) is made on.
import { keepOffline, keepSettings } from './offline.js';
import { startProgram } from './start.js';

const Module = (function () {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  // The picture at the mode's own size (720 x 400, 640 x 350, 640 x 480), drawn from there onto
  // the canvas at a whole multiple.
  const picture = document.createElement('canvas');
  const pictureContext = picture.getContext('2d', { alpha: false });
  const area = document.getElementById('screen-area');
  const typing = document.getElementById('typing');
  const notice = document.getElementById('notice');
  const end = document.getElementById('end');
  const report = document.getElementById('report');
  const screenText = document.getElementById('screen-text');
  const touchKeys = document.getElementById('touch-keys');
  const liveRegion = document.getElementById('news');

  // What the tests and the measurements read: frames drawn, rests begun and ended by an event or
  // a deadline.
  const stats = {
    frames: 0, rests: 0, wakes: 0, deadlines: 0, firstFrame: 0, lastFrame: 0, lastKey: 0,
    pictureWidth: 720, pictureHeight: 400, pointer: null,
  };
  window.qpl1Stats = stats;

  let width = 720;
  let height = 400;
  let scaleX = 1;
  let scaleY = 1;
  let running = false;
  let pointerOwned = false;
  let endRest = null;
  let news = false;  // something came while the program was not resting
  let frameOpen = false;
  let keyboardOpened = false;  // by the person, on a phone
  let modifierBits = null;  // the program's, told when it connects
  let textEntry = false;  // a DOS prompt shows: the text input has the focus
  let leaving = false;  // Esc at the prompt: a Tab next leaves the screen
  // The device pixels a CSS pixel had when the page opened: more since are the browser's zoom.
  const ratioAtStart = window.devicePixelRatio || 1;
  let lastAroundUnzoomed = 0;  // in device pixels: the height of the lines round the picture

  // The largest 4:3 box the page has room for; the canvas at the smallest whole multiple of the
  // picture that has a pixel for each of the box's display pixels. The browser then only shrinks
  // even blocks, blending at most one pixel at their edges: a canvas smaller than its box would
  // be stretched, and blurred all over.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    // Zoomed in, the lines round the picture grow; the picture keeps at least the room it had at
    // 100 % and the lines go below it.
    area.style.minHeight = '';
    if (ratio <= ratioAtStart) {
      lastAroundUnzoomed = (window.innerHeight - area.clientHeight) * ratio;
    } else {
      area.style.minHeight = Math.max(0, window.innerHeight - lastAroundUnzoomed / ratio) + 'px';
    }
    let boxWidth = area.clientWidth;
    let boxHeight = Math.floor(boxWidth * 3 / 4);
    if (boxHeight > area.clientHeight) {
      boxHeight = area.clientHeight;
      boxWidth = Math.floor(boxHeight * 4 / 3);
    }
    boxWidth = Math.max(boxWidth, 1);
    boxHeight = Math.max(boxHeight, 1);
    scaleX = Math.max(1, Math.ceil(Math.floor(boxWidth * ratio) / width));
    scaleY = Math.max(1, Math.ceil(Math.floor(boxHeight * ratio) / height));
    if (canvas.width !== width * scaleX || canvas.height !== height * scaleY) {
      canvas.width = width * scaleX;
      canvas.height = height * scaleY;
    }
    canvas.style.width = boxWidth + 'px';
    canvas.style.height = boxHeight + 'px';
    context.imageSmoothingEnabled = false;
    context.drawImage(picture, 0, 0, width, height, 0, 0, canvas.width, canvas.height);
  }

  function wake() {
    stats.lastKey = performance.now();
    if (endRest) {
      stats.wakes++;
      endRest();
    } else {
      news = true;
    }
  }

  // The issue published beside the page (issue/index.json and the files it names), fetched from
  // the start while the wasm comes.
  const issueLoad = fetchIssue();
  issueLoad.catch(() => {});

  const page = {
    stats,
    issue() {
      return issueLoad;
    },
    showLines(rgba, lineWidth, lineHeight, first, count) {
      if (lineWidth !== width || lineHeight !== height || picture.width !== width) {
        width = lineWidth;
        height = lineHeight;
        stats.pictureWidth = width;
        stats.pictureHeight = height;
        picture.width = width;
        picture.height = height;
        layout();
      }
      pictureContext.putImageData(new ImageData(rgba, lineWidth, count), 0, first);
      context.imageSmoothingEnabled = false;
      context.drawImage(picture, 0, first, width, count, 0, first * scaleY, width * scaleX,
                        count * scaleY);
      // The lines of one frame come in one run of the program, between two of its rests.
      if (!frameOpen) {
        frameOpen = true;
        stats.frames++;
        queueMicrotask(() => { frameOpen = false; });
      }
      stats.lastFrame = performance.now();
      if (stats.frames === 1 && stats.firstFrame === 0) {
        stats.firstFrame = stats.lastFrame;
        document.getElementById('loading').hidden = true;
      }
    },

    // The canvas's fallback content: what a screen reader reads of the screen.
    showText(text) {
      screenText.textContent = text;
    },

    // Said by a screen reader when it has finished what it is saying.
    announce(text) {
      liveRegion.textContent = text;
    },

    setTextEntry(on) {
      textEntry = on;
      leaving = false;
      document.body.classList.toggle('at-prompt', on);
      if (on) {
        if (screenHasFocus()) typing.focus({ preventScroll: true });
      } else if (document.activeElement === typing && !keyboardOpened) {
        // The screen keeps the focus without the input's caret waking the page.
        canvas.focus({ preventScroll: true });
      }
    },

    setModifierBits(bits) {
      modifierBits = bits;
    },

    setPointerOwned(owned) {
      pointerOwned = owned;
      canvas.style.cursor = owned ? 'none' : '';
    },

    // Until an event for the program, or `milliseconds` (none when negative).
    rest(milliseconds) {
      stats.rests++;
      running = true;
      return new Promise((resolve) => {
        if (news) {
          news = false;
          resolve();
          return;
        }
        let timer = null;
        endRest = () => {
          endRest = null;
          if (timer !== null) clearTimeout(timer);
          resolve();
        };
        if (milliseconds >= 0) {
          timer = setTimeout(() => {
            timer = null;
            stats.deadlines++;
            endRest();
          }, milliseconds);
        }
      });
    },

    // Web Locks where the page is a secure context; a BroadcastChannel's roll call elsewhere. A
    // lock the browser refuses (blocked, or storage partitioned in an embedding) cannot keep the
    // issue to one tab: the issue runs, but keeps nothing, as without storage.
    claimIssue(name, wait) {
      if (navigator.locks) {
        return new Promise((resolve) => {
          const refused = (error) => {
            console.error('qpl1: the Web Lock was refused; nothing will be kept', error);
            Module.qpl1StorageRefused = true;
            resolve(true);
          };
          try {
            navigator.locks.request(name, wait ? {} : { ifAvailable: true }, (lock) => {
              if (!lock) {
                resolve(false);
                return undefined;
              }
              resolve(true);
              // Held as long as the page is open.
              return new Promise(() => {});
            }).catch(refused);
          } catch (error) {
            refused(error);
          }
        });
      }
      return claimByRollCall(name, wait);
    },

    notice(text) {
      notice.textContent = text;
    },

    showEnd(isReport, text) {
      running = false;
      report.textContent = text;
      report.hidden = text === '';
      end.hidden = false;
      // The program takes no more keys: only the button to open it again is left.
      touchKeys.hidden = true;
      if (isReport && text !== '') {
        console.error(text);
        liveRegion.textContent = text;
      }
      if (!isReport) keepSettings();
      layout();
    },
  };

  // Without Web Locks: a roll call on a BroadcastChannel. A tab that wants the issue calls out its
  // claim (when it asked, and a random draw for a tie); a tab that keeps the issue answers "here",
  // and a tab still asking whose claim is earlier answers with its claim. Once the call has had
  // time for every answer, a tab that heard neither keeps the issue: only the earliest claim can,
  // whatever the timing. The keeper says when it goes.
  const kRollCallMs = 250;
  let channel = null;
  let holding = false;
  let asking = null;  // this tab's claim while its roll call runs

  function earlier(one, other) {
    return one.at < other.at || (one.at === other.at && one.draw < other.draw);
  }

  function isClaim(data) {
    return data && data.type === 'claim' && typeof data.at === 'number' &&
           typeof data.draw === 'number';
  }

  function openChannel(name) {
    channel = new BroadcastChannel(name);
    channel.addEventListener('message', ({ data }) => {
      if (!isClaim(data)) return;
      if (holding) {
        channel.postMessage({ type: 'here' });
      } else if (asking && earlier(asking, data)) {
        channel.postMessage({ type: 'claim', at: asking.at, draw: asking.draw });
      }
    });
    window.addEventListener('pagehide', () => {
      if (holding) channel.postMessage({ type: 'gone' });
    });
  }

  function rollCall() {
    return new Promise((resolve) => {
      const mine = { at: performance.timeOrigin + performance.now(), draw: Math.random() };
      asking = mine;
      let beaten = false;
      const listen = ({ data }) => {
        if ((data && data.type === 'here') || (isClaim(data) && earlier(data, mine))) beaten = true;
      };
      channel.addEventListener('message', listen);
      channel.postMessage({ type: 'claim', at: mine.at, draw: mine.draw });
      setTimeout(() => {
        channel.removeEventListener('message', listen);
        asking = null;
        // Taken in the same turn as the call ends, so no claim finds this tab between the two.
        holding = !beaten;
        resolve(!beaten);
      }, kRollCallMs);
    });
  }

  function claimByRollCall(name, wait) {
    if (typeof BroadcastChannel === 'undefined') return Promise.resolve(true);
    if (!channel) openChannel(name);
    return rollCall().then((free) => {
      if (free || !wait) return free;
      // A closing tab's goodbye may never be sent: the roll call is also made again now and then,
      // while this tab only waits (never while the issue runs).
      return new Promise((resolve) => {
        let timer = null;
        const again = () => {
          channel.removeEventListener('message', gone);
          clearTimeout(timer);
          resolve(claimByRollCall(name, true));
        };
        const gone = ({ data }) => {
          if (data && data.type === 'gone') again();
        };
        channel.addEventListener('message', gone);
        timer = setTimeout(again, 2000);
      });
    });
  }

  // The index names each file of the issue with its size and SHA-256, and the key its working
  // copy is kept under. A file that is not as the index says (a publication replaced while the
  // page loaded) is refused rather than mixed with the other publication's.
  async function fetchIssue() {
    const link = document.getElementById('issue-index');
    const indexUrl = new URL(link ? link.getAttribute('href') : 'issue/index.json', document.baseURI);
    const fetched = async (url, what) => {
      let response;
      try {
        response = await fetch(url, { credentials: 'same-origin' });
      } catch (e) {
        throw new Error(`The issue's ${what} could not be fetched (the network failed): reload ` +
                        'the page once it is back.');
      }
      if (!response.ok) {
        throw new Error(`The issue's ${what} is missing on the server (it answered ` +
                        `${response.status}): the site is incomplete; publish the issue again.`);
      }
      return response;
    };
    const damaged = new Error('The issue\'s index on the server is damaged: publish the issue again.');
    let index;
    try {
      index = await (await fetched(indexUrl, 'index')).json();
    } catch (e) {
      throw e.message.startsWith('The issue') ? e : damaged;
    }
    if (!index || typeof index.key !== 'string' || !Array.isArray(index.files)) throw damaged;
    const files = await Promise.all(index.files.map(async (file) => {
      if (!file || typeof file.name !== 'string' || !/^[A-Za-z0-9][A-Za-z0-9._-]*$/.test(file.name)) {
        throw damaged;
      }
      const bytes = new Uint8Array(
        await (await fetched(new URL(encodeURIComponent(file.name), indexUrl), 'file ' + file.name))
          .arrayBuffer());
      let same = bytes.length === file.size;
      // Digests need a secure context; elsewhere the size alone is checked.
      if (same && crypto.subtle && typeof file.sha256 === 'string') {
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
        same = Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('') === file.sha256;
      }
      if (!same) {
        throw new Error(`The issue's file ${file.name} on the server is not the one its index ` +
                        'names (the issue is being published again?): reload the page.');
      }
      return { name: file.name, bytes };
    }));
    return { key: index.key, files };
  }

  function modifiersOf(event) {
    const bits = modifierBits;
    if (!bits) return 0;
    return (event.shiftKey ? bits.shift : 0) | (event.ctrlKey ? bits.ctrl : 0) |
           (event.altKey ? bits.alt : 0) | (event.metaKey ? bits.meta : 0) |
           (event.getModifierState && event.getModifierState('AltGraph') ? bits.altGraph : 0) |
           (event.getModifierState && event.getModifierState('CapsLock') ? bits.capsLock : 0);
  }

  // The event's strings go into the program's buffer for them (ccall would take the program's
  // rest for its own).
  function putText(...texts) {
    const buffer = Module._qpl1_event_text();
    const size = Module._qpl1_event_text_size();
    let at = buffer;
    for (const text of texts) {
      const room = buffer + size - at;
      if (Module.lengthBytesUTF8(text) + 1 > room) return false;
      at += Module.stringToUTF8(text, at, room) + 1;
    }
    return true;
  }

  function pressKey(code, key, modifiers) {
    if (!running || !putText(code, key)) return false;
    const taken = Module._qpl1_key_down(modifiers) !== 0;
    if (taken) wake();
    return taken;
  }

  function typeText(text) {
    if (!running || text === '') return;
    // A long paste goes in pieces the buffer holds.
    for (let at = 0; at < text.length; at += 1000) {
      if (putText(text.slice(at, at + 1000))) Module._qpl1_text();
    }
    wake();
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
      return;
    }
    document.documentElement.requestFullscreen().then(() => {
      // Esc stays the program's: without the lock it would leave full screen.
      if (navigator.keyboard && navigator.keyboard.lock) {
        navigator.keyboard.lock(['Escape']).catch(() => {});
      }
    }).catch(() => {});
  }

  document.addEventListener('fullscreenchange', () => {
    if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) {
      navigator.keyboard.unlock();
    }
  });

  // Whether the keys are the screen's: the focus on it, its text input, or nowhere in particular
  // (not on the page's buttons and links).
  function screenHasFocus() {
    const focused = document.activeElement;
    return !focused || focused === document.body || focused === canvas || focused === typing;
  }

  // The browser's zoom: Ctrl with -, =, + or 0.
  const kZoomKeys = new Set(['-', '=', '+', '0', '_']);
  const kZoomCodes = new Set(['Minus', 'Equal', 'Digit0', 'NumpadAdd', 'NumpadSubtract', 'Numpad0']);

  document.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && event.altKey && !event.ctrlKey && !event.metaKey) {
      event.preventDefault();
      if (!event.repeat) toggleFullScreen();
      return;
    }
    if (!screenHasFocus()) return;
    const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
    // Tab leaves the screen for the page's buttons wherever the program has no use for it; at the
    // prompt, where it is the program's, after Esc.
    if (event.key === 'Tab' && plain) {
      const leave = !textEntry || leaving;
      leaving = false;
      if (leave) return;
    } else if (event.key !== 'Shift') {
      leaving = textEntry && event.key === 'Escape' && plain;
    }
    if (event.ctrlKey && !event.altKey && (kZoomKeys.has(event.key) || kZoomCodes.has(event.code))) {
      return;
    }
    // Dead keys and compositions bring their text through the text input.
    if (event.isComposing || event.keyCode === 229) return;
    if (pressKey(event.code, event.key, modifiersOf(event))) event.preventDefault();
  });

  // A paste at the prompt types its text, as far as the DOS line holds, control characters left
  // out.
  const kLongestLine = 124;
  document.addEventListener('paste', (event) => {
    if (!textEntry || !running || !screenHasFocus()) return;
    event.preventDefault();
    const text = (event.clipboardData ? event.clipboardData.getData('text/plain') : '')
      .replace(/[\u0000-\u001f\u007f-\u009f]/g, '');
    typeText(Array.from(text).slice(0, kLongestLine).join(''));
  });

  // Text the keys did not give: composed characters, a phone's keyboard.
  typing.addEventListener('beforeinput', (event) => {
    if (event.inputType === 'insertCompositionText') return;
    event.preventDefault();
    if (event.inputType === 'insertText' && event.data) {
      typeText(event.data);
    } else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
      pressKey('Enter', 'Enter', 0);
    } else if (event.inputType === 'deleteContentBackward') {
      pressKey('Backspace', 'Backspace', 0);
    }
  });
  typing.addEventListener('compositionend', (event) => {
    typeText(event.data || '');
    typing.value = '';
  });

  // Only a pointerdown moves the focus: the mousedown after it (a touch's compatibility one too)
  // would take it from the text input to the page, and with it a phone's keyboard, dead keys and
  // input methods.
  function takesItsOwnFocus(target) {
    return target instanceof Element && target.closest('button, a, input, select, textarea') &&
           target !== typing;
  }
  document.addEventListener('mousedown', (event) => {
    if ((textEntry || event.target === canvas) && !takesItsOwnFocus(event.target)) {
      event.preventDefault();
    }
  });
  document.addEventListener('pointerdown', (event) => {
    if (takesItsOwnFocus(event.target)) return;
    // A touch on the screen brings up a phone's keyboard; a mouse click needs none.
    const touchOnScreen = event.pointerType === 'touch' && event.target === canvas;
    if (touchOnScreen) keyboardOpened = true;
    if (textEntry || touchOnScreen) {
      typing.focus({ preventScroll: true });
    } else if (event.target === canvas) {
      canvas.focus({ preventScroll: true });
    }
  });
  typing.addEventListener('blur', () => { keyboardOpened = false; });
  // The pointer over the picture at every moment, as a mouse driver knows it: a move only stores
  // its place, and wakes the program only over a graphics picture, which follows it.
  canvas.addEventListener('pointermove', (event) => {
    if (!running) return;
    const box = canvas.getBoundingClientRect();
    const x = (event.clientX - box.left) / box.width;
    const y = (event.clientY - box.top) / box.height;
    stats.pointer = [x, y];
    Module._qpl1_pointer(x, y);
    if (pointerOwned) wake();
  });

  if (window.matchMedia('(pointer: coarse)').matches || new URLSearchParams(location.search).has('touch')) {
    touchKeys.hidden = false;
    document.body.classList.add('touch');
  }
  touchKeys.addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (!button) return;
    if (button.id === 'open-keyboard') {
      keyboardOpened = true;
      typing.focus();
      return;
    }
    pressKey(button.dataset.code, button.dataset.key, 0);
  });
  // A button keeps no focus, so the keys go on where they went.
  touchKeys.addEventListener('pointerdown', (event) => {
    if (event.target.closest('button') && event.target.id !== 'open-keyboard') {
      event.preventDefault();
    }
  });

  document.getElementById('full-screen').addEventListener('click', () => {
    toggleFullScreen();
    (textEntry ? typing : canvas).focus({ preventScroll: true });
  });
  // Only where the page may go full screen (not in a frame that does not allow it).
  document.getElementById('full-screen').hidden = !document.fullscreenEnabled;
  document.getElementById('reopen').addEventListener('click', () => location.reload());
  window.addEventListener('resize', layout);
  picture.width = width;
  picture.height = height;
  layout();
  if (screenHasFocus()) canvas.focus({ preventScroll: true });

  return {
    qpl1Page: page,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onAbort: (what) => page.showEnd(true, 'qpl1 stopped: ' + what),
  };
})();

startProgram(Module);
keepOffline();
// For index.html's own check that this script ran.
window.qpl1PageStarted = true;
