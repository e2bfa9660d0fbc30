// The page talks only to the server that served it: a program that takes the
// port once the server has stopped gets no secret it can read and cannot make
// the page show its words, even with a page of its own from a stolen link; a
// used link never stops the server; every request of the page goes to its own
// loopback origin, fonts included, and the fonts render.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { once } from 'node:events';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, it } from 'node:test';
import {
  SERVER_STOPPED, generate, knownPhrase, liveSuite, openWith, pageKeysOf, sealWith, sealedReply,
  shownWords, text,
} from './harness.mjs';

const MODULES = path.join(path.dirname(fileURLToPath(import.meta.url)), '../../assets/node_modules');
const SECRET = 'correct horse battery staple';
// Typed once the server has stopped: it must reach nobody.
const LATE_SECRET = 'Tr0ub4dor never for a stand-in';
const FAKE = '{"success":true,"result":"abandon ability able about above absent"}\n';

// The shared server serves the tests that keep it running; a test that stops
// its server has one of its own.
const live = liveSuite();

const nonceOf = (req) => req.headers['x-page-nonce'] ?? '';

// A program that listens where the server was: it keeps every byte it is sent
// and answers through answer(request, body) => { status, headers, body }.
function startStandIn(port, answer) {
  const received = [];
  const requests = [];
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const body = Buffer.concat(chunks);
      requests.push({ method: req.method, url: req.url, headers: req.headers, body });
      const reply = answer(req, body);
      res.writeHead(reply.status ?? 200, { 'Content-Type': 'application/octet-stream', ...reply.headers });
      res.end(reply.body ?? '');
    });
  });
  server.on('connection', (socket) => socket.on('data', (d) => received.push(d)));
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve({
      requests,
      received: () => Buffer.concat(received),
      close: () => new Promise((r) => {
        server.closeAllConnections();
        server.close(r);
      }),
    }));
  });
}

// A sealed generate call of the real server, made with `keys` and a nonce of
// the test's own, and its reply: what a program could replay had it seen it.
async function recordSealedReply(server, keys) {
  const nonce = randomBytes(32).toString('hex');
  const content = JSON.stringify({ secret: SECRET, mode: 1, wordCount: 12 });
  const reply = await fetch(`${server.origin}/api/generate`, {
    method: 'POST',
    headers: {
      'X-Access-Token': server.token, 'X-Page-Id': keys.id, 'X-Page-Nonce': nonce,
      'Content-Type': 'application/octet-stream',
    },
    body: sealWith(keys, nonce, 'request', '/api/generate', content),
  });
  const sealed = Buffer.from(await reply.arrayBuffer());
  // Opened with Node's own HKDF and AES-GCM: the real server's answer.
  const opened = JSON.parse(openWith(keys, nonce, 'reply', '/api/generate', sealed));
  assert.equal(opened.status, 200);
  assert.match(opened.body, /^\{"success":true,"result":"[a-z ]+"\}\n$/);
  return sealed;
}

