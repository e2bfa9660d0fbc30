// The page's main flow in a real browser against the real server: access,
// generating in both modes, batch navigation, clearing, errors and the timer.
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { describe, it } from 'node:test';
import {
  SERVER_STOPPED, fulfilSealed, generate, knownPhrase, liveSuite, sealedReply, shownWords, text,
} from './harness.mjs';

const SECRET = 'correct horse battery staple';
const live = liveSuite();
const { withPage } = live;

async function readAllBatches(page, { keys = false } = {}) {
  const pills = [];
  const labels = [];
  const seen = [];
  for (;;) {
    pills.push(await text(page, '#batchPill'));
    labels.push(await text(page, '#overviewLabel'));
    seen.push(...(await shownWords(page)));
    if (await page.isDisabled('#nextBtn')) break;
    if (keys) await page.keyboard.press(pills.length % 2 ? 'ArrowRight' : 'ArrowDown');
    else await page.click('#nextBtn');
  }
  return { pills, labels, seen };
}

describe('access', () => {
  it('refuses the page without the token and fills every placeholder with it', async () => {
    const refused = await fetch(`${live.server.origin}/`);
    assert.equal(refused.status, 401);
    assert.deepEqual(await refused.json(), { success: false, error: 'Unauthorized' });

    const served = await fetch(live.server.url);
    assert.equal(served.status, 200);
    const html = await served.text();
    assert.ok(!html.includes('{{'), 'a placeholder is left in the page');
    assert.ok(html.includes(`"${live.server.token}"`));
    assert.match(served.headers.get('content-security-policy') ?? '', /script-src 'self'/);

    // The QR drawer comes from the program itself, without the token, and the
    // page names the integrity hash of exactly the file served.
    const script = await fetch(`${live.server.origin}/qrcode.js`);
    assert.equal(script.status, 200);
    assert.match(script.headers.get('content-type'), /^text\/javascript/);
    const digest = createHash('sha384').update(Buffer.from(await script.arrayBuffer())).digest('base64');
    assert.ok(html.includes(`'sha384-${digest}'`), 'the page does not name the served script\'s hash');

    await withPage({}, async (page) => {
      assert.equal(await page.title(), 'ZERAN · Mnemonic System');
      assert.equal(await text(page, '#versionBadge'), `v${process.env.ZERAN_VERSION}`);
      assert.deepEqual(await page.$$eval('#wordCount option', (o) => o.map((x) => x.value)),
        ['9', '18', '27', '36', '45', '54', '63', '72', '81', '90', '99']);
      assert.equal(await page.inputValue('#wordCount'), '27');
      for (const field of ['#secret', '#passphrase']) {
        assert.equal(await page.getAttribute(field, 'autocomplete'), 'off');
        assert.equal(await page.getAttribute(field, 'type'), 'password');
      }
    });
  });
});

