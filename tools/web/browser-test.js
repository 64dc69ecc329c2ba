// The browser test: first asks the server for the page's files as a browser
// would and checks the encodings and cache headers that come back. Then opens
// the served page in Debian's chromium (headless, through puppeteer-core),
// waits for the first level, taps the vehicles the game points at (the ?probe
// lines give their screen positions; one tap is a near miss beside its
// vehicle) until the level is played, checks the canvas shows the lot, that a
// tapped vehicle left and that the page logged no error, then reloads and
// checks that the coins and tutorial flags came back from the saved profile,
// that the browser's back opens and closes the settings, and that chromium
// finds the page installable. In pages of their own: without IndexedDB, in
// landscape at device pixel ratio 3, the game plays (a near miss again), draws
// at ratio 2 and says progress is not kept; with a full disk it plays on and
// says so; without WebGL 2 a page says so in the player's language. Last, with the server stopped (CURBSIDE_SERVER_PID),
// a reload still reaches the first level.
// usage: node browser-test.js URL SCREENSHOT.png
const fs = require('fs');
const http = require('http');
const zlib = require('zlib');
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

// One GET as a browser sends it: the status, the headers and the body as sent.
function get(path, headers) {
  return new Promise((resolve, reject) => {
    http.get(new URL(path, url), { headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

// Hashed files for a year, the page and the worker revalidated, the smallest copy the browser takes.
async function checkDelivery() {
  const expect = (what, ok) => { if (!ok) fail('delivery: ' + what); };
  const page = await get('/', { 'Accept-Encoding': 'gzip, deflate, br' });
  expect(`the page as brotli (got ${page.headers['content-encoding']})`, page.status === 200 && page.headers['content-encoding'] === 'br');
  expect('the page revalidated', page.headers['cache-control'] === 'no-cache' && /accept-encoding/i.test(page.headers.vary || ''));
  const html = zlib.brotliDecompressSync(page.body).toString();
  const build = JSON.parse(/var curbsideBuild = (\{.*?\});/.exec(html)[1]);
  const wasm = '/' + build.files['index.wasm'];
  const cases = [
    { path: wasm, accept: 'gzip, deflate, br', encoding: 'br', cache: 'public, max-age=31536000, immutable' },
    { path: wasm, accept: 'gzip', encoding: 'gzip', cache: 'public, max-age=31536000, immutable' },
    { path: wasm, accept: undefined, encoding: undefined, size: build.sizes['index.wasm'] },
    { path: '/' + build.files['index.data'], accept: 'br', encoding: 'br', cache: 'public, max-age=31536000, immutable' },
    { path: '/sw.js', accept: 'br', encoding: 'br', cache: 'no-cache' },
    { path: '/manifest.webmanifest', accept: 'br', encoding: 'br', cache: 'no-cache' },
    { path: '/favicon.ico', accept: undefined, status: 200 },
  ];
  for (const c of cases) {
    const r = await get(c.path, c.accept ? { 'Accept-Encoding': c.accept } : {});
    const got = `${c.path} (${c.accept || 'no encoding'}): ${r.status} ${r.headers['content-encoding']} ${r.headers['cache-control']}`;
    expect(got, r.status === (c.status || 200) && r.headers['content-encoding'] === c.encoding &&
      (!c.cache || r.headers['cache-control'] === c.cache) && (!c.size || r.body.length === c.size));
  }
  const again = await get('/', { 'Accept-Encoding': 'br', 'If-None-Match': page.headers.etag });
  expect(`an unchanged page answered 304 (got ${again.status})`, again.status === 304);
  const brotli = (await get(wasm, { 'Accept-Encoding': 'br' })).body.length;
  console.log(`delivery: brotli, gzip and plain copies with their cache headers; the wasm ${build.sizes['index.wasm']} bytes, ${brotli} as brotli`);
}

// The page whose console lines go to `probes` (the others' are dropped).
let active = null;
function listen(page, errors) {
  page.on('console', (m) => {
    if (page !== active) return;
    const text = m.text();
    if (text.startsWith('probe: ')) probes.push(JSON.parse(text.slice(7)));
    else if (m.type() === 'error' || m.type() === 'warn') console.log(`page (${m.type()}):`, text.slice(0, 200));
    if (m.type() === 'error' && errors) errors.push(text);
  });
  page.on('pageerror', (e) => fail('page error: ' + e.message));
}

// Taps the near miss the game names beside the vehicle it points at, and waits for that vehicle to leave.
async function nearMissTap(page, what) {
  const rect = await page.evaluate(() => { const r = document.getElementById('canvas').getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height }; });
  probes.splice(0, probes.length, ...probes.filter((p) => !p.tap));
  const pointed = await waitFor((p) => p.tap && p.tap.miss, 20000, `a vehicle with a near miss to tap (${what})`);
  const tap = pointed.tap, scale = rect.w / tap.width;
  const lot = lastState().lot;
  await page.touchscreen.tap(rect.x + tap.miss.x * scale, rect.y + tap.miss.y * scale);
  await waitState((p) => p.lot < lot, 5000, `the vehicle to leave after a near-miss tap ${(tap.miss.gap * scale).toFixed(1)} css px beside it (${what})`);
  console.log(`near miss (${what}): a tap ${(tap.miss.gap * scale).toFixed(1)} css px beside ${tap.car} took it`);
}

// A fresh profile's page: `prepare` runs before the page's own script.
async function freshPage(browser, viewport, prepare) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport);
  if (prepare) await page.evaluateOnNewDocument(prepare);
  return { context, page };
}

withChromium(async (browser) => {
  await checkDelivery();
  {
    const page = await browser.newPage();
    await page.setViewport({ width: 540, height: 960, hasTouch: true, isMobile: true });
    const errors = [];
    active = page;
    listen(page, errors);
    page.on('response', (r) => { if (r.status() >= 400) errors.push(`${r.status()} for ${r.url()}`); });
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

    // Tap what the game points at until the level is over (or a minute has passed);
    // after the first tap has been checked, one tap is a near miss beside its vehicle.
    let withMiss = 0;
    let taps = 0, leftSeen = false, checked = false, nearMissed = false;
    const tStart = Date.now();
    while (!lastState().game_over && Date.now() - tStart < 60000) {
      const before = probes.length;
      const pointed = await waitFor((p, i) => i >= before - 1 && p.tap, 15000, 'a vehicle to tap', true);
      if (!pointed) break;  // nothing more to tap: a panel is up, or the level waits for its passengers
      const tap = pointed.tap;
      probes.splice(0, probes.length, ...probes.filter((p) => !p.tap));
      if (tap.miss) withMiss++;
      const near = checked && !nearMissed && tap.miss;
      const at = near ? tap.miss : tap;
      const x = rect.x + at.x * rect.w / tap.width, y = rect.y + at.y * rect.h / tap.height;
      const lot = lastState().lot;
      const beforeShot = !checked ? await page.screenshot({ encoding: 'base64' }) : null;
      await page.touchscreen.tap(x, y);
      taps++;
      const t1 = Date.now();
      while (lastState().lot >= lot && Date.now() - t1 < 5000) await sleep(50);
      if (lastState().lot < lot) leftSeen = true;
      if (near) {
        if (lastState().lot >= lot) fail(`a near-miss tap ${(tap.miss.gap * rect.w / tap.width).toFixed(1)} css px beside ${tap.car} took nothing`);
        console.log(`near miss (portrait): a tap ${(tap.miss.gap * rect.w / tap.width).toFixed(1)} css px beside ${tap.car} took it`);
        nearMissed = true;
      }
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
    if (!nearMissed) fail(`the game named no near miss to tap (${withMiss} of ${taps} pointed vehicles had one)`);
    if (errors.length) fail(`the page logged errors in a clean play: ${errors.slice(0, 3).join(' | ')}`);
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

    // Installable: the manifest and the service worker that controls the page pass chromium's own check.
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
    const { installabilityErrors } = await (await page.createCDPSession()).send('Page.getInstallabilityErrors');
    if (installabilityErrors.length) fail('not installable: ' + JSON.stringify(installabilityErrors));
    console.log('installable: the manifest and the service worker pass chromium\'s check');

    // Without IndexedDB, in landscape on a phone of device pixel ratio 3: the game plays, says progress
    // is not kept, shows the rotate hint, and draws at twice the css size, not three times.
    {
      const { context, page: bare } = await freshPage(browser, { width: 844, height: 390, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
        () => { Object.defineProperty(window, 'indexedDB', { value: undefined }); });
      probes.length = 0;
      active = bare;
      listen(bare);
      await bare.goto(url, { waitUntil: 'load' });
      await waitFor((p) => p.level >= 1 && p.lot > 0, 30000, 'the first level without IndexedDB');
      const said = await bare.evaluate(() => ({ notice: document.body.dataset.notice, text: document.getElementById('notice').textContent,
        rotate: getComputedStyle(document.getElementById('rotate')).display,
        drawable: Module.canvas.width / Module.canvas.getBoundingClientRect().width }));
      if (Math.abs(said.drawable - 2) > 0.05) fail(`at device pixel ratio 3 the drawable is ${said.drawable.toFixed(2)} times the css size, not 2`);
      if (said.notice !== 'noStorage' || !said.text) fail('without IndexedDB the page did not say progress is not kept: ' + JSON.stringify(said));
      if (said.rotate === 'none') fail('landscape shows no rotate hint');
      console.log(`without IndexedDB: the game plays; "${said.text}"`);
      await nearMissTap(bare, 'landscape');
      await context.close();
    }

    // A full disk: IndexedDB opens but refuses every write. The game plays on and says progress is not kept.
    {
      const { context, page: full } = await freshPage(browser, { width: 390, height: 844, hasTouch: true, isMobile: true }, () => {
        IDBObjectStore.prototype.put = function () { throw new DOMException('the disk is full', 'QuotaExceededError'); };
      });
      probes.length = 0;
      active = full;
      listen(full);
      await full.goto(url, { waitUntil: 'load' });
      await waitFor((p) => p.level >= 1 && p.lot > 0, 30000, 'the first level with a full disk');
      // A tap changes the profile, and its copy to IndexedDB fails.
      await nearMissTap(full, 'portrait, full disk');
      await full.waitForFunction(() => document.body.dataset.notice, { timeout: 15000 });
      const said = await full.evaluate(() => ({ notice: document.body.dataset.notice, text: document.getElementById('notice').textContent }));
      if (said.notice !== 'quota') fail('a full disk was not told: ' + JSON.stringify(said));
      console.log(`a full disk: the game plays on; "${said.text}"`);
      await context.close();
    }

    // Without WebGL 2: a page in the player's language (Chinese here), and the game's script never starts.
    {
      const { context, page: plain } = await freshPage(browser, { width: 390, height: 844, hasTouch: true, isMobile: true }, () => {
        const get = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) { return kind === 'webgl2' ? null : get.call(this, kind, ...rest); };
        Object.defineProperty(navigator, 'language', { get: () => 'zh-CN' });
      });
      active = plain;
      listen(plain);
      await plain.goto(url, { waitUntil: 'load' });
      await plain.waitForFunction(() => document.body.dataset.failure, { timeout: 10000 });
      const shown = await plain.evaluate(() => ({ failure: document.body.dataset.failure, text: document.getElementById('failure-text').textContent,
        visible: document.getElementById('failure').getBoundingClientRect().height > 0, started: typeof Module.calledRun !== 'undefined' }));
      if (shown.failure !== 'noWebgl' || !shown.visible || !/[\u4e00-\u9fff]/.test(shown.text) || shown.started)
        fail('without WebGL 2: ' + JSON.stringify(shown));
      console.log(`without WebGL 2: "${shown.text}"`);
      await context.close();
    }

    // Offline: the server is gone; the service worker brings the game back.
    const server = +process.env.CURBSIDE_SERVER_PID;
    if (!server) fail('CURBSIDE_SERVER_PID is not set (tools/web/browser-test.sh sets it)');
    process.kill(server, 'SIGTERM');
    for (let i = 0; i < 50; i++) {
      const down = await get('/', {}).then(() => false, () => true);
      if (down) break;
      await sleep(100);
    }
    probes.length = 0;
    active = page;
    await page.reload({ waitUntil: 'load' });
    const offline = await waitFor((p) => p.level >= 1 && p.lot > 0, 30000, 'the first level with the server stopped');
    console.log(`offline reload: ${JSON.stringify(offline)}`);
    console.log('PASS: delivered compressed and cached; the page played (a near miss too), logged no error, kept the profile ' +
      'over a reload, the back key opened and closed the settings; installable; plays without IndexedDB in landscape and with a full disk; ' +
      'says when WebGL 2 is missing; plays offline');
  }
}).catch((e) => fail(e.stack || String(e)));
