// The view and picture settings kept in the web view's IndexedDB. Every call opens its own connection and
// closes it again; every failure is silent and reads as the default.
import {
  BG_GAP_RANGE,
  BG_SIZE_RANGE,
  BG_VARIANTS,
  DEFAULT_SETTINGS,
  HANDLE_STYLES,
  LANGUAGES,
  PNG_SCALES,
  THEMES,
  type EditorSettings,
  type SliderRange,
} from '../model/records';

export const DB_NAME = 'PlotmarchSettings';
export const DB_VERSION = 1;
export const STORE_NAME = 'settings';

/** The settings' keys in the order they are read at start-up. */
export const SETTING_KEYS = [
  'bgVariant',
  'bgGap',
  'bgSize',
  'handleStyle',
  'language',
  'pngScale',
  'transparentBackground',
  'theme',
] as const;
export type SettingKey = (typeof SETTING_KEYS)[number];

const oneOf = (values: readonly unknown[], value: unknown) => values.includes(value);

function onGrid(value: unknown, { min, max, step }: SliderRange): boolean {
  return typeof value === 'number' && value >= min && value <= max && Number.isInteger((value - min) / step);
}

/** Whether `value` is one the editor could have written for `key`. */
export function isValidSetting(key: SettingKey, value: unknown): boolean {
  switch (key) {
    case 'bgVariant':
      return oneOf(BG_VARIANTS, value);
    case 'bgGap':
      return onGrid(value, BG_GAP_RANGE);
    case 'bgSize':
      return onGrid(value, BG_SIZE_RANGE);
    case 'handleStyle':
      return oneOf(HANDLE_STYLES, value);
    case 'language':
      return oneOf(LANGUAGES, value);
    case 'pngScale':
      return oneOf(PNG_SCALES, value);
    case 'transparentBackground':
      return typeof value === 'boolean';
    case 'theme':
      return oneOf(THEMES, value);
  }
}

/** The stored value when valid, otherwise the default (values edited outside the editor). */
export function settingOrDefault<K extends SettingKey>(key: K, value: unknown): EditorSettings[K] {
  return isValidSetting(key, value) ? (value as EditorSettings[K]) : DEFAULT_SETTINGS[key];
}

/** Where the settings live; tests pass a fake. */
export interface SettingsBackend {
  read(key: string, fallback: unknown): Promise<unknown>;
  write(key: string, value: unknown): void;
}

function openStore(factory: IDBFactory): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = factory.open(DB_NAME, DB_VERSION);
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(STORE_NAME)) db.createObjectStore(STORE_NAME);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
    request.onblocked = () => reject(new Error('blocked'));
  });
}

function defaultFactory(): IDBFactory {
  return globalThis.indexedDB;
}

/** The stored value for `key`, or `fallback` when there is none, it is null, or anything fails. */
export async function readSetting(
  key: string,
  fallback: unknown,
  factory: IDBFactory = defaultFactory(),
): Promise<unknown> {
  let db: IDBDatabase | undefined;
  try {
    db = await openStore(factory);
    const store = db.transaction(STORE_NAME, 'readonly').objectStore(STORE_NAME);
    const value = await new Promise<unknown>((resolve, reject) => {
      const request = store.get(key);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    return value === undefined || value === null ? fallback : value;
  } catch {
    return fallback;
  } finally {
    db?.close();
  }
}

/** Puts `value` under `key` without waiting for the write; failures are ignored. */
export function writeSetting(key: string, value: unknown, factory: IDBFactory = defaultFactory()): void {
  void (async () => {
    let db: IDBDatabase | undefined;
    try {
      db = await openStore(factory);
      const tx = db.transaction(STORE_NAME, 'readwrite');
      tx.objectStore(STORE_NAME).put(value, key);
      await new Promise<void>((resolve) => {
        tx.oncomplete = tx.onerror = tx.onabort = () => resolve();
      });
    } catch {
      // A store that cannot be opened or written keeps the change for this run only.
    } finally {
      db?.close();
    }
  })();
}

export function indexedDbBackend(factory?: IDBFactory): SettingsBackend {
  return {
    read: (key, fallback) => {
      try {
        return readSetting(key, fallback, factory ?? defaultFactory());
      } catch {
        return Promise.resolve(fallback);
      }
    },
    write: (key, value) => {
      try {
        writeSetting(key, value, factory ?? defaultFactory());
      } catch {
        // no store at all
      }
    },
  };
}

/** The reads, started together in table order; answers once all have, invalid values as defaults. */
export async function loadSettings(backend: SettingsBackend): Promise<EditorSettings> {
  const values = await Promise.all(SETTING_KEYS.map((key) => backend.read(key, DEFAULT_SETTINGS[key])));
  const settings = { ...DEFAULT_SETTINGS } as EditorSettings;
  SETTING_KEYS.forEach((key, i) => {
    (settings as unknown as Record<SettingKey, unknown>)[key] = settingOrDefault(key, values[i]);
  });
  return settings;
}
