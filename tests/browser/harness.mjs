// Shared fixtures of the browser tests: the real binary serving on a loopback
// port, Debian's chromium driven by playwright-core, the known answers, and two
// independent QR decoders.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { createCipheriv, createDecipheriv, hkdfSync, randomBytes } from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { after, before } from 'node:test';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const ZERAN_BINARY = process.env.ZERAN_BINARY;
const VECTORS_DIR = process.env.ZERAN_VECTORS_DIR;
if (!ZERAN_BINARY || !VECTORS_DIR) throw new Error('ZERAN_BINARY and ZERAN_VECTORS_DIR must be set (ctest sets both)');

export const CHROMIUM_FLAGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

export function vectors(name) {
  return JSON.parse(fs.readFileSync(path.join(VECTORS_DIR, name), 'utf8')).cases;
}

// The phrase the engine must give for fn ("derive_zeran", "derive_bip39") and args.
export function knownPhrase(fn, args) {
  const found = vectors('known-answers.json').find((c) => c.fn === fn
    && Object.entries(args).every(([k, v]) => c.args[k] === v)
    && c.args.derivation_salt === undefined && (c.args.r ?? 0) === 0);
  assert.ok(found, `no known answer for ${fn} ${JSON.stringify(args)}`);
  return found.expect;
}

// What the page shows when its server no longer answers for itself.
export const SERVER_STOPPED = '✕ The server that opened this page has stopped. Start zeran again and open the new URL.';

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Resolves once file exists (it is renamed into place whole), or fails after ms.
function fileAppears(file, ms, failure) {
  return new Promise((resolve, reject) => {
    const settle = (finish) => {
      clearTimeout(timer);
      watcher.close();
      finish();
    };
    const watcher = fs.watch(path.dirname(file), () => {
      if (fs.existsSync(file)) settle(resolve);
    });
    const timer = setTimeout(() => settle(() => reject(new Error(failure))), ms);
    // Looked at once the watch runs, so that no rename falls between the two.
    if (fs.existsSync(file)) settle(resolve);
  });
}

// Starts `zeran --listen 127.0.0.1:PORT` and reads the token from its banner.
async function startServer() {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'zeran-browser-'));
  // The server starts the desktop's browser opener; one that keeps the link
  // it is given stands in.
  const opened = path.join(tmp, 'opened');
  fs.writeFileSync(path.join(tmp, 'xdg-open'), `#!/bin/sh\nprintf '%s' "$1" > '${opened}.part'\nmv '${opened}.part' '${opened}'\n`, { mode: 0o755 });
  const port = await freePort();
  const child = spawn(ZERAN_BINARY, ['--listen', `127.0.0.1:${port}`], {
    env: { ...process.env, PATH: `${tmp}:${process.env.PATH}`, TERM: 'dumb' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  const token = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no token in the banner after 20 s:\n${output}`)), 20000);
    const look = (chunk) => {
      output += chunk.toString();
      const m = output.match(/\?token=([0-9a-f]{64})/);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    };
    child.stdout.on('data', look);
    child.stderr.on('data', look);
    child.once('exit', (code) => { clearTimeout(timer); reject(new Error(`server exited with ${code}:\n${output}`)); });
  });
  const origin = `http://127.0.0.1:${port}`;
  // The server listens before it prints its banner: no waiting needed.
  assert.ok((await fetch(`${origin}/health`)).ok);
  return {
    origin,
    port,
    token,
    url: `${origin}/?token=${token}`,
    // A page load of its own, as anyone with the token gets it: its id and key.
    async page() {
      return pageKeysOf(await (await fetch(`${origin}/?token=${token}`)).text());
    },
    // The one-time link the browser was started with.
    async openerUrl() {
      await fileAppears(opened, 10000, 'the opener was never started');
      return fs.readFileSync(opened, 'utf8');
    },
    running: () => child.exitCode === null && child.signalCode === null,
    async stop() {
      child.kill('SIGTERM');
      await new Promise((r) => (child.exitCode !== null || child.signalCode !== null ? r() : child.once('exit', r)));
      fs.rmSync(tmp, { recursive: true, force: true });
    },
  };
}

async function launchBrowser() {
  // playwright gives every launch a fresh, temporary profile directory.
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_FLAGS });
}

