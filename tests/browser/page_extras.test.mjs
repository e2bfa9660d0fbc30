// The batch password, the QR view, the world clocks and the placeholder
// fallbacks, in a real browser against the real server.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import {
  decodeQr, fulfilSealed, generate, knownPhrase, liveSuite, text, vectors,
} from './harness.mjs';

const SECRET = 'correct horse battery staple';
const live = liveSuite();
const { withPage } = live;

const passwordShown = (page) => text(page, '#pwValue');
async function makePassword(page, length) {
  await page.selectOption('#pwLength', String(length));
  await page.click('#pwGenerate');
  await page.waitForSelector('#pwOut:not([hidden])');
}
async function revealPassword(page) {
  await page.click('#pwValue');
  return passwordShown(page);
}
// The first visit to the QR tab opens the warning; it is acknowledged here.
async function openQrTab(page) {
  await page.click('#tabQr');
  if (await page.isVisible('#qrDialog')) await page.click('#qrUnderstand');
}

describe('batch password', () => {
  // Known answers computed independently: the words of a batch, the passphrase
  // field, the length and the password. Whatever its length, the password
  // holds no more than the 32 bits of the state it comes from: always Weak.
  it('derives the known answers and rates them all Weak', async (t) => {
    let phrase = '';
    await withPage({}, async (page) => {
      await page.route('**/api/generate', (route) => fulfilSealed(route, page, {
        body: JSON.stringify({ success: true, result: phrase }),
      }));
      for (const c of vectors('batch-passwords.json')) {
        await t.test(`${c.words.join('|')}|${JSON.stringify(c.passphrase)} at ${c.length}`, async () => {
          phrase = c.words.join(' ');
          await generate(page, { secret: SECRET, passphrase: c.passphrase });
          await makePassword(page, c.length);
          const mask = '•'.repeat(Math.min(c.length, 20)) + (c.length > 20 ? '…' : '');
          assert.equal(await passwordShown(page), mask);
          assert.equal(await revealPassword(page), c.password);
          assert.equal(await text(page, '#pwStrength'), 'Weak');
          const lit = await page.$$eval('#pwBars i', (bars) => bars.filter((b) => b.style.background !== '').length);
          assert.equal(lit, 1);
          await page.click('#doneBtn');
        });
      }
    });
  });

  it('masks, reveals, hides, resets on a batch move and gives the same password again', async () => {
    const phrase = knownPhrase('derive_bip39', { secret: SECRET, passphrase: '', n: 12 });
    await withPage({ clock: true, clipboard: true }, async (page) => {
      await generate(page, { secret: SECRET, bip39: true, count: 12 });
      assert.equal(await page.getAttribute('#panelHead', 'aria-expanded'), 'true');
      assert.equal(await text(page, '#panelTitle'), 'GENERATE PASSWORD FROM THIS BATCH');
      assert.equal(await page.inputValue('#pwLength'), '20');
      await makePassword(page, 20);
      const first = await revealPassword(page);
      assert.match(first, /^[A-Za-z0-9!@#$%?]{20}$/);
      assert.ok(await page.isVisible('text=Same 3 words → same password'));

      await page.click('#pwEye');  // the eye toggles too
      assert.equal(await passwordShown(page), '•'.repeat(20));
      await page.click('#pwEye');
      assert.equal(await passwordShown(page), first);
      await page.clock.runFor(9000);  // a revealed password masks itself again
      assert.equal(await passwordShown(page), '•'.repeat(20));

      await page.click('#pwCopy');
      assert.equal(await text(page, '#pwCopy'), 'Copied!');
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), first);
      await page.clock.runFor(2000);
      assert.equal(await text(page, '#pwCopy'), 'Copy');

      await revealPassword(page);
      await page.click('#pwHide');  // Hide masks a revealed password...
      assert.ok(await page.isVisible('#pwOut'));
      assert.equal(await passwordShown(page), '•'.repeat(20));
      await page.click('#pwHide');  // ...and otherwise resets the output
      assert.equal(await page.isVisible('#pwOut'), false);
      assert.equal(await text(page, '#pwStrength'), '');

      // Making a password restarts the 27-second timer.
      await makePassword(page, 20);
      await page.clock.runFor(20000);
      await makePassword(page, 20);
      await page.clock.runFor(20000);
      assert.ok(await page.isVisible('#phraseView'));

      await page.click('#nextBtn');
      assert.equal(await page.isVisible('#pwOut'), false);
      await makePassword(page, 20);
      const second = await revealPassword(page);
      assert.notEqual(second, first);
      await page.click('#prevBtn');
      assert.equal(await page.isVisible('#pwOut'), false);
      await makePassword(page, 20);
      assert.equal(await revealPassword(page), first);
      assert.equal(phrase.split(' ').length, 12);
    });
  });
});

