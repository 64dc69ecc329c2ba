// Debian's chromium through puppeteer-core, as the browser test and the
// browser benchmark start it: headless, WebGL on SwiftShader (no GPU here), a
// phone's portrait window, sound allowed without a gesture, a fresh profile.
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const fail = (message) => { console.error('FAIL: ' + message); process.exit(1); };

// Runs body(browser) and closes the browser and its profile after it.
async function withChromium(body) {
  if (!fs.existsSync(chromium)) fail(chromium + ' is missing (apt-get install chromium)');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'curbside-chromium-'));
  const args = ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--window-size=540,960', '--autoplay-policy=no-user-gesture-required'];
  // Chromium refuses to run as root inside its sandbox.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir: profile });
  try {
    return await body(browser);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

module.exports = { withChromium, fail };
