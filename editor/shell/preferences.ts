// The preferences part of the editor state: view and picture settings (persisted), the side panel, the watermark.
// It owns these values alone; the editor store shows them in its snapshot and re-renders on each change.
import { DEFAULT_SETTINGS, type EditorSettings } from '../model/records';
import { loadSettings, SETTING_KEYS, settingOrDefault, type SettingKey, type SettingsBackend } from './settings';

export interface PreferencesState {
  readonly settings: Readonly<EditorSettings>;
  readonly sidePanelOpen: boolean;
  readonly showWatermark: boolean;
}

export function initialPreferences(): PreferencesState {
  return { settings: { ...DEFAULT_SETTINGS }, sidePanelOpen: true, showWatermark: true };
}

export class Preferences {
  private current: PreferencesState = initialPreferences();
  /** Settings the user changed before the stored ones arrived; the stored values do not override them. */
  private readonly changedBeforeLoad = new Set<SettingKey>();
  private loaded = false;

  /** `changed` is told the new state after every change. */
  constructor(
    private readonly backend: SettingsBackend,
    private readonly changed: (state: PreferencesState) => void,
  ) {}

  get state(): PreferencesState {
    return this.current;
  }

  private set(patch: Partial<PreferencesState>): void {
    this.current = { ...this.current, ...patch };
    this.changed(this.current);
  }

  /** Changes view settings; each changed value is written to the store by itself. Invalid values are ignored. */
  setSettings(partial: Partial<EditorSettings>): void {
    const current = this.current.settings;
    const next: EditorSettings = { ...current };
    const changed: SettingKey[] = [];
    for (const key of SETTING_KEYS) {
      if (!(key in partial)) continue;
      const value = partial[key];
      if (value === undefined || settingOrDefault(key, value) !== value || value === current[key]) continue;
      (next as unknown as Record<SettingKey, unknown>)[key] = value;
      changed.push(key);
    }
    if (changed.length === 0) return;
    if (!this.loaded) for (const key of changed) this.changedBeforeLoad.add(key);
    this.set({ settings: next });
    for (const key of changed) this.backend.write(key, next[key]);
  }

  /** Reads the stored settings together, applies them in one change, then writes them all. */
  async loadSettings(): Promise<void> {
    const stored = await loadSettings(this.backend);
    this.loaded = true;
    const next: EditorSettings = { ...this.current.settings };
    for (const key of SETTING_KEYS) {
      if (!this.changedBeforeLoad.has(key)) (next as unknown as Record<SettingKey, unknown>)[key] = stored[key];
    }
    const current = this.current.settings;
    if (SETTING_KEYS.some((key) => next[key] !== current[key])) this.set({ settings: next });
    // Written only after the reads have answered, so a default never replaces a stored value.
    for (const key of SETTING_KEYS) this.backend.write(key, next[key]);
  }

  setSidePanelOpen(open: boolean): void {
    if (open !== this.current.sidePanelOpen) this.set({ sidePanelOpen: open });
  }

  setShowWatermark(on: boolean): void {
    if (on !== this.current.showWatermark) this.set({ showWatermark: on });
  }
}
