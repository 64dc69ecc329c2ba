// The browser benchmark, in headless chromium on SwiftShader. Two parts:
//
// load: the page on a throttled phone profile (CPU 4x slower, 1.6 Mbit/s down
// with 560 ms latency, through chromium's own emulation), in a fresh profile:
// a cold load, a warm reload (the HTTP cache and the service worker filled)
// and a reload with the server unreachable. For each, the bytes on the wire
// (counted on the sockets of a small proxy in front of the server, so the
// service worker's own requests count too), the time to the first drawn frame
// and to the first playable level (the ?probe lines).
//
// frames: the page with the lot filled (?bench=N): VEHICLES at three drawable
// sizes (a quarter of the pixels, the phone window, four times the pixels),
// the level's own few vehicles at the phone's size, and a 390 x 844 phone at
// device pixel ratio 2 and 3 (the drawable stops at 2). Prints the game's
// "bench:" figures for each: the frame interval as the page runs it, and the
// cost of one frame split into the game's update, issuing the draw calls, and
// the wait for SwiftShader to finish drawing (in the windows that wait).
// Medians over the windows, and the least of them (the one the rest of the
// machine disturbed least).
//   node browser-bench.js URL [VEHICLES] [load|frames|dpr|all]   (dpr: the two 390 x 844 runs alone)
const http = require('http');
const { withChromium, fail } = require('./chromium.js');

const [url, vehicles = '120', part = 'all'] = process.argv.slice(2);
const runs = [
  { width: 540, height: 960, scale: 1, vehicles },
  { width: 270, height: 480, scale: 1, vehicles },
  { width: 540, height: 960, scale: 2, vehicles },
  { width: 540, height: 960, scale: 1, vehicles: 1 },
  { width: 390, height: 844, scale: 2, vehicles },
  { width: 390, height: 844, scale: 3, vehicles },
];
const kWindows = 10;  // the first two warm up (shader compiles, the first passengers)
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (values) => { const v = [...values].sort((a, b) => a - b); return v[Math.floor(v.length / 2)]; };

// A proxy that counts every byte it sends the browser, and can play dead.
function countingProxy(target) {
  const upstream = new URL(target);
  const sockets = new Set();
  let closedBytes = 0, down = false;
  const server = http.createServer((req, res) => {
    if (down) { req.socket.destroy(); return; }
    const out = http.request({ host: upstream.hostname, port: upstream.port, path: req.url, method: req.method, headers: req.headers },
      (answer) => { res.writeHead(answer.statusCode, answer.headers); answer.pipe(res); });
    out.on('error', () => res.destroy());
    req.pipe(out);
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => { closedBytes += socket.bytesWritten; sockets.delete(socket); });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    bytes: () => closedBytes + [...sockets].reduce((sum, s) => sum + s.bytesWritten, 0),
    setDown: (value) => { down = value; if (down) for (const s of sockets) s.destroy(); },
    close: () => new Promise((r) => { for (const s of sockets) s.destroy(); server.close(r); }),
  })));
}

async function loads(browser) {
  const proxy = await countingProxy(url);
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await page.emulateNetworkConditions({ download: 1.6e6 / 8, upload: 0.75e6 / 8, latency: 560 });
  let probes = [];
  page.on('console', (m) => { const t = m.text(); if (t.startsWith('probe: ')) probes.push(JSON.parse(t.slice(7))); });
  page.on('pageerror', (e) => fail('page error: ' + e.message));
  const waitProbe = async (test, ms, what) => {
    const t0 = Date.now();
    while (!probes.some(test)) {
      if (Date.now() - t0 > ms) fail('timed out waiting for ' + what);
      await sleep(20);
    }
  };
  const figures = {};
  const load = async (name, go) => {
    probes = [];
    const bytes0 = proxy.bytes(), t0 = Date.now();
    await go();
    await waitProbe((p) => p.level !== undefined, 180000, `the first frame (${name})`);
    const frame = Date.now() - t0;
    await waitProbe((p) => p.level >= 1 && p.lot > 0, 180000, `the first level (${name})`);
    const level = Date.now() - t0;
    // The service worker's fill (and anything else the load set off) counts too.
    const worker = await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 60000 }).then(() => true, () => false);
    await sleep(3000);
    figures[name] = { bytes: proxy.bytes() - bytes0, first_frame_s: +(frame / 1000).toFixed(2), first_level_s: +(level / 1000).toFixed(2), worker };
    console.log(JSON.stringify({ load: name, ...figures[name] }));
  };
  await load('cold', () => page.goto(`${proxy.url}?probe`, { waitUntil: 'load', timeout: 180000 }));
  await load('warm', () => page.reload({ waitUntil: 'load', timeout: 180000 }));
  proxy.setDown(true);
  await load('offline', () => page.reload({ waitUntil: 'load', timeout: 180000 }));
  await context.close();
  await proxy.close();
  return figures;
}