// A fresh context and page. Every console error and page error is collected
// for the caller to check, and the address of every request the page makes.
async function openPage(browser, { width = 390, height = 844, scale = 2, clipboard = false } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale });
  if (clipboard) await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  const page = await context.newPage();
  const problems = [];
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => {
    const text = m.text();
    if (m.type() === 'error') problems.push(`console: ${text}`);
    else if (/Content Security Policy/i.test(text)) problems.push(`csp: ${text}`);
  });
  return { context, page, problems, requests };
}

// Nothing may be left behind by the page: no cookies, no storage of any kind.
export async function assertNothingStored(context, page) {
  assert.deepEqual(await context.cookies(), []);
  const left = await page.evaluate(async () => ({
    local: localStorage.length,
    session: sessionStorage.length,
    idb: (await indexedDB.databases()).length,
    caches: (await caches.keys()).length,
    workers: (await navigator.serviceWorker.getRegistrations()).length,
    cookie: document.cookie,
  }));
  assert.deepEqual(left, { local: 0, session: 0, idb: 0, caches: 0, workers: 0, cookie: '' });
}

// Opens the page in a fresh context, runs body(page, context, requests), then checks
// that nothing was stored, nothing unexpected reached the console and every
// request went to the server's own loopback origin.
// options: screen and clipboard (see openPage); clock: the test drives the
// page's timers; fixedTime: Date is fixed there; rewrite: a function that
// changes the served page; phrase: answer every generate call with it;
// initScript: a function run in the page before its own script;
// expectConsole: console lines the case itself provokes; viaOpener: open the
// one-time link the server gave the desktop's browser instead of the token's.
async function withPage(browser, server, options, body) {
  const { context, page, problems, requests } = await openPage(browser, options);
  try {
    if (options.initScript) await page.addInitScript(options.initScript);
    if (options.clock) await page.clock.install();
    if (options.fixedTime) await page.clock.setFixedTime(options.fixedTime);
    // Every page load passes through here, so that the test knows the key
    // the server gave this page (page.zeranKeys) and can answer for it.
    await page.route((url) => url.pathname === '/', async (route) => {
      const reply = await route.fetch();
      const html = await reply.text();
      page.zeranKeys = pageKeysOf(html) ?? page.zeranKeys;
      route.fulfill({ response: reply, body: options.rewrite ? options.rewrite(html) : html });
    });
    if (options.phrase) await answerWith(page, server, options.phrase);
    await page.goto(options.viaOpener ? await server.openerUrl() : server.url, { waitUntil: 'domcontentloaded' });
    // Stop the page's clock a minute ahead of where it is (far enough to stay
    // ahead on a loaded machine); the test moves it on from there.
    if (options.clock) await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 60000);
    await body(page, context, requests);
    await assertNothingStored(context, page);
    assert.deepEqual(problems.filter((p) => !(options.expectConsole && options.expectConsole.test(p))), []);
    assert.deepEqual(requests.filter((url) => new URL(url).origin !== server.origin), []);
  } finally {
    await context.close();
  }
}

// The real server and the browser of a test file: both started before its
// first test and stopped after its last. withPage(options, body) opens the
// page from that server (see withPage above); withOwnServer(options, body)
// does the same with a server of the test's own, which the test may stop,
// and body(page, server, context, requests) receives it.
export function liveSuite() {
  const live = {
    server: undefined,
    browser: undefined,
    withPage: (options, body) => withPage(live.browser, live.server, options, body),
    async withOwnServer(options, body) {
      const server = await startServer();
      try {
        await withPage(live.browser, server, options, (page, context, requests) => body(page, server, context, requests));
      } finally {
        await server.stop();
      }
    },
  };
  before(async () => {
    live.server = await startServer();
    live.browser = await launchBrowser();
  });
  after(async () => {
    await live.browser?.close();
    await live.server?.stop();
  });
  return live;
}

// Fills the home view and waits for the phrase view.
export async function generate(page, { secret, passphrase = '', bip39 = false, count }) {
  await page.click(bip39 ? '#modeBip39' : '#modeZeran');
  if (count !== undefined) await page.selectOption('#wordCount', String(count));
  await page.fill('#secret', secret);
  await page.fill('#secretConfirm', secret);
  await page.fill('#passphrase', passphrase);
  await page.click('#generateBtn');
  await page.waitForSelector('#phraseView:not([hidden])', { timeout: 30000 });
}

