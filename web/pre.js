// Runs before the game's main(): flags from the address, storage in IndexedDB, audio unlock, timing.
(function () {
  // ?autoplay=0.9&seed=3 becomes --autoplay 0.9 --seed 3; only these flags come from the address.
  var allowed = ['autoplay', 'seed', 'phase', 'stage', 'platform', 'reset-tutorial', 'reaction-ms', 'frames',
                 'seconds'];
  var args = [];
  var query = new URLSearchParams(location.search);
  allowed.forEach(function (k) {
    if (!query.has(k)) return;
    args.push('--' + k);
    var v = query.get(k);
    if (v !== '') args.push(v);
  });
  // The page's own origin is the leaderboard: GET and POST of "/" there, never cross-origin.
  if (location.protocol === 'https:') args.push('--leaderboard', location.origin + '/');
  Module.arguments = args;

  // SDL keeps the preferences (and the score outbox) under /libsdl: that folder lives in IndexedDB.
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir('/libsdl');
    FS.mount(IDBFS, {}, '/libsdl');
    addRunDependency('idbfs');
    FS.syncfs(true, function (err) {
      if (err) console.log('storage: cannot load the saved files: ' + err);
      removeRunDependency('idbfs');
    });
  });
  // One sync at a time; a write during a sync asks for one more after it.
  var syncing = false, again = false;
  Module.arSyncStorage = function () {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.log('storage: cannot save to IndexedDB: ' + err);
      Module.arSyncCount = (Module.arSyncCount || 0) + 1;
      if (again) { again = false; Module.arSyncStorage(); }
    });
  };

  // Browsers start audio suspended until the player touches or presses something.
  function unlock() {
    var sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state !== 'running') sdl.audioContext.resume();
    if (sdl && sdl.audioContext && sdl.audioContext.state === 'running') {
      ['keydown', 'touchstart', 'touchend', 'mousedown', 'pointerdown'].forEach(function (t) {
        window.removeEventListener(t, unlock, true);
      });
    }
  }
  ['keydown', 'touchstart', 'touchend', 'mousedown', 'pointerdown'].forEach(function (t) {
    window.addEventListener(t, unlock, true);
  });

  Module.onFirstFrame = function () {
    Module.arFirstFrameMs = performance.now();
    var s = document.getElementById('status');
    if (s) s.style.display = 'none';
    console.log('browser: first frame at ' + Module.arFirstFrameMs.toFixed(0) + ' ms after page start');
  };
})();
