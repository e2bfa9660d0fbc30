// How the page sits in a hand: whole words from 180 to 1366 px, the task
// before the clocks at every size, contrast, type and touch sizes measured on the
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
  // Layout widths from 200 % zoom on a 360 px phone (180 px) to a laptop.
  // Every word of the list passes through the three real cards of a batch,
  // numbered with two digits; then the three widest words stand side by side.
  const WIDTHS = [180, 240, 257, 300, 320, 360, 768, 1366];
  it(`shows every word of the list whole, inside its card and clear of the others, at ${WIDTHS.join(', ')} px`, async () => {
    await withPage({ width: 360, height: 640, scale: 2, phrase: PHRASE }, async (page) => {
      await page.evaluate(() => document.fonts.ready);
      assert.ok(await page.evaluate(() => document.fonts.check('700 15px "IBM Plex Mono"')), 'the word font is not loaded');
      await generate(page, { secret: SECRET });
      const broken = {};
      for (const width of WIDTHS) {
        await page.setViewportSize({ width, height: 640 });
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
        const bad = await page.evaluate((list) => {
          const found = [];
          const cards = [...document.querySelectorAll('#wordCards .word')];
          const right = document.documentElement.clientWidth;
          if (document.documentElement.scrollWidth > right) found.push(`the page scrolls sideways: ${document.documentElement.scrollWidth} px`);
          for (const card of cards) card.querySelector('.num').textContent = '99';
          const check = (w, word) => {
            const range = document.createRange();
            range.selectNodeContents(w);
            const lines = new Set(Array.from(range.getClientRects(), (r) => Math.round(r.top))).size;
            const box = range.getBoundingClientRect();
            const edge = w.parentElement.getBoundingClientRect();
            if (lines !== 1 || box.left < edge.left + 1 || box.right > edge.right - 1 || edge.left < 0 || edge.right > right
              || w.scrollWidth > w.clientWidth || getComputedStyle(w).textOverflow !== 'clip') {
              found.push(`${word}: ${lines} lines, ${box.width.toFixed(1)} px in ${edge.width.toFixed(1)}`);
            }
          };
          const widths = new Map();
          list.forEach((word, i) => {
            const w = cards[i % cards.length].querySelector('.w');
            w.textContent = word;
            widths.set(word, w.getBoundingClientRect().width);
            check(w, word);
          });
          // The widest three together: no card touches or covers another.
          const widest = [...widths].sort((x, y) => y[1] - x[1]).slice(0, cards.length).map(([word]) => word);
          cards.forEach((card, i) => { card.querySelector('.w').textContent = widest[i]; });
          cards.forEach((card, i) => check(card.querySelector('.w'), widest[i]));
          const boxes = cards.map((c) => c.getBoundingClientRect());
          for (let i = 0; i < boxes.length; i++) {
            for (let j = i + 1; j < boxes.length; j++) {
              const [a, b] = [boxes[i], boxes[j]];
              const apart = Math.max(b.left - a.right, a.left - b.right, b.top - a.bottom, a.top - b.bottom);
              if (apart < 4) found.push(`cards ${i + 1} and ${j + 1} (${widest[i]}, ${widest[j]}) are ${apart.toFixed(1)} px apart`);
            }
          }
          return found;
        }, WORD_LIST);
        if (bad.length) broken[width] = bad.slice(0, 8).concat(bad.length > 8 ? [`and ${bad.length - 8} more`] : []);
      }
      assert.equal(WORD_LIST.length, 2048);
      assert.deepEqual(broken, {});
    });
  });
});

