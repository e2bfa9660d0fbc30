// The secret rule, the confirm field and the check of a written copy, in a
// real browser against the real server, beside the terminal's own answers.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { describe, it } from 'node:test';
import { generate, knownPhrase, liveSuite, shownWords, text } from './harness.mjs';

const SECRET = 'correct horse battery staple';
const live = liveSuite();
const { withPage } = live;

// The phrase the terminal shows for a secret piped in and a passphrase given
// with -p (bip39, 12 words), read off its grid.
function terminalPhrase(secret, passphrase) {
  const out = execFileSync(process.env.ZERAN_BINARY, ['-m', 'bip39', '-w', '12', '-p', passphrase, 'derive'],
    { input: secret + '\n', env: { ...process.env, NO_COLOR: '1' } }).toString();
  const words = new Map();
  for (const m of out.matchAll(/(\d+)\. (\S+)/g)) if (/^\p{L}/u.test(m[2])) words.set(Number(m[1]), m[2]);
  return [...words.keys()].sort((a, b) => a - b).map((k) => words.get(k)).join(' ');
}

// Every batch of the phrase view, then back home.
async function wholePhrase(page) {
  const seen = [];
  for (;;) {
    seen.push(...(await shownWords(page)));
    if (await page.isDisabled('#nextBtn')) break;
    await page.click('#nextBtn');
  }
  await page.click('#doneBtn');
  return seen.join(' ');
}

describe('one rule for secrets', () => {
  it('derives what the terminal derives, counting bytes, and says when it trims', async () => {
    // Six two-byte letters: 12 bytes, which the engine accepts.
    const typed = terminalPhrase('пароль', 'pass word');
    assert.equal(typed.split(' ').length, 12);
    const cases = [
      { secret: 'пароль', note: false },
      { secret: '  пароль \t', note: true },
    ];
    await withPage({}, async (page) => {
      for (const c of cases) {
        await generate(page, { secret: c.secret, passphrase: 'pass word', bip39: true, count: 12 });
        assert.equal(await page.isVisible('#trimNote'), c.note, JSON.stringify(c.secret));
        if (c.note) assert.equal(await text(page, '#trimNote'), 'Spaces at the ends of your secret were removed, as this page always does.');
        assert.equal(await wholePhrase(page), typed, JSON.stringify(c.secret));
        assert.equal(await page.isVisible('#trimNote'), false);
      }
    });
  });
});

describe('spaces in the passphrase', () => {
  it('points out a space at either end before anything is derived', async () => {
    await withPage({}, async (page) => {
      for (const [typed, said] of [
        [' pass', 'Your passphrase begins with a space: it counts here.'],
        ['pass ', 'Your passphrase ends with a space: it counts here.'],
        [' pass\t', 'Your passphrase begins and ends with a space: both count here.'],
        ['pass word', ''],
        ['', ''],
      ]) {
        await page.fill('#passphrase', typed);
        assert.equal(await text(page, '#passphraseSpaces'), said, JSON.stringify(typed));
      }
    });
  });
});

describe('confirm field', () => {
  it('refuses to send a secret typed differently twice, and shows or hides each field', async () => {
    await withPage({}, async (page) => {
      let calls = 0;
      await page.route('**/api/**', (route) => { calls += 1; return route.continue(); });
      for (const [field, eye] of [['#secret', '#secretEye'], ['#secretConfirm', '#confirmEye']]) {
        assert.equal(await page.getAttribute(field, 'type'), 'password');
        await page.click(eye);
        assert.deepEqual([await page.getAttribute(field, 'type'), await text(page, eye), await page.getAttribute(eye, 'aria-pressed')],
          ['text', 'Hide', 'true']);
        await page.click(eye);
        assert.deepEqual([await page.getAttribute(field, 'type'), await text(page, eye)], ['password', 'Show']);
      }
      for (const confirm of ['', SECRET + 'x', SECRET.toUpperCase()]) {
        await page.fill('#secret', SECRET);
        await page.fill('#secretConfirm', confirm);
        await page.press('#secretConfirm', 'Enter');
        assert.equal(await text(page, '#homeStatus'), '✕ The two secrets differ: type it again in both fields');
        assert.ok(await page.isVisible('#homeView'));
      }
      assert.equal(calls, 0);
      // Spaces at the ends are trimmed from both before they are compared.
      await page.fill('#secretConfirm', ` ${SECRET} `);
      await page.click('#generateBtn');
      await page.waitForSelector('#phraseView:not([hidden])', { timeout: 30000 });
      assert.equal(calls, 1);
    });
  });
});