// The phone budgets: each printed met or missed; a miss fails the run.
const budgets = [
  { what: 'bytes on the wire, cold', figure: (f) => f.cold && f.cold.bytes, bound: 2.5e6 },
  { what: 'bytes on the wire, warm', figure: (f) => f.warm && f.warm.bytes, bound: 50e3 },
  { what: 'first drawn frame, cold (s)', figure: (f) => f.cold && f.cold.first_frame_s, bound: 6 },
  { what: 'first playable level, cold (s)', figure: (f) => f.cold && f.cold.first_level_s, bound: 12 },
  { what: 'first playable level, warm (s)', figure: (f) => f.warm && f.warm.first_level_s, bound: 4 },
  { what: 'first playable level, server unreachable (s)', figure: (f) => f.offline && f.offline.first_level_s, bound: 12 },
  { what: 'frame at ratio 3 over ratio 2', figure: (f) => f.dpr3_over_dpr2, bound: 1.3 },
];
let missed = 0;
function judge(figures) {
  for (const b of budgets) {
    const value = b.figure(figures);
    if (value === undefined || value === null) continue;
    const met = value <= b.bound;
    if (!met) missed++;
    console.log(`budget: ${b.what}: ${value} against ${b.bound}: ${met ? 'met' : 'MISSED'}`);
  }
}

async function frames(browser, only) {
  const results = [];
  for (const run of runs.filter(only || (() => true))) {
    const page = await browser.newPage();
    await page.setViewport({ width: run.width, height: run.height, deviceScaleFactor: run.scale, hasTouch: true, isMobile: true });
    const lines = [];
    page.on('console', (m) => { const t = m.text(); if (t.startsWith('bench: ')) lines.push(JSON.parse(t.slice(7))); });
    page.on('pageerror', (e) => fail('page error: ' + e.message));
    await page.goto(`${url}?bench=${run.vehicles}`, { waitUntil: 'load' });
    const t0 = Date.now();
    while (lines.length < kWindows) {
      if (Date.now() - t0 > 240000) fail(`only ${lines.length} bench lines after 4 minutes`);
      await sleep(200);
    }
    await page.close();
    const settled = lines.slice(2);
    const piped = settled.filter((l) => !l.gpu_wait), waited = settled.filter((l) => l.gpu_wait);
    const both = (rows, field) => {
      const values = rows.map((l) => l[field]);
      return `${median(values).toFixed(1)} (${Math.min(...values).toFixed(1)})`;
    };
    const last = settled[settled.length - 1];
    const row = {
      window: `${run.width}x${run.height}@${run.scale}`, drawable: `${last.width}x${last.height}`, vehicles: last.vehicles, meshes: last.meshes,
      interval_ms: both(piped, 'interval_ms'), update_ms: both(piped, 'update_ms'), draw_calls_ms: both(piped, 'draw_ms'),
      waited_interval_ms: both(waited, 'interval_ms'), gpu_wait_ms: both(waited, 'gpu_wait_ms'),
    };
    row.frame_ms = median(waited.map((l) => l.interval_ms));
    results.push(row);
    console.log(JSON.stringify(row));
  }
  const at = (scale) => results.find((r) => r.window === `390x844@${scale}`);
  if (at(2) && at(3)) {
    const ratio = +(at(3).frame_ms / at(2).frame_ms).toFixed(2);
    console.log(JSON.stringify({ dpr3_over_dpr2: ratio, drawable_dpr2: at(2).drawable, drawable_dpr3: at(3).drawable }));
    judge({ dpr3_over_dpr2: ratio });
  }
}

withChromium(async (browser) => {
  if (part === 'load' || part === 'all') judge(await loads(browser));
  if (part === 'frames' || part === 'all') await frames(browser);
  if (part === 'dpr') await frames(browser, (run) => run.width === 390);
}).then(() => { if (missed) fail(`${missed} browser budget(s) missed`); }, (e) => fail(e.stack || String(e)));
