// The start-up window as a picture, shown before the page's bundle runs. The build writes the editor's
// ready frame (per language and theme, at one window size) into index.html, and this file, compiled to
// a small inline script, picks the one that is right for this start or none, then loads the bundle.
// A wrong first frame is worse than a late one: anything not known for sure means no picture.
// It imports nothing: it runs before any module.

/** What the host tells the page before any script runs (absent in a browser or an older host). */
export interface StartInfo {
  /** True when the window will show the sample: not started for a file, not back from a crash. */
  readonly sample: boolean;
  /** The language the program's pages last told it; empty when no page has ever run for this user. */
  readonly language: string;
  /** For each named family of the page's font list, whether the web view will find it (when the host knows). */
  readonly fonts?: Readonly<Record<string, boolean>>;
}

/** Written by the build into index.html beside the pictures. */
export interface PictureData {
  /** The page's entry script, loaded once the picture is up (or at once when there is none). */
  readonly entry: string;
  /** The window's inner size the pictures were made at. */
  readonly width: number;
  readonly height: number;
  /** The settings the pictures were made with (a fresh start's). */
  readonly settings: Readonly<Record<string, unknown>>;
  /** The page's font list (its root element's `font-family`), one family each. */
  readonly fontFamilies: readonly string[];
  /** By "language theme" ("en light"): the root element's attributes and the window's title in that frame. */
  readonly pictures: Readonly<Record<string, Picture>>;
}

export interface Picture {
  readonly attributes: Readonly<Record<string, string>>;
  /** The title the page gives the window with the sample ("" when none). */
  readonly title: string;
}

/** Where the page keeps a copy of its settings that can be read without waiting. */
export const SETTINGS_COPY_KEY = 'plotmarch.settings';
/** Marked in the animation frame that first draws the picture. */
export const FIRST_PICTURE_MARK = 'plotmarch:first-picture';
export const PICTURE_LAYER_ID = 'plotmarch-first-picture';
export const PICTURE_DATA_ID = 'plotmarch-first-picture-data';

/** The settings shown from the stored copy, or a fresh start's when nothing ever ran; null when unsure. */
function knownSettings(
  data: PictureData,
  start: StartInfo,
  copyText: string | null,
): Readonly<Record<string, unknown>> | null {
  if (copyText === null) return start.language === '' ? data.settings : null;
  let copy: unknown;
  try {
    copy = JSON.parse(copyText);
  } catch {
    return null;
  }
  if (typeof copy !== 'object' || copy === null || Array.isArray(copy)) return null;
  const settings = copy as Record<string, unknown>;
  // The host's word and the copy disagree: one of them is stale.
  if (start.language !== '' && settings.language !== start.language) return null;
  return settings;
}

/** The picture ("language theme") that equals this start's ready frame, or null when none surely does. */
export function choosePicture(
  data: PictureData,
  start: StartInfo | undefined,
  copyText: string | null,
  prefersDark: boolean,
  size: { width: number; height: number },
): string | null {
  if (!start || start.sample !== true || typeof start.language !== 'string') return null;
  if (size.width !== data.width || size.height !== data.height) return null;
  const settings = knownSettings(data, start, copyText);
  if (!settings) return null;
  for (const key of Object.keys(data.settings)) {
    if (key !== 'language' && key !== 'theme' && settings[key] !== data.settings[key]) return null;
  }
  const theme = settings.theme === 'system' ? (prefersDark ? 'dark' : 'light') : settings.theme;
  const key = `${String(settings.language)} ${String(theme)}`;
  return Object.prototype.hasOwnProperty.call(data.pictures, key) ? key : null;
}

/** Always there: the web view maps them to fonts of its own settings. */
const GENERIC_FAMILIES = new Set(['serif', 'sans-serif', 'monospace', 'cursive', 'fantasy']);
/**
 * Keywords, written unquoted. WebKitGTK looks `system-ui` up as a family name like any other, so the host
 * speaks for it too.
 */
const KEYWORDS = new Set([...GENERIC_FAMILIES, 'system-ui']);

