import { describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS, type EditorSettings } from '../model/records';
import { handOverFirstPicture, keepSettingsCopy, parseFontFamilies } from './firstPicture';
import {
  choosePicture,
  pictureFontFamily,
  SETTINGS_COPY_KEY,
  type PictureData,
  type StartInfo,
} from './firstPictureLoader';

const DATA: PictureData = {
  entry: '/assets/index.js',
  width: 1200,
  height: 800,
  settings: { ...DEFAULT_SETTINGS },
  fontFamilies: ['system-ui', 'Segoe UI', 'Roboto', 'sans-serif'],
  pictures: Object.fromEntries(
    ['en light', 'en dark', 'zh light', 'zh dark'].map((key) => [key, { attributes: {}, title: '' }]),
  ),
};
const SIZE = { width: 1200, height: 800 };
const FRESH: StartInfo = { sample: true, language: '' };
const copy = (patch: Partial<EditorSettings>) => JSON.stringify({ ...DEFAULT_SETTINGS, ...patch });

describe('choosing the first picture', () => {
  const cases: [string, StartInfo | undefined, string | null, boolean, typeof SIZE, string | null][] = [
    ['a fresh start in a light desktop', FRESH, null, false, SIZE, 'en light'],
    ['a fresh start in a dark desktop', FRESH, null, true, SIZE, 'en dark'],
    ['no word from the host (a browser, an older host)', undefined, null, false, SIZE, null],
    ['a window started for a file or back from a crash', { sample: false, language: '' }, null, false, SIZE, null],
    ['another window size: the fit would differ', FRESH, null, false, { width: 1201, height: 800 }, null],
    ['pages ran before but their settings copy is gone', { sample: true, language: 'en' }, null, false, SIZE, null],
    [
      'the stored language and theme',
      { sample: true, language: 'zh' },
      copy({ language: 'zh', theme: 'dark' }),
      false,
      SIZE,
      'zh dark',
    ],
    [
      'a theme that follows the desktop',
      { sample: true, language: 'zh' },
      copy({ language: 'zh' }),
      true,
      SIZE,
      'zh dark',
    ],
    ['a chosen light theme in a dark desktop', FRESH, copy({ theme: 'light' }), true, SIZE, 'en light'],
    ['another grid than the pictures were made with', FRESH, copy({ bgVariant: 'lines' }), false, SIZE, null],
    ['another picture scale (shown in the side panel)', FRESH, copy({ pngScale: 2 }), false, SIZE, null],
    [
      'the copy and the host disagree on the language',
      { sample: true, language: 'en' },
      copy({ language: 'zh' }),
      false,
      SIZE,
      null,
    ],
    ['a copy that is not JSON', FRESH, '{"language":', false, SIZE, null],
    ['a copy that is not a record', FRESH, '["en"]', false, SIZE, null],
    ['a language no picture was made for', FRESH, copy({ language: 'fr' as 'en' }), false, SIZE, null],
  ];
  it.each(cases)('%s', (_name, start, copyText, dark, size, expected) => {
    expect(choosePicture(DATA, start, copyText, dark, size)).toBe(expected);
  });
});

