// The editor's colours: light or dark, by the setting or, for "system", by the desktop's preference
// (which WebKitGTK takes from GTK's dark-theme setting). The page's root element carries the result as
// `data-theme`; the stylesheets read it. Exports draw their own light colours whatever it is.
import type { Theme } from '../model/records';

export type Shown = 'light' | 'dark';

export function shownTheme(setting: Theme, prefersDark: boolean): Shown {
  if (setting === 'system') return prefersDark ? 'dark' : 'light';
  return setting;
}

export interface ThemeTarget {
  dataset: DOMStringMap;
  style: { colorScheme: string };
}

export interface DarkPreference {
  readonly matches: boolean;
  addEventListener(type: 'change', listener: () => void): void;
  removeEventListener(type: 'change', listener: () => void): void;
}

/** Shows `setting` on `root`, following changes of the desktop's preference; returns the undo. */
export function applyTheme(root: ThemeTarget, setting: Theme, preference: DarkPreference | null): () => void {
  const show = () => {
    const shown = shownTheme(setting, preference?.matches ?? false);
    root.dataset.theme = shown;
    // Form controls and scroll bars follow too.
    root.style.colorScheme = shown;
  };
  show();
  if (setting !== 'system' || !preference) return () => undefined;
  preference.addEventListener('change', show);
  return () => preference.removeEventListener('change', show);
}

export function darkPreference(): DarkPreference | null {
  return typeof window.matchMedia === 'function' ? window.matchMedia('(prefers-color-scheme: dark)') : null;
}
