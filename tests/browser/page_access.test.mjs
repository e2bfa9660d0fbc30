// How the page sits in a hand: whole words at the narrowest widths, the task
// before the clocks on a phone, contrast, type and touch sizes measured on the
// rendered page, use by keyboard and screen reader, axe-core's findings, the
// QR warning on the first visit and an honest password meter.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { describe, it } from 'node:test';
import {
  fulfilSealed, generate, liveSuite, text,
} from './harness.mjs';

const require = createRequire(import.meta.url);
const AXE_SOURCE = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const WORD_LIST = fs.readFileSync(new URL('../../assets/wordlist.txt', import.meta.url), 'utf8').trim().split('\n');

const SECRET = 'correct horse battery staple';
// 27 words with the longest of the list among them.
const PHRASE = [
  'exchange', 'surround', 'absolute', 'kitchen', 'umbrella', 'universe', 'abandon', 'ability', 'able',
  'spike', 'sketch', 'maid', 'guard', 'ski', 'poverty', 'zoo', 'zone', 'zero',
  'accident', 'describe', 'hospital', 'mountain', 'question', 'together', 'whatever', 'champion', 'wolf',
].join(' ');
const ANSWER = JSON.stringify({ success: true, result: PHRASE }) + '\n';
const PHONE = { width: 360, height: 640, scale: 3 };
const WIDE = { width: 1366, height: 800, scale: 1 };

const live = liveSuite();
const { withPage } = live;

// Whether the whole box of each selector lies on screen as the page stands.
const onScreen = (page, selectors) => page.evaluate((list) => Object.fromEntries(list.map((s) => {
  const r = document.querySelector(s).getBoundingClientRect();
  const inside = r.width > 0 && r.top >= 0 && r.left >= 0
    && r.bottom <= window.innerHeight + 1 && r.right <= document.documentElement.clientWidth;  // + scrolling's rounding
  return [s, inside];
})), selectors);
const allTrue = (selectors) => Object.fromEntries(selectors.map((s) => [s, true]));

async function dismissWarning(page) {
  await page.waitForSelector('#qrDialog:not([hidden])');
  await page.click('#qrUnderstand');
  await page.waitForSelector('#qrDialog', { state: 'hidden' });
}

describe('whole words', () => {
  // Every word of the list passes through the three real cards of a batch,
  // numbered with two digits, at the two narrowest widths.
  it('shows every word of the list whole, on one line inside its card, at 320 and 360 px', async () => {
    await withPage({ width: 320, height: 640, scale: 3, phrase: PHRASE }, async (page) => {
      await page.evaluate(() => document.fonts.ready);
      assert.ok(await page.evaluate(() => document.fonts.check('700 15px "IBM Plex Mono"')), 'the word font is not loaded');
      await generate(page, { secret: SECRET });
      const broken = {};
      for (const width of [320, 360]) {
        await page.setViewportSize({ width, height: 640 });
        broken[width] = await page.evaluate((list) => {
          const bad = [];
          const cards = [...document.querySelectorAll('#wordCards .word')];
          const right = document.documentElement.clientWidth;
          for (const card of cards) card.querySelector('.num').textContent = '99';
          list.forEach((word, i) => {
            const w = cards[i % cards.length].querySelector('.w');
            w.textContent = word;
            const range = document.createRange();
            range.selectNodeContents(w);
            const lines = new Set(Array.from(range.getClientRects(), (r) => Math.round(r.top))).size;
            const box = range.getBoundingClientRect();
            const edge = w.parentElement.getBoundingClientRect();
            if (lines !== 1 || box.left < edge.left + 1 || box.right > edge.right - 1 || edge.right > right
              || w.scrollWidth > w.clientWidth || getComputedStyle(w).textOverflow !== 'clip') {
              bad.push(`${word}: ${lines} lines, ${box.width.toFixed(1)} px in ${edge.width.toFixed(1)}`);
            }
          });
          return bad;
        }, WORD_LIST);
      }
      assert.equal(WORD_LIST.length, 2048);
      assert.deepEqual(broken, { 320: [], 360: [] });
    });
  });
});

