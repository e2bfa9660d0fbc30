// The phrase and the batch password on the clipboard: the whole phrase goes
// there only after a warning, and whatever the page put there is overwritten
// when the phrase is cleared, however that happens.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { generate, liveSuite } from './harness.mjs';

const SECRET = 'correct horse battery staple';
const PHRASE = 'spike sketch maid guard ski poverty zoo zone zero';
const live = liveSuite();
const { withPage } = live;

const clipboard = (page) => page.evaluate(() => navigator.clipboard.readText());
const putOnClipboard = (page, value) => page.evaluate((v) => navigator.clipboard.writeText(v), value);
// Waits until the clipboard holds `value` (the page writes it asynchronously).
async function clipboardBecomes(page, value) {
  await page.waitForFunction((v) => navigator.clipboard.readText().then((t) => t === v), value, { timeout: 5000 })
    .catch(() => {});
  assert.equal(await clipboard(page), value);
}

async function copyAll(page) {
  await page.click('#copyAllBtn');
  await page.waitForSelector('#copyDialog:not([hidden])');
  await page.click('#copyConfirm');
  await page.waitForFunction(() => document.getElementById('copyAllBtn').textContent === 'Copied!');
}

describe('copying the whole phrase', () => {
  it('warns first, and copies nothing when the warning is turned down', async () => {
    await withPage({ clipboard: true, phrase: PHRASE }, async (page) => {
      await putOnClipboard(page, 'mine');
      await generate(page, { secret: SECRET });
      await page.click('#copyAllBtn');
      assert.ok(await page.isVisible('#copyDialog'));
      assert.equal(await page.evaluate(() => document.activeElement.id), 'copyCancel');
      assert.ok(await page.evaluate(() => document.getElementById('wrap').inert), 'the page behind stays live');
      const body = await page.textContent('#copyDialog');
      for (const told of [/complete mnemonic/, /other apps can read it/, /clipboard history/, /overwrites the clipboard when the phrase is cleared/]) {
        assert.match(body, told);
      }
      // Each way out of the warning copies nothing and keeps the phrase.
      for (const turnDown of [
        () => page.click('#copyCancel'),
        () => page.keyboard.press('Escape'),
        () => page.mouse.click(3, 3),  // outside the dialog
      ]) {
        if (!(await page.isVisible('#copyDialog'))) await page.click('#copyAllBtn');
        await turnDown();
        assert.equal(await page.isVisible('#copyDialog'), false);
        assert.ok(await page.isVisible('#phraseView'));
        assert.equal(await clipboard(page), 'mine');
        assert.equal(await page.textContent('#copyAllBtn'), 'Copy all');
      }
      await copyAll(page);
      assert.equal(await clipboard(page), PHRASE);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'copyAllBtn');
    });
  });

  // 200 % zoom on a small phone: the warning is taller than the screen and
  // scrolls, so its buttons can still be reached.
  it('can be read to its end and confirmed at 180x320', async () => {
    await withPage({ width: 180, height: 320, scale: 2, clipboard: true, phrase: PHRASE }, async (page) => {
      await generate(page, { secret: SECRET });
      await page.click('#copyAllBtn');
      assert.ok(await page.$eval('#copyDialog', (d) => d.scrollHeight > d.clientHeight), 'the warning fits: nothing to test');
      // Reached as a finger would: a swipe, then a tap where the button shows.
      await page.mouse.move(90, 160);
      await page.mouse.wheel(0, 3000);
      await page.waitForFunction(() => {
        const r = document.getElementById('copyConfirm').getBoundingClientRect();
        return r.top >= 0 && r.bottom <= window.innerHeight;
      }, null, { timeout: 5000 });
      const button = await page.locator('#copyConfirm').boundingBox();
      await page.mouse.click(button.x + button.width / 2, button.y + button.height / 2);
      await page.waitForFunction(() => document.getElementById('copyAllBtn').textContent === 'Copied!');
      assert.equal(await clipboard(page), PHRASE);
    });
  });
});

describe('clearing the phrase', () => {
  const cases = [
    { name: 'Done & clear', clear: (page) => page.click('#doneBtn') },
    { name: 'Back & clear', clear: (page) => page.click('#backBtn') },
    { name: 'Escape', clear: (page) => page.keyboard.press('Escape') },
    { name: 'a mode switch', clear: (page) => page.click('#modeBip39') },
    { name: 'the time-out', clock: true, clear: (page) => page.clock.runFor(27000) },
  ];
  for (const c of cases) {
    it(`overwrites the copied phrase and password on ${c.name}`, async () => {
      await withPage({ clipboard: true, clock: c.clock, phrase: PHRASE }, async (page) => {
        await generate(page, { secret: SECRET });
        await copyAll(page);
        assert.equal(await clipboard(page), PHRASE);
        await c.clear(page);
        assert.ok(await page.isVisible('#homeView'));
        await clipboardBecomes(page, '');

        // The batch password too.
        await generate(page, { secret: SECRET });
        await page.click('#pwGenerate');
        await page.click('#pwCopy');
        assert.match(await clipboard(page), /^\S{20}$/);
        await c.clear(page);
        await clipboardBecomes(page, '');
      });
    });
  }

  it('overwrites the copied phrase when the page is left', async () => {
    await withPage({ clipboard: true, phrase: PHRASE }, async (page) => {
      await generate(page, { secret: SECRET });
      await copyAll(page);
      await page.goto(`${live.server.origin}/health`);
      await clipboardBecomes(page, '');
    });
  });

  it('leaves a clipboard it never wrote alone', async () => {
    await withPage({ clipboard: true, phrase: PHRASE }, async (page) => {
      await putOnClipboard(page, 'mine');
      await generate(page, { secret: SECRET });
      await page.click('#doneBtn');
      await generate(page, { secret: SECRET });
      await page.keyboard.press('Escape');
      assert.equal(await clipboard(page), 'mine');
    });
  });
});