describe('a program on the port after the server stops', () => {
  const standIns = [
    {
      name: 'answers everything with made-up words',
      answer: () => ({ headers: { 'Content-Type': 'text/plain' }, body: FAKE }),
    },
    {
      // Someone read the one-time link from the browser's command line and
      // opened it first: a page of its own, with the token and a key.
      name: 'seals made-up words under the key of a page it got from the stolen link',
      answer: (req, body, { stolen }) => ({ body: sealedReply(stolen, nonceOf(req), '/api/generate', { body: FAKE }) }),
    },
    {
      name: "replays a sealed phrase of the real server for this very page",
      answer: (req, body, { recorded }) => ({ body: recorded }),
    },
  ];
  for (const c of standIns) {
    it(`reads no secret and shows no words when it ${c.name}`, async () => {
      let standIn;
      try {
        await live.withOwnServer({}, async (page, server) => {
          const stolen = pageKeysOf(await (await fetch(await server.openerUrl())).text());
          assert.ok(stolen, 'the stolen link gave no page');
          const phrase = knownPhrase('derive_bip39', { secret: SECRET, passphrase: '', n: 12 });
          await generate(page, { secret: SECRET, bip39: true, count: 12 });
          assert.deepEqual(await shownWords(page), phrase.split(' ').slice(0, 3));
          await page.click('#doneBtn');
          const recorded = await recordSealedReply(server, page.zeranKeys);

          await server.stop();
          standIn = await startStandIn(server.port, (req, body) => c.answer(req, body, { stolen, recorded }));
          await page.fill('#secret', LATE_SECRET);
          await page.fill('#secretConfirm', LATE_SECRET);
          await page.fill('#passphrase', 'late passphrase');
          await page.click('#generateBtn');
          await page.waitForFunction(() => document.getElementById('homeStatus').textContent !== '');

          assert.equal(await text(page, '#homeStatus'), SERVER_STOPPED);
          assert.ok(await page.isVisible('#homeView'));
          assert.equal(await page.isVisible('#phraseView'), false);
          assert.equal(await page.$$eval('#wordCards .w', (n) => n.length), 0);
          assert.ok(!(await page.content()).includes('abandon ability'));
          assert.deepEqual([await page.inputValue('#secret'), await page.inputValue('#passphrase')], ['', '']);

          // It got one call, sealed: nothing in the clear, and the key of the
          // page it has opens nothing of it. Only this page's key does.
          assert.deepEqual(standIn.requests.map((r) => [r.method, r.url]), [['POST', '/api/generate']]);
          const [call] = standIn.requests;
          const got = standIn.received().toString('latin1');
          for (const secret of [LATE_SECRET, 'Tr0ub4dor', 'late passphrase', SECRET, 'secret']) {
            assert.ok(!got.includes(secret), `the stand-in received ${secret}`);
          }
          assert.equal(call.headers['x-page-id'], page.zeranKeys.id);
          assert.equal(openWith(stolen, call.headers['x-page-nonce'], 'request', '/api/generate', call.body), null);
          const sent = JSON.parse(openWith(page.zeranKeys, call.headers['x-page-nonce'], 'request', '/api/generate', call.body));
          assert.deepEqual([sent.secret, sent.passphrase], [LATE_SECRET, 'late passphrase']);
          // As the body ends, the console is checked and the origin of every request.
        });
      } finally {
        await standIn?.close();
      }
    });
  }
});

describe('the address', () => {
  it('opens from the one-time link and keeps neither link nor token in the address', async () => {
    const opened = { viaOpener: true, expectConsole: /401|Failed to load resource/ };
    await live.withOwnServer(opened, async (page, server, context, requests) => {
      const link = await server.openerUrl();
      assert.match(link, /^http:\/\/127\.0\.0\.1:\d+\/\?ticket=[0-9a-f]{64}$/);
      assert.ok(!link.includes(server.token));
      assert.equal(requests[0], link, 'the page was not opened from the link');
      await page.waitForFunction(() => location.search === '');
      assert.equal(page.url(), `${server.origin}/`);
      // The page works from memory.
      const phrase = knownPhrase('derive_bip39', { secret: SECRET, passphrase: '', n: 12 });
      await generate(page, { secret: SECRET, bip39: true, count: 12 });
      assert.deepEqual(await shownWords(page), phrase.split(' ').slice(0, 3));
      // A reload sends neither: the browser is told the page cannot be
      // reloaded and how to open it again, and the server, which saw no
      // second use of the link, keeps serving.
      await page.reload({ waitUntil: 'domcontentloaded' });
      assert.equal(await page.title(), 'ZERAN · This page cannot be reloaded');
      assert.match(await page.textContent('p'), /key lives only in the open page.*To open it again, open the URL with the token that zeran printed/s);
      assert.ok((await fetch(`${server.origin}/health`)).ok);
      assert.ok(server.running());
      // The same for the token's address.
      await page.goto(server.url, { waitUntil: 'domcontentloaded' });
      await page.waitForFunction(() => location.search === '');
      assert.equal(page.url(), `${server.origin}/`);
    });
  });

  it('keeps serving the page when the used link comes back', async () => {
    await live.withOwnServer({ viaOpener: true }, async (page, server) => {
      const link = await server.openerUrl();
      // Whoever presents the link now (a program that read it from the
      // browser's command line) gets the short page, and nothing stops.
      for (let i = 0; i < 3; i += 1) {
        const again = await fetch(link, { headers: { Accept: 'text/html' } });
        assert.equal(again.status, 410);
        assert.ok(!(await again.text()).includes(server.token));
      }
      assert.ok(server.running());
      const phrase = knownPhrase('derive_bip39', { secret: SECRET, passphrase: '', n: 12 });
      await generate(page, { secret: SECRET, bip39: true, count: 12 });
      assert.deepEqual(await shownWords(page), phrase.split(' ').slice(0, 3));
      assert.ok(server.running());
    });
  });
});

