// Drives headless Chromium over the DevTools protocol (on a pipe: no extra packages) through the
// served browser build: a first launch whose tutorial step is accepted by a key, then a bot battle
// that reaches the results panel and posts its score, opens the leaderboard list and plays again
// (clicking the buttons where the page says their labels are drawn), then a reload whose tutorial step is taken by
// a touch swipe: the saved nickname came back from IndexedDB, each touch counts once (no mouse press
// made from it), and audio starts on the first key or touch. Writes screenshots and timings to OUT.
//   node web/test/browser.mjs https://127.0.0.1:PORT/play/ OUT
import { spawn } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';

const [base, out] = process.argv.slice(2);
const firstFrameWait = Number(process.env.WEB_TEST_FIRST_FRAME_MS || 90000);
mkdirSync(out, { recursive: true });

const chrome = spawn('chromium', [
  '--headless=new', '--no-sandbox', '--remote-debugging-pipe', '--ignore-certificate-errors',
  '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=document-user-activation-required',
  `--user-data-dir=${out}/profile`, '--window-size=1280,720', '--no-first-run', 'about:blank',
], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
let chromeErr = '';
chrome.stderr.on('data', (d) => { chromeErr += d; });
const toChrome = chrome.stdio[3], fromChrome = chrome.stdio[4];

let nextId = 1;
const pending = new Map();
const listeners = [];
let buffer = Buffer.alloc(0);
fromChrome.on('data', (chunk) => {
  buffer = Buffer.concat([buffer, chunk]);
  let end;
  while ((end = buffer.indexOf(0)) >= 0) {
    const msg = JSON.parse(buffer.subarray(0, end).toString());
    buffer = buffer.subarray(end + 1);
    if (msg.id && pending.has(msg.id)) {
      const { resolve, reject } = pending.get(msg.id);
      pending.delete(msg.id);
      msg.error ? reject(new Error(JSON.stringify(msg.error))) : resolve(msg.result);
    } else {
      listeners.forEach((l) => l(msg));
    }
  }
});
function send(method, params = {}, sessionId) {
  const id = nextId++;
  toChrome.write(JSON.stringify({ id, method, params, sessionId }) + '\0');
  return new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
}

const consoleLines = [];
const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
  writeFileSync(`${out}/console.txt`, consoleLines.join('\n') + '\n');
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function waitFor(pred, ms) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    if (await pred()) return true;
    await sleep(100);
  }
  return await pred();
}
const seen = (text, from = 0) => consoleLines.slice(from).some((l) => l.includes(text));

const timer = setTimeout(() => { console.log('FAIL the browser test ran out of time'); finish(1); }, 300000);
function finish(code) {
  clearTimeout(timer);
  writeFileSync(`${out}/console.txt`, consoleLines.join('\n') + '\n');
  writeFileSync(`${out}/chromium-stderr.txt`, chromeErr);
  chrome.kill('SIGTERM');
  process.exit(code);
}