describe('QR view', () => {
  // 99 words of 8 letters: 890 characters, the longest phrase the page can get.
  const longest = Array.from({ length: 99 }, (_, i) => ['absolute', 'accident', 'exchange', 'universe', 'umbrella'][i % 5]).join(' ');
  const cases = [
    { name: '27 words', phrase: knownPhrase('derive_zeran', { secret: SECRET, passphrase: '', n: 27 }), real: true },
    { name: '99 words', phrase: longest, real: false },
  ];
  const screens = [
    { scale: 1, width: 1280, height: 900 },
    { scale: 2, width: 390, height: 844 },
  ];
  for (const c of cases) {
    for (const screen of screens) {
      it(`encodes the whole phrase of ${c.name} at device scale ${screen.scale}`, async () => {
        await withPage({ ...screen, phrase: c.real ? undefined : c.phrase }, async (page) => {
          await generate(page, { secret: SECRET, count: c.real ? 27 : 99 });
          await openQrTab(page);
          await page.waitForSelector('#qrCode svg path');
          assert.equal(await text(page, '#panelTitle'), 'QR CODE OF THE WHOLE PHRASE');

          // Covered at first: the screenshot must not give the phrase away.
          assert.equal(await page.$eval('#qrBox', (b) => b.classList.contains('revealed')), false);
          const covered = await decodeQr(live.browser, await page.locator('#qrBox').screenshot());
          assert.deepEqual(covered, { jsqr: null, zbar: null });

          await page.click('#qrBox');
          await page.waitForFunction(() => getComputedStyle(document.getElementById('qrCover')).opacity === '0');
          const decoded = await decodeQr(live.browser, await page.locator('#qrBox').screenshot());
          assert.deepEqual(decoded, { jsqr: c.phrase, zbar: c.phrase });

          // At least 144 CSS px, and at least 3 screen pixels per module when room allows.
          const { side, modules } = await page.evaluate(() => ({
            side: document.getElementById('qrBox').getBoundingClientRect().width,
            modules: Number(document.querySelector('#qrCode svg').getAttribute('viewBox').split(' ')[2]),
          }));
          assert.ok(side >= 144, `side ${side}`);
          assert.ok(side * screen.scale / modules >= 3, `${side} px for ${modules} modules at ${screen.scale}x`);

          // Nothing carries the text where a tooltip, drag or reader could show it.
          const exposed = await page.evaluate(({ phrase, words }) => {
            const found = [];
            for (const node of document.querySelectorAll('*')) {
              for (const attr of node.attributes) {
                if (attr.value.includes(phrase)) found.push(`${node.localName}[${attr.name}]`);
                if ((attr.name === 'title' || attr.name === 'alt') && words.some((w) => attr.value.includes(w))) {
                  found.push(`${node.localName}[${attr.name}]`);
                }
              }
            }
            if (document.querySelector('#qrCode title, #qrCode desc')) found.push('svg title');
            for (const node of document.querySelectorAll('#qrCode *')) {
              if (node.getAttribute('draggable') !== 'false') found.push(`${node.localName} draggable`);
            }
            return found;
          }, { phrase: c.phrase, words: [...new Set(c.phrase.split(' '))] });
          assert.deepEqual(exposed, []);
        });
      });
    }
  }

  it('covers itself again, is drawn afresh on each visit and warns before showing', async () => {
    await withPage({ clock: true, phrase: longest }, async (page) => {
      await generate(page, { secret: SECRET, count: 99 });
      await page.click('#tabQr');
      // The first visit warns before the code can be uncovered.
      assert.ok(await page.isVisible('#qrDialog'));
      await page.click('#qrUnderstand');
      await page.waitForSelector('#qrCode svg');
      await page.click('#qrBox');
      assert.ok(await page.$eval('#qrBox', (b) => b.classList.contains('revealed')));
      await page.click('#qrBox');  // a second tap covers it
      assert.equal(await page.$eval('#qrBox', (b) => b.classList.contains('revealed')), false);
      await page.click('#qrBox');
      await page.clock.runFor(9000);
      assert.equal(await page.$eval('#qrBox', (b) => b.classList.contains('revealed')), false);

      // Switching tabs restarts the timer; leaving the QR tab empties the box.
      await page.clock.runFor(15000);
      await page.click('#tabPassword');
      assert.equal(await page.$$eval('#qrCode *', (n) => n.length), 0);
      await page.clock.runFor(15000);
      await page.click('#tabQr');
      await page.waitForSelector('#qrCode svg');
      await page.clock.runFor(15000);
      assert.ok(await page.isVisible('#phraseView'));

      // A batch move goes back to the Password tab.
      await page.click('#nextBtn');
      assert.ok(await page.isVisible('#passwordPane'));
      assert.equal(await page.isVisible('#qrPane'), false);

      await page.click('#tabQr');
      await page.click('#qrWarn');
      assert.ok(await page.isVisible('#qrDialog'));
      assert.equal(await text(page, '#qrDialogTitle'), 'Keep this private');
      const body = await text(page, '#qrDialog');
      assert.match(body, /complete mnemonic/);
      assert.match(body, /full access to your secrets/);
      assert.match(body, /cameras/);
      await page.click('text=I Understand');
      assert.equal(await page.isVisible('#qrDialog'), false);
      await page.click('#qrWarn');
      await page.mouse.click(5, 5);  // a tap outside the dialog closes it
      assert.equal(await page.isVisible('#qrDialog'), false);

      await page.click('#doneBtn');
      assert.equal(await page.$$eval('#qrCode *', (n) => n.length), 0);
    });
  });
});