describe('layout', () => {
  // What must be on screen without scrolling, at phone and desktop sizes.
  const batch = ['#batchPill', '#backBtn', '.timer', '#wordCards', '#prevBtn', '#nextBtn'];
  const screens = [
    { ...PHONE, phone: true },
    { width: 360, height: 780, scale: 3, phone: true },
    { width: 768, height: 1024, scale: 2, phone: false },
    { ...WIDE, phone: false },
  ];
  for (const screen of screens) {
    it(`puts the task in view at ${screen.width}x${screen.height}`, async () => {
      await withPage({ ...screen, phrase: PHRASE }, async (page) => {
        const form = ['.tabs', '#wordCount', '#secret', '#passphrase', '#generateBtn'];
        assert.deepEqual(await onScreen(page, form), allTrue(form));
        const order = await page.evaluate(() => {
          const top = (s) => document.querySelector(s).getBoundingClientRect().top;
          return { clocks: top('#clocks'), form: top('#homeView'), tabs: top('.tabs') };
        });
        if (screen.phone) {
          // After the form, folded to one line that opens on a tap.
          assert.ok(order.clocks > order.form, 'the clocks come before the form');
          assert.equal(await page.isVisible('#clockStrip'), false);
          assert.ok((await page.locator('#clocks').boundingBox()).height <= 64);
          await page.click('#clocksToggle');
          assert.ok(await page.isVisible('#clockStrip'));
          assert.equal(await page.getAttribute('#clocksToggle', 'aria-expanded'), 'true');
          await page.waitForFunction(() => document.querySelector('.city-time').textContent !== '');
        } else {
          assert.ok(order.tabs < order.clocks && order.clocks < order.form, 'the clocks left their place');
          assert.ok(await page.isVisible('#clockStrip'));
          assert.equal(await page.isVisible('#clocksToggle'), false);
        }

        await generate(page, { secret: SECRET });
        assert.equal(await page.evaluate(() => window.scrollY), 0);
        const wanted = screen.phone ? [...batch, '#copyAllBtn', '#doneBtn'] : batch;
        assert.deepEqual(await onScreen(page, wanted), allTrue(wanted));
        const stage = await page.evaluate(() => {
          const box = (s) => document.querySelector(s).getBoundingClientRect();
          return { prev: box('#prevBtn'), cards: box('#wordCards'), actions: box('.actions'), panel: box('#panel') };
        });
        if (screen.phone) {
          assert.ok(stage.prev.top >= stage.cards.bottom, 'the arrows are not under the words');
        } else {
          assert.ok(stage.prev.right <= stage.cards.left && stage.prev.top < stage.cards.bottom, 'the arrows left the words\' sides');
          assert.ok(stage.actions.top > stage.panel.bottom, 'the phrase buttons left the bottom');
        }

        // The password and the QR code come into view as they appear.
        await page.click('#pwGenerate');
        assert.deepEqual(await onScreen(page, ['#pwOut']), { '#pwOut': true });
        await page.click('#tabQr');
        await dismissWarning(page);
        await page.waitForSelector('#qrCode svg');
        assert.deepEqual(await onScreen(page, ['#qrBox']), { '#qrBox': true });
      });
    });
  }
});