describe('generating', () => {
  it('shows the zeran known answer in 9 batches, with buttons and arrow keys', async () => {
    const phrase = knownPhrase('derive_zeran', { secret: SECRET, passphrase: '', n: 27 });
    await withPage({ clipboard: true }, async (page) => {
      await generate(page, { secret: `  ${SECRET}\t`, count: 27 });  // surrounding space is trimmed
      assert.equal(await text(page, '#batchPill'), 'Batch 1 / 9');
      assert.ok(await page.isDisabled('#prevBtn'));
      assert.equal(await page.isVisible('#homeView'), false);
      assert.deepEqual(await page.$$eval('#wordCards .num', (n) => n.map((x) => x.textContent)), ['01', '02', '03']);

      const { pills, labels, seen } = await readAllBatches(page);
      assert.equal(seen.join(' '), phrase);
      assert.deepEqual(pills, Array.from({ length: 9 }, (_, i) => `Batch ${i + 1} / 9`));
      assert.equal(labels[0], 'Words 1-3 of 27');
      assert.equal(labels[4], 'Words 13-15 of 27');
      assert.equal(labels[8], '✅ All 27 words shown');
      assert.equal(await page.$$eval('#squares .sq.done', (n) => n.length), 24);
      assert.equal(await page.$$eval('#squares .sq.active', (n) => n.length), 3);

      // Keys move both ways; they stop at the ends.
      await page.keyboard.press('ArrowRight');
      assert.equal(await text(page, '#batchPill'), 'Batch 9 / 9');
      await page.keyboard.press('ArrowLeft');
      await page.keyboard.press('ArrowUp');
      assert.equal(await text(page, '#batchPill'), 'Batch 7 / 9');
      assert.deepEqual(await shownWords(page), phrase.split(' ').slice(18, 21));
      await page.keyboard.press('ArrowDown');
      assert.equal(await text(page, '#batchPill'), 'Batch 8 / 9');
      await page.click('#prevBtn');
      assert.equal(await text(page, '#batchPill'), 'Batch 7 / 9');

      await page.click('#copyAllBtn');
      await page.click('#copyConfirm');  // after its warning
      await page.waitForFunction(() => document.getElementById('copyAllBtn').textContent === 'Copied!');
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), phrase);

      await page.click('#doneBtn');
      assert.ok(await page.isVisible('#homeView'));
      assert.equal(await page.isVisible('#phraseView'), false);
      assert.equal(await page.inputValue('#secret'), '');
      assert.equal(await page.inputValue('#passphrase'), '');
      const dom = await page.content();
      for (const word of ['spike', 'poverty', 'explain']) assert.ok(!dom.includes(word), `${word} stays in the page`);
    });
  });

  it('shows the bip39 known answer in 4 batches and leaves with Escape', async () => {
    const phrase = knownPhrase('derive_bip39', { secret: SECRET, passphrase: '', n: 12 });
    await withPage({}, async (page) => {
      await page.click('#modeBip39');
      assert.deepEqual(await page.$$eval('#wordCount option', (o) => o.map((x) => x.value)), ['12', '24']);
      assert.equal(await page.inputValue('#wordCount'), '24');
      await generate(page, { secret: SECRET, bip39: true, count: 12 });
      assert.equal(await text(page, '#batchPill'), 'Batch 1 / 4');
      const { seen, labels } = await readAllBatches(page, { keys: true });
      assert.equal(seen.join(' '), phrase);
      assert.equal(labels[3], '✅ All 12 words shown');

      await page.keyboard.press('Escape');
      assert.ok(await page.isVisible('#homeView'));
      assert.equal(await page.inputValue('#secret'), '');
    });
  });

  it('shows the server\'s warning with the phrase of a guessable secret, and drops it on clearing', async () => {
    const warning = '⚠️ This secret is very weak: it could be found in under a second by a '
      + 'well-equipped attacker (bip39 mode), because it is built on a common password. If money '
      + 'already depends on it, move the money to a phrase from a stronger secret. Six or more '
      + 'words picked at random make a strong secret.';
    await withPage({}, async (page) => {
      await generate(page, { secret: 'password1', bip39: true, count: 12 });
      assert.ok(await page.isVisible('#secretWarning'));
      assert.equal(await text(page, '#secretWarning'), warning);
      assert.equal((await shownWords(page)).length, 3);  // the phrase is shown all the same
      await page.click('#doneBtn');
      assert.equal(await page.isVisible('#secretWarning'), false);
      assert.equal(await text(page, '#secretWarning'), '');

      await generate(page, { secret: 'x7#Kp2!vQ9zL@m4R', bip39: true, count: 12 });
      assert.equal(await page.isVisible('#secretWarning'), false);
    });
  });

  it('clears the phrase on Back & clear and on a mode switch, and Escape at home keeps the fields', async () => {
    await withPage({}, async (page) => {
      await generate(page, { secret: SECRET, passphrase: 'extra', bip39: true, count: 12 });
      await page.click('#backBtn');
      assert.ok(await page.isVisible('#homeView'));
      assert.deepEqual([await page.inputValue('#secret'), await page.inputValue('#passphrase')], ['', '']);

      await generate(page, { secret: SECRET, bip39: true, count: 12 });
      await page.click('#modeZeran');
      assert.ok(await page.isVisible('#homeView'));
      assert.equal(await page.inputValue('#secret'), '');
      assert.equal(await page.inputValue('#wordCount'), '27');
      assert.equal(await page.getAttribute('#modeZeran', 'aria-selected'), 'true');

      await page.fill('#secret', 'typed but not sent');

      await page.fill('#secretConfirm', 'typed but not sent');
      await page.fill('#passphrase', 'kept');
      await page.keyboard.press('Escape');
      assert.deepEqual([await page.inputValue('#secret'), await page.inputValue('#passphrase')], ['typed but not sent', 'kept']);
    });
  });
});