describe('a token holder with a thousand connections', () => {
  // Half of them hold a request whose body never comes, half sit idle after
  // one: all count against the token's one share, so the page still gets
  // its own connections.
  it('leaves the page served within seconds', async () => {
    const sockets = [];
    try {
      await live.withOwnServer({}, async (page, server) => {
        const head = (i) => (i % 2
          ? `GET /health HTTP/1.1\r\nHost: 127.0.0.1:${server.port}\r\nX-Access-Token: ${server.token}\r\n\r\n`
          : `POST /api/generate HTTP/1.1\r\nHost: 127.0.0.1:${server.port}\r\nX-Access-Token: ${server.token}\r\n`
            + 'Content-Type: application/json\r\nContent-Length: 100\r\n\r\n');
        const settled = [];
        for (let i = 0; i < 1000; i += 1) {
          const socket = net.connect(server.port, '127.0.0.1');
          socket.on('error', () => {});
          socket.on('data', () => {});
          sockets.push(socket);
          settled.push(new Promise((resolve) => {
            socket.once('connect', () => socket.write(head(i), resolve));
            socket.once('close', resolve);
          }));
        }
        await Promise.all(settled);
        const started = Date.now();
        const phrase = knownPhrase('derive_bip39', { secret: SECRET, passphrase: '', n: 12 });
        await generate(page, { secret: SECRET, bip39: true, count: 12 });
        const took = Date.now() - started;
        assert.deepEqual(await shownWords(page), phrase.split(' ').slice(0, 3));
        const open = sockets.filter((s) => !s.destroyed && s.readyState === 'open').length;
        console.log(`# the page was served after ${took} ms; ${open} of the 1000 connections still open`);
        assert.ok(took < 10000, `the page waited ${took} ms`);
        assert.ok(server.running());
      });
    } finally {
      for (const socket of sockets) socket.destroy();
    }
  });
});

describe('a program on the port that never answers', () => {
  it('counts as a stopped server after 90 seconds', async () => {
    const held = [];
    let standIn;
    try {
      await live.withOwnServer({ clock: true, expectConsole: /Failed to load resource/ }, async (page, server) => {
        await server.stop();
        standIn = net.createServer((socket) => held.push(socket));
        await new Promise((resolve, reject) => {
          standIn.once('error', reject);
          standIn.listen(server.port, '127.0.0.1', resolve);
        });
        await page.fill('#secret', LATE_SECRET);
        await page.fill('#secretConfirm', LATE_SECRET);
        const called = once(standIn, 'connection', { signal: AbortSignal.timeout(10000) });
        await page.click('#generateBtn');
        await called.catch(() => assert.fail('the page never called'));
        await page.clock.runFor(89000);
        assert.equal(await text(page, '#homeStatus'), '');
        assert.equal(await text(page, '#generateBtn'), 'Deriving…');
        await page.clock.runFor(1000);
        await page.waitForFunction(() => document.getElementById('homeStatus').textContent !== '');
        assert.equal(await text(page, '#homeStatus'), SERVER_STOPPED);
        assert.equal(await page.inputValue('#secret'), '');
        assert.equal(await page.isDisabled('#generateBtn'), false);
      });
    } finally {
      for (const socket of held) socket.destroy();
      await new Promise((r) => (standIn ? standIn.close(r) : r()));
    }
  });
});

const HASH_MODULES = ['hkdf', 'hmac', 'sha2', '_md', '_u64', 'utils'];
const CIPHER_MODULES = ['aes', '_polyval', 'utils'];