describe('world clocks', () => {
  // Folded under the task at every size, they open on a tap.
  const openClocks = async (page) => {
    assert.equal(await page.isVisible('#clockStrip'), false);
    await page.click('#clocksToggle');
    await page.waitForSelector('#clockStrip', { state: 'visible' });
  };
  const at = new Date('2026-07-01T12:34:56Z');
  const cityTime = (page, name) => page.$$eval('.city', (cards, wanted) => cards
    .filter((c) => c.querySelector('.city-name').textContent === wanted)
    .map((c) => c.querySelector('.city-time').textContent), name);

  it('shows each city in its own zone and an unknown city in UTC', async () => {
    await withPage({
      width: 1280, height: 900, scale: 1,
      fixedTime: at,
      rewrite: (html) => html.replace('Los Angeles, Honolulu"', 'Los Angeles, Atlantis"'),
    }, async (page) => {
      await openClocks(page);
      await page.waitForFunction(() => document.querySelector('.city-time').textContent !== '');
      const expected = { TOKYO: '21:34:56', 'NEW YORK': '08:34:56', KOLKATA: '18:04:56', 'BUENOS AIRES': '09:34:56', ATLANTIS: '12:34:56' };
      for (const [name, time] of Object.entries(expected)) {
        assert.deepEqual(await cityTime(page, name), Array(7).fill(time), name);
      }
      assert.deepEqual(await cityTime(page, 'HONOLULU'), []);
      assert.equal(await page.$$eval('.city', (n) => n.length), 36 * 7);
      assert.equal(await page.$$eval('.clock-page', (n) => n.length), 6 * 7);
      assert.equal(await page.$$eval('#clockDots .dot', (n) => n.length), 6);
      assert.deepEqual(await page.$$eval('#clockInterval option', (o) => o.map((x) => x.textContent)),
        ['5s', '10s', '15s', '30s', '60s', 'Manual']);
      assert.equal(await page.inputValue('#clockInterval'), '10');
      // The strip opens on the first page of the middle copy of seven.
      await page.waitForFunction(() => {
        const strip = document.getElementById('clockStrip');
        return Math.abs(strip.scrollLeft - 18 * strip.clientWidth) < 1;
      });
      assert.equal(await page.$eval('#clockDots .dot.active', (d) => d.getAttribute('aria-label')), 'Clock page 1');
    });
  });

  it('starts on the middle copy, advances a page at a time and jumps back from the ends', async () => {
    await withPage({ clock: true, width: 1280, height: 900, scale: 1 }, async (page) => {
      await openClocks(page);
      const where = () => page.evaluate(() => {
        const strip = document.getElementById('clockStrip');
        return {
          page: Math.round(strip.scrollLeft / strip.clientWidth),
          dot: [...document.querySelectorAll('#clockDots .dot')].findIndex((d) => d.classList.contains('active')),
        };
      });
      const settle = async (wanted) => {
        await page.waitForFunction((p) => {
          const strip = document.getElementById('clockStrip');
          return Math.abs(strip.scrollLeft - p * strip.clientWidth) < 1;
        }, wanted);
      };
      // Where start-up left the strip depends on how long loading took; it is
      // on the middle copy, and the next advance moves exactly one page.
      await page.clock.runFor(20);
      await page.waitForFunction(() => {
        const strip = document.getElementById('clockStrip');
        return strip.scrollLeft > 0 && strip.scrollLeft % strip.clientWidth < 1;
      });
      const start = await where();
      assert.ok(start.page >= 18 && start.page < 23, `page ${start.page}`);
      assert.equal(start.dot, start.page - 18);
      await page.clock.runFor(10000);  // auto-advance every 10 s
      await settle(start.page + 1);
      assert.deepEqual(await where(), { page: start.page + 1, dot: start.page - 17 });

      await page.click('#clockDots .dot:nth-child(5)');
      await settle(22);
      assert.deepEqual(await where(), { page: 22, dot: 4 });

      await page.$eval('#clockStrip', (s) => { s.scrollLeft = s.clientWidth; });  // near the start
      await settle(18 + 1);
      assert.deepEqual(await where(), { page: 19, dot: 1 });

      await page.selectOption('#clockInterval', '0');  // Manual: no more advancing
      await page.clock.runFor(60000);
      assert.deepEqual(await where(), { page: 19, dot: 1 });
    });
  });
});