describe('layout', () => {
  // What must be on screen without scrolling, at phone and desktop sizes.
  const batch = ['#batchPill', '#timerText', '#backBtn', '.timer', '#wordCards', '#prevBtn', '#nextBtn'];
  const screens = [
    { ...PHONE, phone: true },
    { width: 360, height: 780, scale: 3, phone: true },
    { width: 768, height: 1024, scale: 2, phone: false },
    { ...WIDE, phone: false },
  ];
  for (const screen of screens) {
    it(`puts the task in view at ${screen.width}x${screen.height}`, async () => {
      await withPage({ ...screen, phrase: PHRASE }, async (page) => {
        const form = ['.tabs', '#wordCount', '#secret', '#secretConfirm', '#passphrase', '#generateBtn'];
        assert.deepEqual(await onScreen(page, form), allTrue(form));
        const order = await page.evaluate(() => {
          const top = (s) => document.querySelector(s).getBoundingClientRect().top;
          return { clocks: top('#clocks'), form: top('#homeView'), tabs: top('.tabs') };
        });
        // At every size the clocks come after the form, folded to one line
        // that opens on a tap.
        assert.ok(order.tabs < order.form && order.form < order.clocks, 'the clocks come before the form');
        assert.equal(await page.isVisible('#clockStrip'), false);
        assert.ok((await page.locator('#clocks').boundingBox()).height <= 64);
        await page.click('#clocksToggle');
        assert.ok(await page.isVisible('#clockStrip'));
        assert.equal(await page.getAttribute('#clocksToggle', 'aria-expanded'), 'true');
        await page.waitForFunction(() => document.querySelector('.city-time').textContent !== '');

        await generate(page, { secret: SECRET });
        assert.equal(await page.evaluate(() => window.scrollY), 0);
        const wanted = [...batch, '#copyAllBtn', '#doneBtn'];
        assert.deepEqual(await onScreen(page, wanted), allTrue(wanted));
        const stage = await page.evaluate(() => {
          const box = (s) => document.querySelector(s).getBoundingClientRect();
          return { prev: box('#prevBtn'), cards: box('#wordCards'), actions: box('.actions'), panel: box('#panel') };
        });
        if (screen.phone) {
          assert.ok(stage.prev.top >= stage.cards.bottom, 'the arrows are not under the words');
        } else {
          assert.ok(stage.prev.right <= stage.cards.left && stage.prev.top < stage.cards.bottom, 'the arrows left the words\' sides');
        }
        // The phrase's own buttons follow the batch, before the password panel.
        assert.ok(stage.actions.top >= stage.cards.bottom && stage.actions.bottom <= stage.panel.top,
          'the phrase buttons are not under the batch');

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
  { name: 'the password shown and a word spelled', go: async (page) => { await page.click('#pwEye'); await page.click('#wordCards .word'); } },
  { name: 'the copy warning', go: async (page) => { await page.click('#copyAllBtn'); await page.waitForSelector('#copyDialog:not([hidden])'); } },
  {
    name: 'the QR warning',
    go: async (page) => {
      await page.click('#copyCancel');
      await page.click('#tabQr');
      await page.waitForSelector('#qrDialog:not([hidden])');
    },
  },
  {
    name: 'the QR view',
    go: async (page) => {
      await page.click('#qrUnderstand');
      await page.waitForSelector('#qrCode svg');
    },
  },
  { name: 'the QR code shown', go: async (page) => { await page.click('#qrBox'); } },
  { name: 'home after Escape', go: async (page) => { await page.keyboard.press('Escape'); } },
  {
    name: 'a written copy checked, with the secret shown',
    go: async (page) => {
      await page.route('**/api/check', (route) => fulfilSealed(route, page, {
        body: JSON.stringify({ success: true, match: false, copyWords: 27, phraseWords: 27, missingWord: 0, extraWord: 0,
          notListWords: [3], typedAs: ['timbr'], differ: [7], swapped: [], mostDiffer: false }),
      }));
      await page.click('#taskSwitch');
      await page.fill('#secret', SECRET);
      await page.click('#secretEye');
      await page.fill('#copyText', 'a written copy');
      await page.click('#checkBtn');
      await page.waitForSelector('#checkResult p');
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
    const form = ['modeZeran', 'wordCount', 'secret', 'secretEye', 'secretConfirm', 'confirmEye',
      'passphrase', 'generateBtn', 'taskSwitch'];
    for (const screen of [PHONE, WIDE]) {
      await withPage({ ...screen }, async (page) => {
        assert.deepEqual(await tabWalk(page, form.length + 1), [...form, 'clocksToggle'], `${screen.width} px`);
        await page.keyboard.press('Enter');
        assert.deepEqual(await tabWalk(page, 2), ['clockInterval', 'button'], `${screen.width} px`);
        assert.match(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), /^Clock page/);
      });
    }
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
      await page.fill('#secretConfirm', SECRET);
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
      assert.equal(await text(page, '#batchNews'), 'Phrase cleared');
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

  // Each stop of a Tab walk comes after the one before on screen: below it,
  // or beside it on its right where the two share a row.
  async function tabStops(page, steps) {
    const stops = [];
    for (let i = 0; i < steps; i++) {
      await page.keyboard.press('Tab');
      stops.push(await page.evaluate(() => {
        const n = document.activeElement;
        const r = n.getBoundingClientRect();
        return {
          name: n.id || (n.classList.contains('word') ? `word ${n.querySelector('.w').textContent}` : n.className),
          top: r.top + window.scrollY, bottom: r.bottom + window.scrollY, left: r.left, right: r.right,
        };
      }));
    }
    return stops;
  }
  const outOfOrder = (stops) => stops.slice(1).flatMap((b, i) => {
    const a = stops[i];
    const below = b.top >= a.bottom - 1;
    const besideRight = b.top < a.bottom && b.bottom > a.top && b.left >= a.right - 1;
    return below || besideRight ? [] : [`${a.name} -> ${b.name}`];
  });

  it('moves Tab in the order of the screen at 360 px', async () => {
    await withPage({ ...PHONE, phrase: PHRASE }, async (page) => {
      const home = await tabStops(page, 6);
      assert.deepEqual(outOfOrder(home), [], home.map((s) => s.name).join(', '));

      await generate(page, { secret: SECRET });
      await page.keyboard.press('ArrowRight');  // both arrows enabled
      await page.click('#pwGenerate');
      await page.focus('#modeZeran');
      const phrase = await tabStops(page, 15);
      const names = phrase.map((s) => s.name);
      // The arrows sit under the words.
      assert.deepEqual(names.slice(0, 8),
        ['backBtn', 'word kitchen', 'word umbrella', 'word universe', 'prevBtn', 'nextBtn', 'copyAllBtn', 'doneBtn'], names.join(', '));
      assert.deepEqual(outOfOrder(phrase), [], names.join(', '));
    });
  });

  it('names the batch password by its text, behind its own Show button, and the QR code as an image', async () => {
    await withPage({ ...PHONE, phrase: PHRASE }, async (page) => {
      await generate(page, { secret: SECRET });
      await page.click('#pwGenerate');
      const masked = await page.locator('#pwOut').ariaSnapshot();
      assert.match(masked, /text: Password hidden/);
      assert.match(masked, /button "Show password"/);
      assert.doesNotMatch(masked, /•/);
      await page.getByRole('button', { name: 'Show password' }).click();
      const password = await text(page, '#pwValue');
      assert.match(password, /^\S{20}$/);
      const shown = await page.locator('#pwOut').ariaSnapshot();
      assert.ok(shown.includes(password.match(/.{1,4}/g).join(' ')), shown);
      assert.match(shown, /button "Hide password"/);
      assert.doesNotMatch(shown, /Password hidden/);

      await page.click('#tabQr');
      await dismissWarning(page);
      await page.waitForSelector('#qrCode svg');
      const qr = await page.locator('#qrPane').ariaSnapshot();
      assert.match(qr, /button "QR code of the whole phrase Tap to show"/);
      assert.match(qr, /img "QR code of the whole phrase"/);
      await page.click('#qrBox');
      assert.match(await page.locator('#qrPane').ariaSnapshot(), /button "QR code of the whole phrase Tap to cover"/);
      assert.match(await page.locator('#qrPane').ariaSnapshot(), /button "Keep it private Who can read it\?"/);
    });
  });

  it('spells a word letter by letter on a tap or Enter, and says when Escape clears the phrase', async () => {
    await withPage({ ...PHONE, phrase: PHRASE }, async (page) => {
      await generate(page, { secret: SECRET });
      for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowRight');
      assert.equal(await text(page, '#batchPill'), 'Batch 4 / 9');
      await page.getByRole('button', { name: '12 maid Spell' }).click();
      assert.equal(await text(page, '#phraseStatus'), 'Word 12, maid: M, A, I, D');
      assert.equal(await page.getAttribute('#phraseStatus', 'role'), 'status');
      await page.focus('#wordCards .word:nth-child(1)');
      await page.keyboard.press('Enter');
      assert.equal(await text(page, '#phraseStatus'), 'Word 10, spike: S, P, I, K, E');
      assert.equal(await text(page, '#batchPill'), 'Batch 4 / 9');  // Enter spells, it does not move
      await page.keyboard.press('ArrowRight');
      assert.equal(await text(page, '#phraseStatus'), '');  // the next batch drops it
      await page.keyboard.press('ArrowLeft');

      await page.keyboard.press('Escape');
      assert.ok(await page.isVisible('#homeView'));
      assert.equal(await text(page, '#batchNews'), 'Phrase cleared');
      assert.equal(await page.getAttribute('#batchNews', 'aria-live'), 'polite');
    });
  });

  it('shows the seconds left and gives the full time again on any key or tap', async () => {
    await withPage({ ...PHONE, clock: true, phrase: PHRASE }, async (page) => {
      await generate(page, { secret: SECRET });
      const left = () => text(page, '#timerText');
      assert.equal(await page.getAttribute('#timerText', 'role'), 'timer');
      assert.equal(await left(), '27 s');
      await page.clock.runFor(5000);
      assert.equal(await left(), '22 s');
      await page.keyboard.press('Shift');  // any key
      assert.equal(await left(), '27 s');
      await page.clock.runFor(20000);
      assert.equal(await left(), '7 s');
      await page.mouse.click(180, 5);  // a tap anywhere, on no control
      assert.equal(await left(), '27 s');
      await page.clock.runFor(26000);
      assert.equal(await left(), '1 s');
      assert.ok(await page.isVisible('#phraseView'));
      await page.clock.runFor(1000);
      assert.ok(await page.isVisible('#homeView'));
      assert.equal(await text(page, '#homeStatus'), '⏱ Auto-cleared for security');
    });
  });

  it('wraps a shown password between groups of four, never inside one', async () => {
    await withPage({ width: 200, height: 640, scale: 2, phrase: PHRASE }, async (page) => {
      await generate(page, { secret: SECRET });
      await page.selectOption('#pwLength', '64');
      await page.click('#pwGenerate');
      await page.click('#pwEye');
      const groups = await page.$$eval('#pwValue span', (spans) => spans.map((s) => ({
        text: s.textContent, rows: s.getClientRects().length, top: Math.round(s.getBoundingClientRect().top),
      })));
      assert.equal(groups.length, 16);
      assert.ok(groups.every((g) => g.text.length === 4 && g.rows === 1), JSON.stringify(groups));
      assert.ok(new Set(groups.map((g) => g.top)).size > 1, 'the password does not wrap at 200 px');
      assert.equal(groups.map((g) => g.text).join(''), await text(page, '#pwValue'));
    });
  });

  it('leaves only the title of the clocks to assistive technology', async () => {
    await withPage({ ...WIDE, fixedTime: new Date('2026-07-01T12:34:56Z') }, async (page) => {
      await page.click('#clocksToggle');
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