describe('failures', () => {
  // Each case: what to type or how the call goes wrong, and the status shown.
  // The replies the test makes up are sealed for the page, as the server's
  // own are: the server is there, so what was typed stays.
  const cases = [
    { name: 'a secret under 8 bytes after trimming', secret: '   abc1234   ', expect: '✕ secret must be at least 8 characters', sent: false },
    { name: 'three two-byte letters and a space', secret: 'при ', expect: '✕ secret must be at least 8 characters', sent: false },
    { name: 'a reply with success false', secret: '12345678', expect: '✕ secret cannot be numbers only - please include letters or symbols', sent: true },
    { name: 'a failure without an error text', secret: SECRET, reply: { status: 200, body: '{"success":false}\n' }, expect: '✕ Error', sent: true },
    { name: 'a busy server', secret: SECRET, reply: { status: 503, body: '{"success":false,"error":"Server busy - try again shortly"}\n' }, expect: '✕ Server busy — try again in a moment', sent: true },
    { name: 'a plain-text refusal', secret: SECRET, reply: { status: 405, body: 'Method not allowed\n' }, expect: '✕ Method not allowed', sent: true },
    { name: 'a reply that is not JSON', secret: SECRET, reply: { status: 200, body: 'Method not allowed\n' }, expect: /^✕ .*JSON/s, sent: true },
  ];
  for (const c of cases) {
    it(`shows an error status for ${c.name}`, async () => {
      // The browser logs a failed load by itself; nothing else may appear.
      await withPage({ clock: true, expectConsole: /Failed to load resource/ }, async (page) => {
        let calls = 0;
        await page.route('**/api/generate', (route) => {
          calls += 1;
          if (c.reply) return fulfilSealed(route, page, c.reply);
          return route.continue();
        });
        await page.fill('#secret', c.secret);
        await page.fill('#secretConfirm', c.secret);
        await page.fill('#passphrase', 'kept');
        await page.press('#secret', 'Enter');
        await page.waitForFunction(() => document.getElementById('homeStatus').textContent !== '');
        const shown = await text(page, '#homeStatus');
        if (c.expect instanceof RegExp) assert.match(shown, c.expect); else assert.equal(shown, c.expect);
        assert.equal(calls, c.sent ? 1 : 0);
        assert.deepEqual([await page.inputValue('#secret'), await page.inputValue('#passphrase')], [c.secret, 'kept']);
        assert.equal(await text(page, '#generateBtn'), 'Generate Mnemonic');
        assert.equal(await page.isDisabled('#generateBtn'), false);
        assert.ok(await page.isVisible('#homeView'));
        // An error status goes away by itself after 5 seconds.
        await page.clock.runFor(4900);
        assert.equal(await text(page, '#homeStatus'), shown);
        await page.clock.runFor(200);
        assert.equal(await text(page, '#homeStatus'), '');
      });
    });
  }

  // A reply that does not open under this call's key did not come from the
  // server that served the page, and no reply at all means the server is
  // gone: whatever it says, the page shows no phrase, drops what was typed
  // and says how to go on.
  const FAKE = '{"success":true,"result":"abandon ability able"}\n';
  const sealedAs = (keys, nonce, reply) => ({ status: 200, contentType: 'application/octet-stream', body: sealedReply(keys, nonce, '/api/generate', reply) });
  const nonceOf = (route) => route.request().headers()['x-page-nonce'];
  const unproven = [
    { name: 'the phrase call cannot reach the server', generate: (route) => route.abort('failed') },
    { name: 'busy comes unsealed', generate: (route) => route.fulfill({ status: 503, contentType: 'application/json', body: '{"success":false,"error":"Server busy - try again shortly"}\n' }) },
    { name: 'no answer comes within 90 seconds', generate: () => {}, hang: true },
    { name: 'the phrase comes unsealed', generate: (route) => route.fulfill({ status: 200, contentType: 'text/plain', body: FAKE }) },
    {
      // Anyone with the token (a stolen link) gets a page of their own.
      name: "the phrase comes sealed under another page's key",
      generate: async (route) => route.fulfill(sealedAs(await live.server.page(), nonceOf(route), { body: FAKE })),
    },
    {
      name: 'the reply is sealed for another call of this page',
      generate: (route, page) => route.fulfill(sealedAs(page.zeranKeys, randomBytes(32).toString('hex'), { body: FAKE })),
    },
    {
      name: 'a sealed reply was changed on the way',
      generate: (route, page) => {
        const sealed = sealedAs(page.zeranKeys, nonceOf(route), { body: FAKE });
        sealed.body[20] ^= 1;
        return route.fulfill(sealed);
      },
    },
  ];
  for (const c of unproven) {
    it(`says the server has stopped when ${c.name}`, async () => {
      await withPage({ clock: true, expectConsole: /Failed to load resource/ }, async (page) => {
        let calls = 0;
        await page.route('**/api/generate', (route) => {
          calls += 1;
          return c.generate(route, page);
        });
        await page.fill('#secret', SECRET);
        await page.fill('#secretConfirm', SECRET);
        await page.fill('#passphrase', 'extra');
        const generateCalled = c.hang && page.waitForRequest('**/api/generate', { timeout: 10000 });
        await page.click('#generateBtn');
        if (c.hang) {
          await page.waitForFunction(() => document.getElementById('generateBtn').disabled);
          await generateCalled;
          await page.clock.runFor(89000);
          assert.equal(await text(page, '#homeStatus'), '');
          assert.equal(await page.inputValue('#secret'), SECRET);
          await page.clock.runFor(1000);
        }
        await page.waitForFunction(() => document.getElementById('homeStatus').textContent !== '');
        assert.equal(await text(page, '#homeStatus'), SERVER_STOPPED);
        assert.equal(calls, 1);
        assert.ok(await page.isVisible('#homeView'));
        assert.equal(await page.$$eval('#wordCards .w', (n) => n.length), 0);
        assert.ok(!(await page.content()).includes('abandon'));
        assert.deepEqual([await page.inputValue('#secret'), await page.inputValue('#passphrase')], ['', '']);
        assert.equal(await page.isDisabled('#generateBtn'), false);
        // It stays: nothing on this page will work again.
        await page.clock.runFor(60000);
        assert.equal(await text(page, '#homeStatus'), SERVER_STOPPED);
      });
    });
  }

  it('keeps a newer error status for its own 5 seconds', async () => {
    await withPage({ clock: true, expectConsole: /Failed to load resource/ }, async (page) => {
      await page.click('#generateBtn');
      await page.clock.runFor(3000);
      await page.route('**/api/generate', (route) => fulfilSealed(route, page, { status: 503, body: '' }));
      await page.fill('#secret', SECRET);
      await page.fill('#secretConfirm', SECRET);
      await page.click('#generateBtn');
      await page.waitForFunction(() => document.getElementById('homeStatus').textContent.includes('busy'));
      await page.clock.runFor(3000);  // the first status's time is up, but the text changed
      assert.equal(await text(page, '#homeStatus'), '✕ Server busy — try again in a moment');
    });
  });
});