export const shownWords = (page) => page.$$eval('#wordCards .w', (nodes) => nodes.map((n) => n.textContent));
export const text = (page, selector) => page.$eval(selector, (n) => n.textContent);

// The id and key a served page carries, or null.
export function pageKeysOf(html) {
  const id = html.match(/const PAGE_ID = "([0-9a-f]{32})"/)?.[1];
  const key = html.match(/const PAGE_KEY = "([0-9a-f]{64})"/)?.[1];
  return id && key ? { id, key: Buffer.from(key, 'hex') } : null;
}

// One direction's key of a sealed call, from Node's own HKDF.
function callKey(key, nonceHex, direction, path) {
  return Buffer.from(hkdfSync('sha256', key, Buffer.from(nonceHex, 'hex'),
    Buffer.from(`zeran sealed call ${direction} ${path}`), 32));
}

// IV || AES-256-GCM(content) || tag under one direction's key.
export function sealWith(keys, nonceHex, direction, path, content) {
  const iv = randomBytes(12);
  const cipher = createCipheriv('aes-256-gcm', callKey(keys.key, nonceHex, direction, path), iv);
  return Buffer.concat([iv, cipher.update(content), cipher.final(), cipher.getAuthTag()]);
}

// The content of a sealed body, or null when it does not open.
export function openWith(keys, nonceHex, direction, path, sealed) {
  try {
    const decipher = createDecipheriv('aes-256-gcm', callKey(keys.key, nonceHex, direction, path), sealed.subarray(0, 12));
    decipher.setAuthTag(sealed.subarray(sealed.length - 16));
    return Buffer.concat([decipher.update(sealed.subarray(12, sealed.length - 16)), decipher.final()]);
  } catch (e) {
    return null;
  }
}

// The sealed reply a server holding `keys` gives to a call with this nonce:
// the handler's status, headers and body inside.
export function sealedReply(keys, nonceHex, path, { status = 200, headers = {}, body }) {
  const lower = Object.fromEntries(Object.entries(headers).map(([k, v]) => [k.toLowerCase(), v]));
  return sealWith(keys, nonceHex, 'reply', path, Buffer.from(JSON.stringify({ status, headers: lower, body })));
}

// Answers an intercepted sealed call of `page` as its server would.
export function fulfilSealed(route, page, reply) {
  const nonce = route.request().headers()['x-page-nonce'] ?? '';
  return route.fulfill({
    status: 200,
    contentType: 'application/octet-stream',
    body: sealedReply(page.zeranKeys, nonce, new URL(route.request().url()).pathname, reply),
  });
}

// Answers the page's generate call with the given phrase instead of deriving:
// the page's own logic is under test, not the engine.
export async function answerWith(page, server, phrase) {
  await page.route('**/api/generate', (route) => fulfilSealed(route, page, {
    body: JSON.stringify({ success: true, result: phrase }) + '\n',
  }));
}

// Decodes a PNG screenshot with jsQR (in a blank page without the app's policy)
// and with zbarimg; returns both results (null where nothing was found).
export async function decodeQr(browser, png) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.addScriptTag({ path: require.resolve('jsqr/dist/jsQR.js') });
  const js = await page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const canvas = document.createElement('canvas');
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    const ctx = canvas.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const data = ctx.getImageData(0, 0, canvas.width, canvas.height);
    const code = jsQR(data.data, canvas.width, canvas.height, { inversionAttempts: 'dontInvert' });
    return code ? code.data : null;
  }, png.toString('base64'));
  await context.close();

  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'zeran-qr-')), 'code.png');
  fs.writeFileSync(file, png);
  let zbar = null;
  try {
    zbar = execFileSync('zbarimg', ['--raw', '-q', '-Sbinary', file], { encoding: 'utf8' }).replace(/\n$/, '');
  } catch (e) {
    zbar = null;  // exit status 4: no code found
  } finally {
    fs.rmSync(path.dirname(file), { recursive: true, force: true });
  }
  return { jsqr: js, zbar };
}