// Contrast, type size and touch size of everything drawn, computed from the
// rendered page: every failure as a line of text.
function measureInPage() {
  const parse = (c) => {
    const m = /rgba?\(([^)]+)\)/.exec(c);
    if (!m) return null;
    const p = m[1].split(/[\s,/]+/).filter(Boolean).map(Number);
    return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1];
  };
  const over = (top, under) => [0, 1, 2].map((i) => top[i] * top[3] + under[i] * (1 - top[3])).concat(1);
  const lum = (c) => {
    const [r, g, b] = c.slice(0, 3).map((v) => v / 255).map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const ratio = (a, b) => (Math.max(lum(a), lum(b)) + 0.05) / (Math.min(lum(a), lum(b)) + 0.05);
  const backdrop = (node) => {
    const chain = [];
    for (let n = node; n; n = n.parentElement) chain.unshift(n);
    let colour = [255, 255, 255, 1];
    for (const n of chain) {
      const bg = parse(getComputedStyle(n).backgroundColor);
      if (bg && bg[3] > 0) colour = over(bg, colour);
    }
    return colour;
  };
  const shown = (node) => {
    const r = node.getBoundingClientRect();
    if (r.width <= 1 || r.height <= 1 || node.closest('[disabled], [inert], [aria-disabled="true"]')) return false;
    for (let n = node; n; n = n.parentElement) {
      const s = getComputedStyle(n);
      if (s.visibility === 'hidden' || Number(s.opacity) === 0) return false;
    }
    return true;
  };
  const name = (node) => node.id ? `#${node.id}` : `${node.localName}.${node.className}`;
  const failures = [];

  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let t = walker.nextNode(); t; t = walker.nextNode()) {
    const node = t.parentElement;
    if (!t.textContent.trim() || node.closest('script, style') || !shown(node)) continue;
    const style = getComputedStyle(node);
    const size = parseFloat(style.fontSize);
    const back = backdrop(node);
    const contrast = ratio(over(parse(style.color), back), back);
    if (size < 12) failures.push(`${name(node)} "${t.textContent.trim()}" at ${size} px`);
    if (contrast < 4.5) failures.push(`${name(node)} "${t.textContent.trim()}" at ${contrast.toFixed(2)}:1`);
  }
  for (const input of document.querySelectorAll('input[placeholder]')) {
    if (!shown(input) || input.value) continue;
    const back = backdrop(input);
    const contrast = ratio(over(parse(getComputedStyle(input, '::placeholder').color), back), back);
    if (contrast < 4.5) failures.push(`${name(input)} placeholder at ${contrast.toFixed(2)}:1`);
  }
  for (const control of document.querySelectorAll('button, select, input, [role="button"], [role="tab"], a[href]')) {
    if (!shown(control)) continue;
    const r = control.getBoundingClientRect();
    if (r.width < 44 || r.height < 44) failures.push(`${name(control)} is ${r.width.toFixed(0)}x${r.height.toFixed(0)} px`);
    const style = getComputedStyle(control);
    const edge = parse(style.borderTopColor);
    if (parseFloat(style.borderTopWidth) > 0 && edge && edge[3] > 0) {
      const around = backdrop(control.parentElement);
      const contrast = ratio(over(edge, around), around);
      if (contrast < 3) failures.push(`${name(control)} outline at ${contrast.toFixed(2)}:1`);
    }
  }
  return failures;
}

// axe-core's serious and critical findings on the page as it stands.
async function axeFindings(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(AXE_SOURCE);
  return page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
}

// The page in each of its views, ready to be looked at: the name, and how to get there.
const views = [
  { name: 'home', go: async (page) => { await page.fill('#secret', 'typed'); await page.fill('#passphrase', ''); } },
  { name: 'home with the clocks open', go: async (page) => { if (await page.isVisible('#clocksToggle')) await page.click('#clocksToggle'); } },
  {
    name: 'a batch with its password and the secret warning',
    go: async (page, server) => {
      // The server's warning about a guessable secret shows above the batch.
      await page.route('**/api/generate', (route) => fulfilSealed(route, page, {
        headers: { 'X-Secret-Warning': 'This master secret is easy to guess.' },
        body: ANSWER,
      }));
      await generate(page, { secret: SECRET });
      assert.ok(await page.isVisible('#secretWarning'));
      await page.click('#nextBtn');
      await page.click('#pwGenerate');
    },
  },
  { name: 'the QR warning', go: async (page) => { await page.click('#tabQr'); await page.waitForSelector('#qrDialog:not([hidden])'); } },
  {
    name: 'the QR view',
    go: async (page) => {
      await page.click('#qrUnderstand');
      await page.waitForSelector('#qrCode svg');
    },
  },
];