(async () => {
  const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
  const s = (m, p) => send(m, p, sessionId);
  listeners.push((msg) => {
    if (msg.sessionId !== sessionId) return;
    if (msg.method === 'Runtime.consoleAPICalled')
      consoleLines.push(msg.params.args.map((a) => a.value ?? a.description ?? '').join(' '));
    if (msg.method === 'Runtime.exceptionThrown')
      consoleLines.push('EXCEPTION ' + (msg.params.exceptionDetails.exception?.description ?? JSON.stringify(msg.params.exceptionDetails)).slice(0, 600));
  });
  await s('Runtime.enable');
  await s('Page.enable');
  await s('Emulation.setDeviceMetricsOverride', { width: 1280, height: 720, deviceScaleFactor: 1, mobile: false });
  const evaluate = async (expr) =>
    (await s('Runtime.evaluate', { expression: expr, returnByValue: true, awaitPromise: true })).result.value;
  const shot = async (name) => {
    const { data } = await s('Page.captureScreenshot', { format: 'png' });
    writeFileSync(`${out}/${name}.png`, Buffer.from(data, 'base64'));
  };
  const key = async (code, keyName, vk) => {
    for (const type of ['keyDown', 'keyUp'])
      await s('Input.dispatchKeyEvent', { type, key: keyName, code, windowsVirtualKeyCode: vk });
  };
  const figures = {};
  const audioState = () => evaluate('(Module.SDL2 && Module.SDL2.audioContext) ? Module.SDL2.audioContext.state : "none"');
  const presses = async () => ({ touch: await evaluate('Module.arTouchPresses || 0'),
                                 mouse: await evaluate('Module.arMousePresses || 0') });
  // A finger's path in page pixels, one point a frame or so, then lifted.
  const touchPath = async (points) => {
    const at = ([x, y]) => [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
    await s('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(points[0]) });
    for (const p of points.slice(1)) {
      await sleep(30);
      await s('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(p) });
    }
    await sleep(30);
    await s('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  };
  // The saved preferences as the page's file system has them (from IndexedDB after a load).
  const savedPrefs = () => evaluate(`(function find(dir) {
    for (const n of FS.readdir(dir)) {
      if (n === '.' || n === '..') continue;
      const p = dir + '/' + n;
      if (FS.isDir(FS.stat(p).mode)) { const r = find(p); if (r) return r; }
      else if (n === 'preferences.json') return FS.readFile(p, { encoding: 'utf8' });
    }
    return '';
  })('/libsdl')`);

  // 1. First launch: a fresh profile has no saved preferences, so the tutorial opens.
  const t0 = Date.now();
  await s('Page.navigate', { url: base + '?seed=7' });
  check(await waitFor(() => seen('browser: first frame'), firstFrameWait), 'the page draws its first frame');
  figures.firstFrameMs = await evaluate('Module.arFirstFrameMs');
  figures.navigateToFirstFrameMs = Date.now() - t0;
  await sleep(1500);
  await shot('1-first-launch');
  check(await audioState() === 'suspended', 'audio waits for the first key or touch');
  const before = consoleLines.length;
  await key('KeyW', 'w', 87);  // the tutorial's first step: up, also on W
  check(await waitFor(() => seen('test', before), 10000), "the tutorial's first step is accepted by a key");
  check(await waitFor(async () => await audioState() === 'running', 3000), 'the first key starts the audio');
  await sleep(800);
  await shot('2-tutorial-step-2');

  // 2. A bot battle from the battle phase, to the results panel and a post.
  const battleStart = consoleLines.length;
  await s('Page.navigate', { url: base + '?autoplay=0.9&phase=HitBoss&seed=3' });
  check(await waitFor(() => seen('browser: first frame', battleStart), firstFrameWait), 'the battle page starts');
  // Frame times over a stretch of the battle, measured in the page.
  await sleep(1000);
  figures.displayFrames = await evaluate(`new Promise((done) => {
    const times = []; let last = performance.now();
    function f(now) { times.push(now - last); last = now; if (times.length < 300) requestAnimationFrame(f); else done(times); }
    requestAnimationFrame(f);
  })`);
  figures.battleFrames = await evaluate('(Module.arStepMs || []).slice(-300)');
  await shot('3-battle');
  const phoneWide = async (name) => {  // 2340x1080, 19.5:9, then back
    await s('Emulation.setDeviceMetricsOverride', { width: 1170, height: 540, deviceScaleFactor: 2, mobile: true });
    await sleep(800);
    await shot(name);
    await s('Emulation.setDeviceMetricsOverride', { width: 1280, height: 720, deviceScaleFactor: 1, mobile: false });
    await sleep(500);  // the game takes the new size before the next click
  };
  await phoneWide('3-battle-phone-wide');
  // The first score asks for a nickname: typed as keys, Return confirms.
  let asked = false;
  for (const until = Date.now() + 150000; !asked && Date.now() < until; await sleep(250))
    asked = await evaluate('!!Module.arTextFocused');
  check(asked, 'the results ask for a nickname (its field takes the keyboard)');
  await sleep(1200);
  await shot('4-results-name');
  for (const c of 'Web') {
    await s('Input.dispatchKeyEvent', { type: 'keyDown', key: c, text: c, code: 'Key' + c.toUpperCase(),
                                        windowsVirtualKeyCode: c.toUpperCase().charCodeAt(0) });
    await s('Input.dispatchKeyEvent', { type: 'keyUp', key: c, code: 'Key' + c.toUpperCase(),
                                        windowsVirtualKeyCode: c.toUpperCase().charCodeAt(0) });
  }
  await sleep(300);
  await s('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Enter', code: 'Enter', text: '\r', windowsVirtualKeyCode: 13 });
  await s('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 });
  check(await waitFor(() => seen('Activity', battleStart), 10000), 'the nickname is confirmed by Return');
  check(await waitFor(() => seen('Success', battleStart), 30000), 'the score post reaches the service ("Success")');
  await sleep(1500);
  await shot('5-results-posted');
  figures.storageSyncs = await evaluate('Module.arSyncCount || 0');
  check(figures.storageSyncs > 0, 'writes reach IndexedDB');
  await phoneWide('6-results-phone-wide');

  // The list, then a second play, from the results panel's buttons as a player clicks them.
  const seeScreen = (names = []) => evaluate(`new Promise((done) => {
    Module.arSeen = null; Module.arAsk = ${JSON.stringify(names)};
    (function wait() { Module.arSeen ? done(Module.arSeen) : setTimeout(wait, 50); })();
  })`);
  const clickLabel = async (label) => {
    const t = (await seeScreen()).texts.find((e) => e.text === label);
    if (!t) return false;
    if (t.button === '') console.log(`     (no button takes a click on "${label}")`);
    const [left, top] = await evaluate('(({ left, top }) => [left, top])(Module.canvas.getBoundingClientRect())');
    for (const type of ['mouseMoved', 'mousePressed', 'mouseReleased']) {  // a mouse comes to it first
      await s('Input.dispatchMouseEvent', { type, x: left + t.x, y: top + t.y, button: type === 'mouseMoved' ? 'none' : 'left', clickCount: 1 });
      await sleep(50);
    }
    return true;
  };
  const listed = async () => (await seeScreen()).texts.filter((e) => e.text === 'Web').length;
  const webBefore = await listed();
  check(await clickLabel('排行榜'), 'the results panel shows its leaderboard button');
  check(await waitFor(async () => await listed() > webBefore, 15000), 'the leaderboard list shows the posted name "Web"');
  await sleep(500);
  await shot('8-leaderboard');
  await phoneWide('8-leaderboard-phone-wide');
  const m0 = await evaluate('Module.arMousePresses || 0');
  check(await clickLabel('關閉'), 'the list shows its close button');
  await sleep(300);
  console.log(`     (mouse presses read for the close click: ${(await evaluate('Module.arMousePresses || 0')) - m0})`);
  check(await waitFor(async () => !(await seeScreen()).texts.some((e) => e.text === '關閉'), 3000), 'the list closes');
  const restart = consoleLines.length;
  check(await clickLabel('再玩一次'), 'the results panel shows its restart button');
  check(await waitFor(() => consoleLines.slice(restart).some((l) => l.trim() === 'Run'), 15000),
        'the restart starts a second play in the run ("Run")');
  await sleep(2500);  // the cover opens
  // The bot flies the second play: with autoplay its pilot holds and lets go of Space itself (a key
  // held here would be let go by it), so the check is that the runner leaves the ground.
  const playerY = async () => (await seeScreen(['Player'])).objects.Player?.[1];
  const y0 = await playerY();
  let top = y0;
  for (const until = Date.now() + 12000; y0 !== undefined && top <= y0 + 0.5 && Date.now() < until;
       await sleep(100))
    top = Math.max(top, (await playerY()) ?? top);
  await shot('9-run-after-restart');
  check(y0 !== undefined && top > y0 + 0.5, `the runner flies in the second play (y ${y0} up to ${top})`);
  await phoneWide('9-run-after-restart-phone-wide');

  // 3. A reload on a touch screen: the first launch again, with what the battle saved.
  await s('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  const reloadStart = consoleLines.length;
  // The second play above finished the tutorial (the bot took its steps): it is asked to show again.
  await s('Page.navigate', { url: base + '?seed=7&reset-tutorial' });
  check(await waitFor(() => seen('browser: first frame', reloadStart), firstFrameWait), 'the reloaded page starts');
  await sleep(1000);
  check((await savedPrefs()).includes('"Web"'), 'the nickname came back from IndexedDB after the reload');
  check(await audioState() === 'suspended', 'after the reload audio waits again');
  const p0 = await presses();
  const swipe = consoleLines.length;
  await touchPath([[640, 520], [640, 460], [640, 380], [640, 300]]);  // a swipe up: the first step
  check(await waitFor(() => seen('test', swipe), 10000), "the tutorial's first step is accepted by a touch swipe");
  await sleep(300);
  await touchPath([[900, 300]]);  // a tap
  await sleep(500);
  const p1 = await presses();
  figures.touchPresses = p1.touch - p0.touch;
  figures.mousePressesFromTouch = p1.mouse - p0.mouse;
  check(figures.touchPresses === 2 && figures.mousePressesFromTouch === 0,
        `two touches are two presses, none read again as a mouse (touch ${figures.touchPresses}, mouse ${figures.mousePressesFromTouch})`);
  check(await waitFor(async () => await audioState() === 'running', 3000), 'the first touch starts the audio');
  // A click is one mouse press and no touch: the count above would see either source.
  await s('Input.dispatchMouseEvent', { type: 'mousePressed', x: 900, y: 300, button: 'left', clickCount: 1 });
  await sleep(50);
  await s('Input.dispatchMouseEvent', { type: 'mouseReleased', x: 900, y: 300, button: 'left', clickCount: 1 });
  await sleep(300);
  const p2 = await presses();
  check(p2.mouse - p1.mouse === 1 && p2.touch === p1.touch, 'a click is one mouse press');
  await shot('7-reload-touch');
  const ft = figures.battleFrames.slice().sort((a, b) => a - b);
  const dt = figures.displayFrames.slice().sort((a, b) => a - b);
  const stat = (a) => ({ median: a[Math.floor(a.length / 2)], p95: a[Math.floor(a.length * 0.95)], n: a.length });
  figures.battleStepMs = stat(ft);
  figures.displayFrameMs = stat(dt);
  delete figures.battleFrames;
  delete figures.displayFrames;
  writeFileSync(`${out}/figures.json`, JSON.stringify(figures, null, 2) + '\n');
  console.log(JSON.stringify(figures));
  finish(failures.length ? 1 : 0);
})().catch((e) => { console.log('FAIL ' + e.message); finish(1); });