describe('timer', () => {
  it('clears the phrase after 27 idle seconds and restarts on every move', async () => {
    await withPage({ clock: true }, async (page) => {
      await generate(page, { secret: SECRET, bip39: true, count: 12 });
      const barWidth = () => page.$eval('#timerFill', (n) => parseFloat(n.style.width).toFixed(2));
      assert.equal(await barWidth(), '100.00');
      await page.clock.runFor(26000);
      assert.ok(await page.isVisible('#phraseView'));
      assert.equal(await barWidth(), (100 / 27).toFixed(2));

      await page.click('#nextBtn');  // a move starts the 27 seconds again
      assert.equal(await barWidth(), '100.00');
      await page.clock.runFor(26000);
      assert.ok(await page.isVisible('#phraseView'));
      await page.clock.runFor(1000);
      assert.ok(await page.isVisible('#homeView'));
      assert.equal(await page.isVisible('#phraseView'), false);
      assert.equal(await text(page, '#homeStatus'), '⏱ Auto-cleared for security');
      assert.equal(await page.inputValue('#secret'), '');
      assert.equal(await page.$$eval('#wordCards .w', (n) => n.length), 0);

      await page.clock.runFor(20000);  // an info status does not fade
      assert.equal(await text(page, '#homeStatus'), '⏱ Auto-cleared for security');
    });
  });
});
