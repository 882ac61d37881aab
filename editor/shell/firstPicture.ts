// The editor's side of the first picture (see firstPictureLoader.ts): the copy of the settings the next
// start chooses its picture by, and the picture's removal once the editor's own ready frame is drawn.
import type { EditorSettings } from '../model/records';
import { PICTURE_LAYER_ID, SETTINGS_COPY_KEY } from './firstPictureLoader';

/** The editor's picture shown before the bundle ran, if it is still up. */
export function firstPictureLayer(doc: Document = document): HTMLElement | null {
  return doc.getElementById(PICTURE_LAYER_ID);
}

export interface SettingsSource {
  getSnapshot(): { readonly settings: Readonly<EditorSettings> };
  subscribe(listener: () => void): () => void;
}

/**
 * Keeps a copy of the settings in synchronous storage, once the stored ones are read (`read`) and at each
 * change after: before that the editor shows defaults that may not be the user's.
 */
export function keepSettingsCopy(source: SettingsSource, read: Promise<unknown>, storage: Storage | null): void {
  if (!storage) return;
  let last: Readonly<EditorSettings> | null = null;
  const write = () => {
    const { settings } = source.getSnapshot();
    if (settings === last) return;
    last = settings;
    try {
      storage.setItem(SETTINGS_COPY_KEY, JSON.stringify(settings));
    } catch {
      // Without the copy the next start simply shows no picture.
    }
  };
  void read.then(() => {
    write();
    source.subscribe(write);
  });
}

export interface HandOver {
  /**
   * The editor's ready frame is on its way to the screen: resolved in the animation frame that draws it
   * (the canvas's `plotmarch:ready` event), so the picture goes in that same frame.
   */
  ready: Promise<unknown>;
  /** The stored settings have been read and applied. */
  settingsRead: Promise<unknown>;
  /** Start-up went wrong: the editor shows what it has at once. */
  failed: Promise<unknown>;
}

/**
 * Takes the picture down with the editor's ready frame (nothing waiting for the ready mark ever finds it
 * still up), or at once when start-up fails.
 */
export function handOverFirstPicture(layer: HTMLElement, when: HandOver): void {
  let done = false;
  const remove = () => {
    if (done) return;
    done = true;
    layer.remove();
  };
  void when.failed.then(remove);
  void Promise.all([when.ready, when.settingsRead]).then(remove);
}

/**
 * A computed `font-family` as its families, quotes taken off: `system-ui, "Segoe UI", sans-serif` →
 * [`system-ui`, `Segoe UI`, `sans-serif`]. The build gives the picture the page's list this way.
 */
export function parseFontFamilies(text: string): string[] {
  const families: string[] = [];
  const pattern = /\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|([^,"']+?))\s*(?:,|$)/gy;
  let match: RegExpExecArray | null;
  while (pattern.lastIndex < text.length && (match = pattern.exec(text)) !== null) {
    const quoted = match[1] ?? match[2];
    const family = quoted !== undefined ? quoted.replace(/\\(.)/g, '$1') : match[3]!.replace(/\s+/g, ' ');
    if (family) families.push(family);
  }
  return families;
}
