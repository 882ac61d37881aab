import { describe, expect, it } from 'vitest';
import { applyTheme, shownTheme, type DarkPreference } from './theme';

class FakePreference implements DarkPreference {
  listeners = new Set<() => void>();
  constructor(public matches: boolean) {}
  addEventListener(_type: 'change', listener: () => void) {
    this.listeners.add(listener);
  }
  removeEventListener(_type: 'change', listener: () => void) {
    this.listeners.delete(listener);
  }
  flip(matches: boolean) {
    this.matches = matches;
    for (const l of this.listeners) l();
  }
}

const root = () => ({ dataset: {} as DOMStringMap, style: { colorScheme: '' } });

describe('the theme', () => {
  it.each([
    ['system', false, 'light'],
    ['system', true, 'dark'],
    ['light', true, 'light'],
    ['dark', false, 'dark'],
  ] as const)('%s with a desktop that prefers dark: %s → %s', (setting, prefersDark, shown) => {
    expect(shownTheme(setting, prefersDark)).toBe(shown);
    const target = root();
    applyTheme(target, setting, new FakePreference(prefersDark));
    expect(target.dataset.theme).toBe(shown);
    expect(target.style.colorScheme).toBe(shown);
  });

  it('"System" follows the desktop as it changes, until the setting changes', () => {
    const preference = new FakePreference(false);
    const target = root();
    const stop = applyTheme(target, 'system', preference);
    preference.flip(true);
    expect(target.dataset.theme).toBe('dark');
    stop();
    expect(preference.listeners.size).toBe(0);
    applyTheme(target, 'light', preference);
    preference.flip(true);
    expect(target.dataset.theme).toBe('light');
    expect(preference.listeners.size).toBe(0);
  });

  it('without a way to ask the desktop, "System" is light', () => {
    const target = root();
    applyTheme(target, 'system', null);
    expect(target.dataset.theme).toBe('light');
  });
});