describe("the picture's font list", () => {
  const FAMILIES = ['system-ui', 'Segoe UI', 'Roboto', 'Noto Sans', 'sans-serif'];
  const cases: [string, unknown, string | null][] = [
    [
      'only the families that are there, generic names kept in place',
      { 'system-ui': false, 'Segoe UI': false, Roboto: true, 'Noto Sans': false },
      '"Roboto", sans-serif',
    ],
    // A keyword stays one: unquoted.
    [
      'system-ui there',
      { 'system-ui': true, 'Segoe UI': false, Roboto: false, 'Noto Sans': false },
      'system-ui, sans-serif',
    ],
    [
      'none of the named ones there',
      { 'system-ui': false, 'Segoe UI': false, Roboto: false, 'Noto Sans': false },
      'sans-serif',
    ],
    // Nothing would be left out: the page's own list is as quick.
    ['all of them there', { 'system-ui': true, 'Segoe UI': true, Roboto: true, 'Noto Sans': true }, null],
    // The host was built with another list than the page's: a family it cannot speak for may be there.
    ['a family the host does not know', { 'Segoe UI': false, Roboto: false, 'Noto Sans': false }, null],
    [
      'an answer that is not yes or no',
      { 'system-ui': false, 'Segoe UI': false, Roboto: 'no', 'Noto Sans': false },
      null,
    ],
    ['no word from the host', undefined, null],
    ['an answer that is not a record', 'Roboto', null],
  ];
  it.each(cases)('%s', (_name, fonts, expected) => {
    expect(pictureFontFamily(FAMILIES, fonts)).toBe(expected);
  });

  it('quotes a named family so that it stays one name', () => {
    expect(pictureFontFamily(['A "B" \\C', 'D', 'serif'], { 'A "B" \\C': true, D: false })).toBe(
      '"A \\"B\\" \\\\C", serif',
    );
  });

  it.each([
    ['system-ui, "Segoe UI", Roboto, sans-serif', ['system-ui', 'Segoe UI', 'Roboto', 'sans-serif']],
    ["'PingFang SC',Microsoft  YaHei , serif", ['PingFang SC', 'Microsoft YaHei', 'serif']],
    ['"A, \\"B\\"", C', ['A, "B"', 'C']],
    ['', []],
  ])('reads the computed list %j', (text, families) => {
    expect(parseFontFamilies(text)).toEqual(families);
  });
});

class MemoryStorage {
  items = new Map<string, string>();
  writes = 0;
  setItem(key: string, value: string) {
    this.writes++;
    this.items.set(key, value);
  }
}

describe('the settings copy', () => {
  it('is written once the stored settings are read, then at each change only', async () => {
    let settings: Readonly<EditorSettings> = { ...DEFAULT_SETTINGS };
    const listeners = new Set<() => void>();
    const source = {
      getSnapshot: () => ({ settings }),
      subscribe: (l: () => void) => (listeners.add(l), () => listeners.delete(l)),
    };
    const storage = new MemoryStorage();
    let read!: () => void;
    keepSettingsCopy(source, new Promise<void>((r) => (read = r)), storage as unknown as Storage);
    // The defaults shown before the read are not the user's: nothing is written over the copy yet.
    for (const l of listeners) l();
    expect(storage.writes).toBe(0);
    settings = { ...settings, language: 'zh' };
    read();
    await Promise.resolve();
    await Promise.resolve();
    expect(JSON.parse(storage.items.get(SETTINGS_COPY_KEY)!)).toMatchObject({ language: 'zh' });
    for (const l of listeners) l();
    expect(storage.writes).toBe(1);
    settings = { ...settings, theme: 'dark' };
    for (const l of listeners) l();
    expect(JSON.parse(storage.items.get(SETTINGS_COPY_KEY)!)).toMatchObject({ language: 'zh', theme: 'dark' });
  });
});

describe('handing over from the picture', () => {
  function harness() {
    let removed = 0;
    const gates = { ready: () => {}, settings: () => {}, failed: () => {} };
    handOverFirstPicture({ remove: () => removed++ } as unknown as HTMLElement, {
      ready: new Promise<void>((r) => (gates.ready = r)),
      settingsRead: new Promise<void>((r) => (gates.settings = r)),
      failed: new Promise<void>((r) => (gates.failed = r)),
    });
    const settle = () => new Promise((r) => setTimeout(r, 0));
    return { gates, settle, removed: () => removed };
  }

  it('keeps the picture until the ready frame and the stored settings are both there', async () => {
    const h = harness();
    h.gates.ready();
    await h.settle();
    expect(h.removed()).toBe(0);
    h.gates.settings();
    await h.settle();
    expect(h.removed()).toBe(1);
  });

  it('takes it down at once when start-up fails, and only once', async () => {
    const h = harness();
    h.gates.failed();
    await h.settle();
    expect(h.removed()).toBe(1);
    h.gates.ready();
    h.gates.settings();
    await h.settle();
    expect(h.removed()).toBe(1);
  });
});