// One walk through the views per screen; axe-core looks at each on the phone.
describe('readable, tappable and clean to axe-core', () => {
  for (const screen of [{ ...PHONE, axe: true }, { ...WIDE, axe: false }]) {
    it(`keeps text at 12 px and 4.5:1, outlines at 3:1 and targets at 44 px in every view at ${screen.width} px`
      + (screen.axe ? ', with no serious or critical axe-core finding' : ''), async () => {
      await withPage({ ...screen, phrase: PHRASE }, async (page) => {
        await page.evaluate(() => document.fonts.ready);
        const found = {};
        for (const view of views) {
          await view.go(page, live.server);
          await page.evaluate(() => document.getAnimations()
            .filter((a) => a.effect.getComputedTiming().endTime !== Infinity)
            .forEach((a) => a.finish()));
          const failures = await page.evaluate(measureInPage);
          if (screen.axe) failures.push(...(await axeFindings(page)));
          if (failures.length) found[view.name] = failures;
        }
        assert.deepEqual(found, {});
      });
    });
  }
});

describe('keyboard and screen reader', () => {
  const focused = (page) => page.evaluate(() => document.activeElement.id || document.activeElement.localName);
  async function tabWalk(page, steps) {
    const seen = [];
    for (let i = 0; i < steps; i++) {
      await page.keyboard.press('Tab');
      seen.push(await focused(page));
    }
    return seen;
  }

  it('starts the Tab order at the form and leaves the clocks for last', async () => {
    const form = ['modeZeran', 'wordCount', 'secret', 'passphrase', 'generateBtn'];
    await withPage({ ...PHONE }, async (page) => {
      assert.deepEqual(await tabWalk(page, 6), [...form, 'clocksToggle']);
    });
    await withPage({ ...WIDE }, async (page) => {
      assert.deepEqual(await tabWalk(page, 7), [...form, 'clockInterval', 'button']);
      assert.match(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), /^Clock page/);
    });
  });

  it('moves between the mode tabs with the arrow keys, one Tab stop for both', async () => {
    await withPage({ ...PHONE, phrase: PHRASE }, async (page) => {
      const state = () => page.evaluate(() => ({
        focus: document.activeElement.id,
        selected: [...document.querySelectorAll('.tabs [role="tab"]')].map((t) => `${t.getAttribute('aria-selected')}/${t.tabIndex}`),
        counts: document.getElementById('wordCount').options.length,
      }));
      await page.keyboard.press('Tab');
      for (const [key, focus, selected, counts] of [
        ['ArrowRight', 'modeBip39', ['false/-1', 'true/0'], 2],
        ['ArrowRight', 'modeZeran', ['true/0', 'false/-1'], 11],
        ['ArrowLeft', 'modeBip39', ['false/-1', 'true/0'], 2],
        ['Home', 'modeZeran', ['true/0', 'false/-1'], 11],
        ['End', 'modeBip39', ['false/-1', 'true/0'], 2],
      ]) {
        await page.keyboard.press(key);
        assert.deepEqual(await state(), { focus, selected, counts }, key);
      }
      await page.keyboard.press('Tab');
      assert.equal(await focused(page), 'wordCount');
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focused(page), 'modeBip39');

      // Over a phrase an arrow only moves focus: switching would clear it.
      await page.click('#modeZeran');
      await generate(page, { secret: SECRET });
      await page.focus('#modeZeran');
      await page.keyboard.press('ArrowRight');
      assert.equal(await focused(page), 'modeBip39');
      assert.ok(await page.isVisible('#phraseView'));
      assert.equal(await text(page, '#batchPill'), 'Batch 1 / 9');
      await page.keyboard.press('Enter');
      assert.ok(await page.isVisible('#homeView'));
      assert.equal(await page.getAttribute('#modeBip39', 'aria-selected'), 'true');
    });
  });

  it('takes focus to the phrase and reads each batch once', async () => {
    const words = PHRASE.split(' ');
    await withPage({ ...PHONE, phrase: PHRASE }, async (page) => {
      await page.fill('#secret', SECRET);
      await page.press('#secret', 'Enter');
      await page.waitForSelector('#phraseView:not([hidden])');
      assert.equal(await focused(page), 'wordCards');
      assert.equal(await text(page, '#batchNews'), `Words 1 to 3 of 27: ${words.slice(0, 3).join(' ')}`);
      assert.equal(await page.getAttribute('#batchNews', 'aria-live'), 'polite');

      await page.evaluate(() => {
        window.newsWrites = 0;
        new MutationObserver((records) => { window.newsWrites += records.length; })
          .observe(document.getElementById('batchNews'), { childList: true, characterData: true, subtree: true });
      });
      for (const [key, from] of [['ArrowRight', 3], ['ArrowRight', 6], ['ArrowLeft', 3]]) {
        await page.keyboard.press(key);
        assert.equal(await text(page, '#batchNews'), `Words ${from + 1} to ${from + 3} of 27: ${words.slice(from, from + 3).join(' ')}`);
      }
      assert.equal(await page.evaluate(() => window.newsWrites), 3);

      await page.keyboard.press('Escape');
      assert.equal(await text(page, '#batchNews'), '');
      assert.equal(await focused(page), 'modeZeran');
    });
  });

  it('warns on the first QR visit, holds focus in the warning and lets Escape close only it', async () => {
    await withPage({ ...PHONE, phrase: PHRASE }, async (page) => {
      await generate(page, { secret: SECRET });
      await page.focus('#tabPassword');
      await page.keyboard.press('ArrowDown');  // the side tabs follow the arrows too
      await page.waitForSelector('#qrDialog:not([hidden])');
      assert.equal(await focused(page), 'qrUnderstand');
      assert.ok(await page.evaluate(() => document.getElementById('wrap').inert), 'the page behind stays live');
      const outline = await page.$eval('#qrUnderstand', (b) => {
        const s = getComputedStyle(b);
        return `${s.outlineStyle} ${s.outlineWidth}`;
      });
      assert.equal(outline, 'solid 2px', 'no focus ring');
      for (const key of ['Tab', 'Shift+Tab', 'Tab']) {
        await page.keyboard.press(key);
        assert.equal(await focused(page), 'qrUnderstand', key);
      }
      await page.keyboard.press('Escape');
      assert.equal(await page.isVisible('#qrDialog'), false);
      assert.ok(await page.isVisible('#phraseView'), 'Escape cleared the phrase');
      assert.equal(await focused(page), 'tabQr');
      assert.equal(await page.evaluate(() => document.getElementById('wrap').inert), false);

      // Only the first visit warns by itself; the tile still does, from where it is.
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('ArrowDown');
      await page.waitForSelector('#qrCode svg');
      assert.equal(await page.isVisible('#qrDialog'), false);
      await page.focus('#qrWarn');
      await page.keyboard.press('Enter');
      assert.equal(await focused(page), 'qrUnderstand');
      await page.keyboard.press('Enter');
      assert.equal(await page.isVisible('#qrDialog'), false);
      assert.equal(await focused(page), 'qrWarn');
    });
  });

  it('leaves only the title of the clocks to assistive technology', async () => {
    await withPage({ ...WIDE, fixedTime: new Date('2026-07-01T12:34:56Z') }, async (page) => {
      await page.waitForFunction(() => document.querySelector('.city-time').textContent !== '');
      const tree = await page.locator('#clocks').ariaSnapshot();
      assert.match(tree, /heading "World Clocks"/);
      assert.doesNotMatch(tree, /TOKYO|Tokyo|\d\d:\d\d/);
    });
  });
});

describe('password meter', () => {
  it('rates every length by the 32 bits the password can hold and says what it gives away', async () => {
    await withPage({ ...PHONE, phrase: PHRASE }, async (page) => {
      await generate(page, { secret: SECRET });
      const seen = {};
      for (const length of [8, 12, 16, 20, 24, 32, 40, 48, 64]) {
        await page.selectOption('#pwLength', String(length));
        await page.click('#pwGenerate');
        seen[length] = await page.evaluate(() => `${document.getElementById('pwStrength').textContent} `
          + [...document.querySelectorAll('#pwBars i')].filter((b) => b.style.background !== '').length);
      }
      assert.deepEqual(new Set(Object.values(seen)), new Set(['Weak 1']), JSON.stringify(seen));
      assert.ok(await page.isVisible('text=Same 3 words → same password'));
      assert.equal(await text(page, '#pwLeak'),
        'It is derived from three words of your phrase and can reveal them if it leaks.');
      assert.ok(await page.isVisible('#pwLeak'));
    });
  });
});
