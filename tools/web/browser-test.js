// The browser test: opens the served page in Debian's chromium (headless,
// through puppeteer-core), waits for the first level, taps the vehicles the
// game points at (the ?probe lines give their screen positions) until the
// level is played, checks the canvas shows the lot and that a tapped vehicle
// left, then reloads and checks that the coins and tutorial flags came back
// from the saved profile, and that the browser's back opens and closes the
// settings. usage: node browser-test.js URL SCREENSHOT.png
const fs = require('fs');
const { withChromium, fail } = require('./chromium.js');

const [url, shot] = process.argv.slice(2);

const probes = [];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function waitFor(test, ms, what, soft) {
  const t0 = Date.now();
  for (;;) {
    const found = probes.find(test);
    if (found) return found;
    if (Date.now() - t0 > ms) {
      if (soft) return null;
      fail('timed out waiting for ' + what);
    }
    await sleep(50);
  }
}
const states = () => probes.filter((p) => p.level !== undefined);
const lastState = () => states()[states().length - 1];
async function waitState(test, ms, what) {
  const t0 = Date.now();
  while (!(lastState() && test(lastState()))) {
    if (Date.now() - t0 > ms) fail('timed out waiting for ' + what + '; last: ' + JSON.stringify(lastState()));
    await sleep(50);
  }
  return lastState();
}

// Waits until IndexedDB holds the store file as last written: no copy under
// way or asked for, and the saved file's time no older than the file's own.
async function waitCopied(page, ms) {
  const t0 = Date.now();
  for (;;) {
    const state = await page.evaluate(() => new Promise((done) => {
      if (Module.curbsideSyncing || Module.curbsideSyncAgain) return done('a copy is under way');
      let written;
      try { written = +FS.stat('/data/store.db').mtime; } catch (e) { return done('no store file yet'); }
      const open = indexedDB.open('/data');
      open.onerror = () => done('IndexedDB: ' + open.error);
      open.onsuccess = () => {
        const get = open.result.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').get('/data/store.db');
        get.onerror = () => { open.result.close(); done('IndexedDB: ' + get.error); };
        get.onsuccess = () => {
          open.result.close();
          const saved = get.result;
          done(!saved ? 'not in IndexedDB yet' : +saved.timestamp >= written ? 'copied' : 'an older copy in IndexedDB');
        };
      };
    }));
    if (state === 'copied') return;
    if (Date.now() - t0 > ms) fail(`timed out waiting for the last write's copy to IndexedDB: ${state}`);
    await sleep(100);
  }
}

// Share of the picture in the lot's grey (asphalt and pavement), and the mean change in a box.
async function look(page, png, box, other) {
  return page.evaluate(async (a, b, box) => {
    const load = (data) => new Promise((res) => { const i = new Image(); i.onload = () => res(i); i.src = 'data:image/png;base64,' + data; });
    const pixels = async (data) => {
      const img = await load(data), c = document.createElement('canvas');
      c.width = img.width; c.height = img.height;
      const g = c.getContext('2d'); g.drawImage(img, 0, 0);
      return g.getImageData(0, 0, c.width, c.height);
    };
    const p = await pixels(a);
    let grey = 0;
    for (let i = 0; i < p.data.length; i += 4) {
      const r = p.data[i], g = p.data[i + 1], bl = p.data[i + 2];
      if (Math.max(r, g, bl) - Math.min(r, g, bl) < 24 && r > 70 && r < 215) grey++;
    }
    let change = 0;
    if (b && box) {
      const q = await pixels(b);
      let n = 0;
      for (let y = Math.max(0, box.y - box.r); y < Math.min(p.height, box.y + box.r); y++)
        for (let x = Math.max(0, box.x - box.r); x < Math.min(p.width, box.x + box.r); x++, n++) {
          const i = (y * p.width + x) * 4;
          change += Math.abs(p.data[i] - q.data[i]) + Math.abs(p.data[i + 1] - q.data[i + 1]) + Math.abs(p.data[i + 2] - q.data[i + 2]);
        }
      change /= Math.max(n, 1) * 3;
    }
    return { grey: grey / (p.width * p.height), change };
  }, png, other || null, box || null);
}

