// The browser benchmark: the page with the lot filled (?bench=N) in headless
// chromium on SwiftShader: VEHICLES at three drawable sizes (a quarter of the
// pixels, the phone window, four times the pixels) and the level's own few
// vehicles at the phone's size. Prints the game's "bench:" figures for each:
// the frame interval as the page runs it, and the cost of one frame split
// into the game's update, issuing the draw calls, and the wait for SwiftShader
// to finish drawing (in the windows that wait). Medians over the windows, and
// the least of them (the one the rest of the machine disturbed least).
//   node browser-bench.js URL [VEHICLES]
const { withChromium, fail } = require('./chromium.js');

const [url, vehicles = '120'] = process.argv.slice(2);
const runs = [
  { width: 540, height: 960, scale: 1, vehicles },
  { width: 270, height: 480, scale: 1, vehicles },
  { width: 540, height: 960, scale: 2, vehicles },
  { width: 540, height: 960, scale: 1, vehicles: 1 },
];
const kWindows = 10;  // the first two warm up (shader compiles, the first passengers)
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (values) => { const v = [...values].sort((a, b) => a - b); return v[Math.floor(v.length / 2)]; };

withChromium(async (browser) => {
  for (const run of runs) {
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
    console.log(JSON.stringify({
      drawable: `${last.width}x${last.height}`, vehicles: last.vehicles, meshes: last.meshes,
      interval_ms: both(piped, 'interval_ms'), update_ms: both(piped, 'update_ms'), draw_calls_ms: both(piped, 'draw_ms'),
      waited_interval_ms: both(waited, 'interval_ms'), gpu_wait_ms: both(waited, 'gpu_wait_ms'),
    }));
  }
}).catch((e) => fail(e.stack || String(e)));