describe('placeholder fallbacks', () => {
  it('uses the built-in character set and city table when those values are not filled in', async () => {
    const c = vectors('batch-passwords.json')[0];
    await withPage({
      phrase: c.words.join(' '),
      rewrite: (html) => html
        .replace(/"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!@#\$%\?"/, '"{{ALLOWED_CHARS}}"')
        .replace(/"Phnom Penh, [^"]*"/, '"{{TIMEZONES}}"')
        .replace(`>v${process.env.ZERAN_VERSION}<`, '>v{{VERSION}}<'),
    }, async (page) => {
      assert.equal(await text(page, '#versionBadge'), 'v{{VERSION}}');
      const names = await page.$$eval('.city-name', (n) => n.slice(0, 36).map((x) => x.textContent));
      assert.equal(names[0], 'PHNOM PENH');
      assert.equal(names[35], 'HONOLULU');
      assert.equal(new Set(names).size, 36);
      await generate(page, { secret: SECRET, passphrase: c.passphrase });
      await makePassword(page, c.length);
      assert.equal(await revealPassword(page), c.password);
    });
  });

  // No server accepts a page without its token or key: the page says so and
  // sends nothing.
  for (const [name, constant] of [['token', 'ACCESS_TOKEN'], ['page key', 'PAGE_KEY'], ['page id', 'PAGE_ID']]) {
    const placeholder = { ACCESS_TOKEN: 'TOKEN', PAGE_KEY: 'PAGE_KEY', PAGE_ID: 'PAGE_ID' }[constant];
    it(`fails every call with Unauthorized when the ${name} is not filled in`, async () => {
      await withPage({
        rewrite: (html) => html.replace(new RegExp(`const ${constant} = "[0-9a-f]+"`), `const ${constant} = "{{${placeholder}}}"`),
      }, async (page) => {
        let calls = 0;
        await page.route('**/api/**', (route) => { calls += 1; return route.continue(); });
        await page.fill('#secret', SECRET);
        await page.fill('#secretConfirm', SECRET);
        await page.click('#generateBtn');
        await page.waitForFunction(() => document.getElementById('homeStatus').textContent !== '');
        assert.equal(await text(page, '#homeStatus'), '✕ Unauthorized');
        assert.equal(calls, 0);
      });
    });
  }
});