withChromium(async (browser) => {
  {
    const page = await browser.newPage();
    await page.setViewport({ width: 540, height: 960, hasTouch: true, isMobile: true });
    page.on('console', (m) => {
      const text = m.text();
      if (text.startsWith('probe: ')) probes.push(JSON.parse(text.slice(7)));
      else if (/error|warning/.test(text) && !/\[info\]/.test(text)) console.log('page:', text.slice(0, 200));
    });
    page.on('pageerror', (e) => fail('page error: ' + e.message));
    const t0 = Date.now();
    await page.goto(url, { waitUntil: 'load' });
    // The first probe line is printed once the first frame has been drawn.
    await waitFor((p) => p.level !== undefined, 30000, 'the first frame');
    const firstFrame = Date.now() - t0;
    const first = await waitFor((p) => p.level >= 1 && p.lot > 0, 30000, 'the first level');
    const frameMs = await page.evaluate(() => new Promise((res) => {
      const times = [];
      const step = (t) => { times.push(t); if (times.length < 121) requestAnimationFrame(step); else res((times[120] - times[0]) / 120); };
      requestAnimationFrame(step);
    }));
    console.log(`first frame after ${firstFrame} ms, first level after ${Date.now() - t0} ms (${frameMs.toFixed(1)} ms a frame): ${JSON.stringify(first)}`);
    const rect = await page.evaluate(() => { const r = document.getElementById('canvas').getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height }; });

    // Tap what the game points at until the level is over (or a minute has passed).
    let taps = 0, leftSeen = false, checked = false;
    const tStart = Date.now();
    while (!lastState().game_over && Date.now() - tStart < 60000) {
      const before = probes.length;
      const pointed = await waitFor((p, i) => i >= before - 1 && p.tap, 15000, 'a vehicle to tap', true);
      if (!pointed) break;  // nothing more to tap: a panel is up, or the level waits for its passengers
      const tap = pointed.tap;
      probes.splice(0, probes.length, ...probes.filter((p) => !p.tap));
      const x = rect.x + tap.x * rect.w / tap.width, y = rect.y + tap.y * rect.h / tap.height;
      const lot = lastState().lot;
      const beforeShot = !checked ? await page.screenshot({ encoding: 'base64' }) : null;
      await page.touchscreen.tap(x, y);
      taps++;
      const t1 = Date.now();
      while (lastState().lot >= lot && Date.now() - t1 < 5000) await sleep(50);
      if (lastState().lot < lot) leftSeen = true;
      if (!checked && leftSeen) {
        await sleep(1500);
        const afterShot = await page.screenshot({ encoding: 'base64' });
        const seen = await look(page, afterShot, { x: Math.round(x), y: Math.round(y), r: 18 }, beforeShot);
        console.log(`after the first tap at (${x.toFixed(0)}, ${y.toFixed(0)}): lot grey ${(seen.grey * 100).toFixed(1)} %, change where the vehicle stood ${seen.change.toFixed(1)}`);
        if (seen.grey < 0.2) fail('the screenshot does not show the lot');
        if (seen.change < 8) fail('the tapped vehicle is still where it stood');
        if (shot) fs.writeFileSync(shot, Buffer.from(afterShot, 'base64'));
        checked = true;
      }
      await sleep(300);
    }
    if (!leftSeen) fail('no tapped vehicle left the lot');
    await waitCopied(page, 10000);
    const played = lastState();
    console.log(`${taps} taps; before the reload: ${JSON.stringify(played)}`);
    if (played.money === 100 && played.guide.every((g) => !g)) fail('the play changed neither the coins nor a tutorial flag');
    // The browser's store keeps a rollback journal: IndexedDB holds the one store file, no log beside it.
    const kept = await page.evaluate(() => new Promise((done) => {
      const open = indexedDB.open('/data');
      open.onerror = () => done(['(IndexedDB: ' + open.error + ')']);
      open.onsuccess = () => {
        const keys = open.result.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').getAllKeys();
        keys.onsuccess = () => done(keys.result);
      };
    }));
    console.log(`saved in IndexedDB: ${kept.join(', ')}`);
    if (!kept.includes('/data/store.db') || kept.some((k) => /-(wal|shm|journal)$/.test(k)))
      fail('IndexedDB should hold the store file alone');

    probes.length = 0;
    await page.reload({ waitUntil: 'load' });
    const back = await waitFor((p) => p.level >= 1 && p.lot > 0, 30000, 'the first level after the reload');
    console.log(`after the reload: ${JSON.stringify(back)}`);
    if (back.money !== played.money) fail(`coins ${back.money} after the reload, ${played.money} before`);
    // The game may pass further tutorial steps on its own as it starts; none that was done may be lost.
    if (played.guide.some((g, i) => g && !back.guide[i])) fail('the tutorial flags were not kept');

    // The back key: the browser's back (a phone's back gesture) reaches the game
    // as Escape does on the desktop, the settings open and close, and the page stays.
    await waitState((p) => p.level >= 1 && !p.paused && !p.settings, 20000, 'the level in play after the reload');
    const here = page.url();
    for (const open of [true, false]) {
      await page.goBack();
      const state = await waitState((p) => p.settings === open, 5000, `the settings to ${open ? 'open' : 'close'} on the back key`);
      if (page.url() !== here) fail(`the back key left the page for ${page.url()}`);
      console.log(`back key: ${JSON.stringify(state)}`);
    }
    console.log('PASS: the page played, the profile survived the reload, the back key opened and closed the settings');
  }
}).catch((e) => fail(e.stack || String(e)));