describe('requests and fonts', () => {
  const FACES = [
    ['IBM Plex Mono', 400, 'monospace', 'ibm-plex-mono'],
    ['IBM Plex Mono', 600, 'monospace', 'ibm-plex-mono'],
    ['IBM Plex Mono', 700, 'monospace', 'ibm-plex-mono'],
    ['Syne', 600, 'sans-serif', 'syne'],
    ['Syne', 700, 'sans-serif', 'syne'],
    ['Syne', 800, 'sans-serif', 'syne'],
  ];
  const fontPath = ([, weight, , pkg]) => `/fonts/${pkg}-latin-${weight}-normal.woff2`;

  it('serves the fonts and scripts it ships byte for byte, without the token', async () => {
    const files = [
      ...FACES.map((face) => [fontPath(face), `@fontsource/${face[3]}/files/${path.basename(fontPath(face))}`, 'font/woff2']),
      ...HASH_MODULES.map((m) => [`/noble-hashes/${m}.js`, `@noble/hashes/${m}.js`, 'text/javascript; charset=utf-8']),
      ...CIPHER_MODULES.map((m) => [`/noble-ciphers/${m}.js`, `@noble/ciphers/${m}.js`, 'text/javascript; charset=utf-8']),
      ['/qrcode.js', 'qrcode-generator/dist/qrcode.js', 'text/javascript; charset=utf-8'],
    ];
    for (const [url, file, type] of files) {
      const reply = await fetch(live.server.origin + url);
      assert.equal(reply.status, 200, url);
      assert.equal(reply.headers.get('content-type'), type, url);
      assert.equal(reply.headers.get('x-content-type-options'), 'nosniff', url);
      assert.ok(Buffer.from(await reply.arrayBuffer()).equals(fs.readFileSync(path.join(MODULES, file))), url);
    }
    const csp = (await fetch(live.server.url)).headers.get('content-security-policy');
    assert.match(csp, /font-src 'self'/);
    assert.doesNotMatch(csp, /https?:/);
  });

  it('makes every request to its own origin and draws its text in the served fonts', async () => {
    await live.withPage({}, async (page, context, requests) => {
      await page.waitForFunction(() => [...document.fonts].every((f) => f.status === 'loaded'), null, { timeout: 10000 });
      await generate(page, { secret: SECRET, bip39: true, count: 12 });
      await page.click('#tabQr');
      await page.waitForFunction(() => document.querySelector('#qrCode').childElementCount > 0);

      const paths = requests.map((url) => new URL(url).pathname);
      for (const face of FACES) assert.ok(paths.includes(fontPath(face)), `${fontPath(face)} was not requested`);
      assert.ok(paths.includes('/qrcode.js'));
      assert.ok(paths.includes('/api/generate'));
      assert.ok(!paths.includes('/api/page-proof'));
      // The token travels in a header only, after the first page load.
      assert.deepEqual(requests.filter((url) => url.includes('token=')), [live.server.url]);

      // Each face is loaded, and a run of its glyphs differs in shape from the
      // same run in the fallback face.
      const drawn = await page.evaluate((faces) => faces.map(([family, weight, fallback]) => {
        const ctx = document.createElement('canvas').getContext('2d');
        const metrics = (font) => {
          ctx.font = font;
          const m = ctx.measureText('Wag 0123 abandon');
          return [m.width, m.actualBoundingBoxAscent, m.actualBoundingBoxDescent, m.actualBoundingBoxRight]
            .map((v) => v.toFixed(2)).join(' ');
        };
        return {
          loaded: document.fonts.check(`${weight} 40px "${family}"`),
          differs: metrics(`${weight} 40px "${family}", ${fallback}`) !== metrics(`${weight} 40px ${fallback}`),
        };
      }), FACES);
      assert.deepEqual(drawn, FACES.map(() => ({ loaded: true, differs: true })));
    });
  });

  // The page is no secure context when opened over a LAN address; there it
  // seals its calls with the HKDF and AES-GCM modules the program ships.
  const notSecure = () => Object.defineProperty(window, 'isSecureContext', { get: () => false });

  it('seals its calls with the shipped modules where the browser offers no crypto', async () => {
    const phrase = knownPhrase('derive_bip39', { secret: SECRET, passphrase: '', n: 12 });
    await live.withPage({ initScript: notSecure }, async (page, context, requests) => {
      assert.equal(await page.evaluate(() => window.isSecureContext), false);
      await generate(page, { secret: SECRET, bip39: true, count: 12 });
      assert.deepEqual(await shownWords(page), phrase.split(' ').slice(0, 3));
      const paths = requests.map((url) => new URL(url).pathname);
      for (const m of HASH_MODULES) assert.ok(paths.includes(`/noble-hashes/${m}.js`), m);
      for (const m of CIPHER_MODULES) assert.ok(paths.includes(`/noble-ciphers/${m}.js`), m);
    });
  });

  for (const changed of ['noble-hashes/utils.js', 'noble-ciphers/aes.js']) {
    it(`runs no ${changed} that differs from the one it was built with`, async () => {
      await live.withPage({ initScript: notSecure, expectConsole: /integrity|Failed to fetch dynamically imported module/i }, async (page) => {
        await page.route(`**/${changed}`, async (route) => {
          const reply = await route.fetch();
          route.fulfill({ response: reply, body: (await reply.text()) + '\n// changed\n' });
        });
        let sent = 0;
        await page.route('**/api/generate', (route) => {
          sent += 1;
          return route.continue();
        });
        await page.goto(live.server.url, { waitUntil: 'domcontentloaded' });
        await page.fill('#secret', SECRET);
        await page.fill('#secretConfirm', SECRET);
        await page.click('#generateBtn');
        await page.waitForFunction(() => document.getElementById('homeStatus').textContent !== '');
        assert.equal(await text(page, '#homeStatus'), SERVER_STOPPED);
        assert.equal(sent, 0);
      });
    });
  }
});