describe('check a written copy', () => {
  const phrase = knownPhrase('derive_bip39', { secret: SECRET, passphrase: '', n: 12 }).split(' ');
  const wrong = [...phrase.slice(0, 6), phrase[6] === 'zoo' ? 'abandon' : 'zoo', ...phrase.slice(7)];
  const cases = [
    { name: 'a copy that matches', copy: phrase.map((w, i) => `${i + 1}. ${w},`).join(' '), secret: SECRET,
      said: ['✅ The copy matches: all 12 words are right.'], cleared: true },
    { name: 'one wrong word', copy: wrong.join(' '), secret: SECRET,
      said: ['❌ Word 7 differs from the phrase.',
        'Next: compare word 7 on your paper with what you typed; if they agree, make the phrase here with the same settings to see it and correct the paper.'] },
    { name: 'a missing word', copy: [...phrase.slice(0, 2), ...phrase.slice(3)].join(' '), secret: SECRET,
      said: ['❌ The copy has 11 words, the phrase 12: 1 word missing.', 'Word 3 of the phrase is missing from the copy.',
        'Next: check the copy against your paper and check again.'] },
    { name: 'a wrong secret', copy: phrase.join(' '), secret: SECRET + '!',
      said: ['❌ Most words differ from the phrase: the secret, passphrase or settings are not the ones the phrase was made with (a typo in the secret is the usual cause).',
        'Next: type the secret again with care and check again; check the passphrase, mode and word count too.'] },
    { name: 'a typo in the typed copy, with trimmed spaces', copy: [...phrase.slice(0, 11), phrase[11] + 'qx'].join(' '), secret: ` ${SECRET}`,
      said: ['Spaces at the ends of your secret were removed, as this page always does.',
        `❌ Word 12 is not a list word (typed as ${phrase[11]}qx).`, 'The other 11 words are right.',
        'Next: check those words against your paper and check again; if the paper shows them as you typed them, make the phrase here with the same settings to see the right ones.'] },
  ];
  it('sends the copy sealed and shows the verdict, never a word of the phrase', async () => {
    await withPage({}, async (page) => {
      const paths = [];
      page.on('request', (r) => { if (r.method() === 'POST') paths.push(new URL(r.url()).pathname); });
      await page.click('#modeBip39');
      await page.selectOption('#wordCount', '12');
      await page.click('#taskSwitch');
      assert.equal(await text(page, '#taskSwitch'), 'Make a new phrase instead');
      assert.deepEqual([await page.isVisible('#secretConfirm'), await page.isVisible('#generateBtn'),
        await page.isVisible('#copyText'), await page.isVisible('#checkBtn')], [false, false, true, true]);
      for (const c of cases) {
        await page.fill('#secret', c.secret);
        await page.fill('#copyText', c.copy);
        await page.click('#checkBtn');
        await page.waitForFunction(() => document.getElementById('checkResult').childElementCount > 0, null, { timeout: 30000 });
        assert.deepEqual(await page.$$eval('#checkResult p', (ps) => ps.map((p) => p.textContent)), c.said, c.name);
        assert.equal(await page.inputValue('#copyText'), c.cleared ? '' : c.copy, c.name);
        // Only words the user typed appear on the page.
        const shown = await page.evaluate(() => document.body.innerText.toLowerCase());
        const typedWords = new Set(c.copy.toLowerCase().match(/\p{L}+/gu));
        for (const w of phrase) if (!typedWords.has(w)) assert.ok(!new RegExp(`\\b${w}\\b`).test(shown), `${c.name}: ${w} shown`);
      }
      assert.ok(paths.length === cases.length && paths.every((p) => p === '/api/check'), paths.join());
      await page.click('#taskSwitch');
      assert.deepEqual([await page.isVisible('#secretConfirm'), await page.isVisible('#copyText')], [true, false]);
    });
  });
});
