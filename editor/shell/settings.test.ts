import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS } from '../model/records';
import {
  DB_NAME,
  indexedDbBackend,
  isValidSetting,
  loadSettings,
  readSetting,
  STORE_NAME,
  writeSetting,
} from './settings';
import { EditorStore } from './store';
import { FakeClock, FakeHost, MemorySettings, settle } from './testDoubles';

async function storedEntries(factory: IDBFactory): Promise<Record<string, unknown>> {
  const db = await new Promise<IDBDatabase>((resolve, reject) => {
    const req = factory.open(DB_NAME, 1);
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
  const store = db.transaction(STORE_NAME, 'readonly').objectStore(STORE_NAME);
  const [keys, values] = await Promise.all(
    [store.getAllKeys(), store.getAll()].map(
      (req) => new Promise<unknown[]>((resolve) => (req.onsuccess = () => resolve(req.result as unknown[]))),
    ),
  );
  db.close();
  return Object.fromEntries(keys.map((k, i) => [String(k), values[i]]));
}

/** Waits until the fire-and-forget writes have landed. */
async function drain() {
  for (let i = 0; i < 20; i++) await settle();
}

function editor(settings: ReturnType<typeof indexedDbBackend> | MemorySettings) {
  return new EditorStore({ host: new FakeHost(), clock: new FakeClock(new Date()), setTitle: () => {}, settings });
}

describe('settings store on IndexedDB', () => {
  it('first start: defaults, then every entry stored with its type', async () => {
    const factory = new IDBFactory();
    const store = editor(indexedDbBackend(factory));
    await store.loadSettings();
    expect(store.getSnapshot().settings).toEqual(DEFAULT_SETTINGS);
    await drain();
    expect(await storedEntries(factory)).toEqual({
      bgVariant: 'dots',
      bgGap: 20,
      bgSize: 1,
      handleStyle: 'solid-black',
      language: 'en',
      pngScale: 3,
      transparentBackground: false,
      theme: 'system',
    });
  });

  it('a restart brings back what was set, and the start-up writes never put the defaults back', async () => {
    const factory = new IDBFactory();
    const first = editor(indexedDbBackend(factory));
    await first.loadSettings();
    first.setSettings({ language: 'zh' });
    first.setSettings({ bgGap: 35 });
    first.setSettings({ bgVariant: 'none' });
    await drain();

    const second = editor(indexedDbBackend(factory));
    expect(second.getSnapshot().settings).toEqual(DEFAULT_SETTINGS);
    await second.loadSettings();
    expect(second.getSnapshot().settings).toEqual({
      ...DEFAULT_SETTINGS,
      language: 'zh',
      bgGap: 35,
      bgVariant: 'none',
    });
    await drain();
    expect(await storedEntries(factory)).toMatchObject({ language: 'zh', bgGap: 35, bgVariant: 'none' });
  });

  it('reads a missing or null entry, and any failure, as the default', async () => {
    const factory = new IDBFactory();
    writeSetting('bgGap', null, factory);
    await drain();
    expect(await readSetting('bgGap', 20, factory)).toBe(20);
    expect(await readSetting('language', 'en', factory)).toBe('en');
    const broken = {
      open: () => {
        throw new Error('no storage');
      },
    } as unknown as IDBFactory;
    expect(await readSetting('language', 'en', broken)).toBe('en');
    expect(() => writeSetting('language', 'zh', broken)).not.toThrow();
  });

  it('with no store at all starts with defaults and changes still work for the run', async () => {
    const broken = {
      open: () => {
        throw new Error('no storage');
      },
    } as unknown as IDBFactory;
    const store = editor(indexedDbBackend(broken));
    await store.loadSettings();
    store.setSettings({ handleStyle: 'light-gray' });
    expect(store.getSnapshot().settings).toEqual({ ...DEFAULT_SETTINGS, handleStyle: 'light-gray' });
  });

  it.each([
    ['bgGap', '20'],
    ['bgGap', 7],
    ['bgGap', 33],
    ['bgGap', 65],
    ['bgSize', 0],
    ['bgSize', 1.25],
    ['bgVariant', 'stripes'],
    ['handleStyle', 'solid-red'],
    ['language', 'fr'],
    ['pngScale', 4],
    ['pngScale', '2'],
    ['pngScale', 2.5],
    ['transparentBackground', 'true'],
    ['transparentBackground', 1],
    ['theme', 'sepia'],
    ['theme', true],
  ] as const)('a stored %s of %j falls back to the default', async (key, value) => {
    const backend = new MemorySettings();
    backend.entries.set(key, value);
    expect((await loadSettings(backend))[key]).toBe(DEFAULT_SETTINGS[key]);
  });

  it.each([
    ['bgGap', 10],
    ['bgGap', 60],
    ['bgGap', 45],
    ['bgSize', 0.5],
    ['bgSize', 3],
    ['bgVariant', 'cross'],
    ['handleStyle', 'hollow-black'],
    ['language', 'zh'],
    ['pngScale', 1],
    ['pngScale', 2],
    ['transparentBackground', true],
    ['theme', 'dark'],
    ['theme', 'light'],
  ] as const)('accepts %s = %j', (key, value) => {
    expect(isValidSetting(key, value)).toBe(true);
  });
});

describe('start-up order', () => {
  it('starts the reads together in table order and writes only after all answered, in one change', async () => {
    const backend = new MemorySettings();
    backend.entries.set('language', 'zh');
    backend.entries.set('bgSize', 2.5);
    const store = editor(backend);
    let changes = 0;
    store.subscribe(() => changes++);
    const loading = store.loadSettings();
    expect(backend.log).toEqual([
      'read bgVariant',
      'read bgGap',
      'read bgSize',
      'read handleStyle',
      'read language',
      'read pngScale',
      'read transparentBackground',
      'read theme',
    ]);
    await loading;
    const firstWrite = backend.log.findIndex((l) => l.startsWith('write'));
    expect(backend.log.slice(0, firstWrite).filter((l) => l.startsWith('answer'))).toHaveLength(8);
    expect(backend.log.slice(firstWrite)).toEqual([
      'write bgVariant=dots',
      'write bgGap=20',
      'write bgSize=2.5',
      'write handleStyle=solid-black',
      'write language=zh',
      'write pngScale=3',
      'write transparentBackground=false',
      'write theme=system',
    ]);
    expect(changes).toBe(1);
    expect(store.getSnapshot().settings).toMatchObject({ language: 'zh', bgSize: 2.5 });
  });

  it('a setting changed before the stored values arrive is not overridden by them', async () => {
    const backend = new MemorySettings();
    backend.entries.set('language', 'zh');
    backend.entries.set('bgGap', 40);
    const store = editor(backend);
    const loading = store.loadSettings();
    // The user picks Chinese and back to English while the reads are still out.
    store.setSettings({ language: 'zh' });
    store.setSettings({ language: 'en' });
    await loading;
    expect(store.getSnapshot().settings).toMatchObject({ language: 'en', bgGap: 40 });
    expect(backend.entries.get('language')).toBe('en');
  });
});
