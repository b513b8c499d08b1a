import { afterEach, describe, expect, it, vi } from 'vitest';
import { translate } from '../../shared/i18n/i18n';
import { chunkText, readStreamError } from './answerFields';
import { cleanTitle } from './autoTitle';
import { buildTvkSystemPrompt, buildUserContent, hasTextExtension } from './prompts';
import { answerFileName, detectSaveRequest, findPastedPaths, resolveSaveFile } from './savePath';
import { Typewriter } from './typewriter';

describe('detectSaveRequest', () => {
  const home = '/home/me';
  it.each([
    ['write the answer to /home/me/out/', '/home/me/out'],
    ['export to ~/reports/q3.md!', '~/reports/q3.md'],
    ['lagre svaret i "~/docs/svar.txt".', '~/docs/svar.txt'],
    ['Write a function that parses /etc/passwd', null], // prose about a system file
    ['write a parser for /etc/passwd and save it to ~/parse.py', '~/parse.py'], // the first path inside home
    ['save it to /home/meg/x.md', null], // a neighbour of home, not inside it
    ['save it to /home/me/../other/x.md', null], // leads out
    ['save it to /home/me', null], // home itself is no file
    ['save it to C:\Users\me\notes.md', null], // no drive letters here
    ['save it to docs/notes.md', null], // relative
    ['save the page https://example.com/a', null],
    ['~/x/y.md', null], // no verb
    ['saved to ~/tmp/a', null], // "saved" is not the whole word
  ])('%s', (prompt, path) => {
    expect(detectSaveRequest(prompt, home)?.path ?? null).toBe(path);
  });

  it('takes only "~/…" while the home folder is unknown', () => {
    expect(detectSaveRequest('save it to /home/me/a.md', null)).toBeNull();
    expect(detectSaveRequest('save it to ~/a.md', null)?.path).toBe('~/a.md');
  });
});

describe('resolveSaveFile', () => {
  const now = new Date(2025, 0, 2, 3, 4, 5);
  it.each([
    ['C:\\out\\', 'C:\\out\\vanto-svar-20250102-030405.md'],
    ['C:\\out', 'C:\\out\\vanto-svar-20250102-030405.md'],
    ['/home/me/out', '/home/me/out/vanto-svar-20250102-030405.md'],
    ['/home/me/a.md', '/home/me/a.md'],
  ])('%s', (target, file) => expect(resolveSaveFile(target, now)).toBe(file));
  it('names the file by local date and time', () => expect(answerFileName(now)).toBe('vanto-svar-20250102-030405.md'));
});

describe('findPastedPaths', () => {
  it.each([
    ['/etc/hosts', ['/etc/hosts']],
    ['/home/me/a.txt\n\n/home/me/b.md\n/home/me/a.txt\n', ['/home/me/a.txt', '/home/me/b.md']],
    ['file:///home/me/My%20Notes.txt\r\nfile://localhost/tmp/x', ['/home/me/My Notes.txt', '/tmp/x']],
    ["'/home/me/My Notes.txt'", ['/home/me/My Notes.txt']],
    ['~/notes.md', ['~/notes.md']],
    ['cat /etc/hosts\nls -la', null],
    ['/etc/hosts is where names live', null],
    ['/etc/hosts\nplease read it', null],
    ['C:\\ok\\notes.txt', null],
    ['file://server/share/x', null],
    ['https://example.com/a', null],
    ['  \n ', null],
  ])('%j', (text, paths) => {
    expect(findPastedPaths(text)?.map((p) => p.path) ?? null).toEqual(paths);
  });
});

describe('cleanTitle', () => {
  it.each([
    ['"Title: Planning a trip to Oslo."', 'Planning a trip to Oslo'],
    ['`Budget review!`', 'Budget review'],
    ['one two three four five six seven eight nine ten', 'one two three four five six seven eight'],
    ['x'.repeat(70), 'x'.repeat(60)],
  ])('%s', (raw, title) => expect(cleanTitle(raw)).toBe(title));
});

it('builds the user message with attached files before the prompt', () => {
  const t = (k: string) => translate('en', k);
  const content = buildUserContent('Question', [{ name: 'a`b\n.md', content: 'A' }, { name: 'c.txt', content: 'C' }], t);
  expect(content).toBe(
    '\n\n[Attached file: a_b_.md — use it as context for the question below]\n```\nA\n```\n' +
      '\n\n[Attached file: c.txt — use it as context for the question below]\n```\nC\n```\n' +
      '\nQuestion',
  );
});

it('picks the system prompt by language', () => {
  expect(buildTvkSystemPrompt('nb').split('\n')).toHaveLength(7);
  expect(buildTvkSystemPrompt('nb')).toMatch(/^Du kjører inne i/);
  expect(buildTvkSystemPrompt('de')).toMatch(/^You are running inside/);
});

it.each([
  ['notes.MD', true],
  ['Makefile', true],
  ['image.png', false],
  ['archive.tar.gz', false],
])('text extension %s', (name, yes) => expect(hasTextExtension(name)).toBe(yes));

describe('relay payloads', () => {
  it.each([
    ['{"choices":[{"delta":{"content":"a"}}]}', 'a'],
    ['{"choices":[{"delta":{"content":""}}],"delta":{"text":"b"}}', 'b'],
    ['{"content_block":{"text":"c"}}', 'c'],
    ['{"choices":[{"delta":{}}]}', null],
    ['not json', null],
  ])('chunk %s', (payload, text) => expect(chunkText(payload)).toBe(text));

  it.each([
    ['{"body":"x","status":429}', { kind: 'status', status: 429, body: 'x' }],
    ['{"detail":"reset","kind":"stream_io"}', { kind: 'kind', name: 'stream_io', detail: 'reset' }],
    ['oops', { kind: 'status', status: 0 }],
  ])('error %s', (payload, read) => expect(readStreamError(payload)).toMatchObject(read));
});

describe('typewriter', () => {
  afterEach(() => vi.useRealTimers());
  it('moves max(2, ceil(n/30)) characters per 16 ms tick and then stops', async () => {
    vi.useFakeTimers();
    const pieces: string[] = [];
    const tw = new Typewriter((p) => pieces.push(p));
    tw.push('x'.repeat(90));
    vi.advanceTimersByTime(16);
    expect(pieces).toEqual(['xxx']);
    tw.push('');
    vi.advanceTimersByTime(16 * 200);
    expect(pieces.join('')).toHaveLength(90);
    expect(pieces.at(-1)).toHaveLength(2);
    await expect(tw.drained()).resolves.toBeUndefined();
  });
});