/**
 * The page's font list with only the families the host says are there: it draws the same letters, since a
 * family that is not there is passed over anyway, but each one passed over is looked up again for every
 * text size and weight, which holds up the first frame. Null (keep the list) when the host did not say or
 * does not know one of them.
 */
export function pictureFontFamily(families: readonly string[], fonts: unknown): string | null {
  if (typeof fonts !== 'object' || fonts === null) return null;
  const found = fonts as Record<string, unknown>;
  const kept: string[] = [];
  for (const family of families) {
    if (GENERIC_FAMILIES.has(family)) {
      kept.push(family);
      continue;
    }
    const there = Object.prototype.hasOwnProperty.call(found, family) ? found[family] : undefined;
    if (typeof there !== 'boolean') return null;
    if (there) kept.push(KEYWORDS.has(family) ? family : `"${family.replace(/["\\]/g, '\\$&')}"`);
  }
  if (kept.length === families.length || kept.length === 0) return null;
  return kept.join(', ');
}

/** The picture stays a picture: presses and menus on it do nothing until the editor takes over. */
const SWALLOWED = ['pointerdown', 'mousedown', 'click', 'dblclick', 'auxclick', 'contextmenu'] as const;

/** Shows the chosen picture (if any), then loads the page's bundle. Runs inline, once. */
export function showFirstPicture(
  doc: Document,
  win: Window & { plotmarchStart?: StartInfo; plotmarchHost?: { setTitle(text: string): void } },
): void {
  const dataElement = doc.getElementById(PICTURE_DATA_ID);
  if (!dataElement) return;
  const data = JSON.parse(dataElement.textContent ?? '') as PictureData;
  const load = () => {
    const script = doc.createElement('script');
    script.type = 'module';
    script.crossOrigin = '';
    script.src = data.entry;
    doc.head.appendChild(script);
  };
  let key: string | null = null;
  try {
    let copy: string | null = null;
    try {
      copy = win.localStorage.getItem(SETTINGS_COPY_KEY);
    } catch {
      // No storage: the copy is unknown, which only a fresh start gets past.
    }
    const dark = typeof win.matchMedia === 'function' && win.matchMedia('(prefers-color-scheme: dark)').matches;
    key = choosePicture(data, win.plotmarchStart, copy, dark, { width: win.innerWidth, height: win.innerHeight });
  } catch {
    key = null;
  }
  // Each picture's markup is a JSON string, not parsed markup: only the chosen one is ever built.
  const sources = [...doc.querySelectorAll<HTMLScriptElement>('script[data-picture]')];
  const source = sources.find((s) => s.dataset.picture === key);
  let markup: string | null = null;
  if (key !== null && source) {
    try {
      const text: unknown = JSON.parse(source.textContent ?? '');
      if (typeof text === 'string') markup = text;
    } catch {
      markup = null;
    }
  }
  if (key !== null && markup !== null) {
    const picture = data.pictures[key]!;
    for (const [name, value] of Object.entries(picture.attributes)) doc.documentElement.setAttribute(name, value);
    // The window as a whole: its title too, as the editor will set it.
    if (picture.title) win.plotmarchHost?.setTitle(picture.title);
    const layer = doc.createElement('div');
    layer.id = PICTURE_LAYER_ID;
    layer.setAttribute('aria-hidden', 'true');
    layer.style.cssText = 'position:fixed;inset:0;z-index:2147483647;overflow:hidden';
    const fontFamily = pictureFontFamily(data.fontFamilies ?? [], win.plotmarchStart?.fonts);
    if (fontFamily !== null) layer.style.fontFamily = fontFamily;
    for (const type of SWALLOWED) layer.addEventListener(type, (event) => event.preventDefault());
    const template = doc.createElement('template');
    template.innerHTML = markup;
    layer.appendChild(template.content);
    doc.body.appendChild(layer);
  }
  for (const s of sources) s.remove();
  dataElement.remove();
  if (key === null || markup === null) {
    load();
    return;
  }
  // The bundle starts once the frame with the picture has been handed on to be drawn.
  win.requestAnimationFrame(() => {
    performance.mark(FIRST_PICTURE_MARK);
    setTimeout(load, 0);
  });
}
