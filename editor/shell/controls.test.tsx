// @vitest-environment jsdom
// Every control of the window is a command of the registry: the toolbar, the zoom controls, the menus and
// the shortcut sheet are drawn here as the page draws them and read back against the registry.
import { act, type ReactNode } from 'react';
import { createRoot } from 'react-dom/client';
import { ReactFlowProvider } from '@xyflow/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Language } from '../model/records';
import {
  CANVAS_MENU,
  connectionChooser,
  createEditorCommands,
  ITEM_MENU,
  type CommandContext,
  type CommandRegistry,
} from './commands';
import { ContextMenu } from './ContextMenu';
import { CANVAS_KEYS, shortcutRows } from './ShortcutSheet';
import { chordText } from '../model/keyChord';
import { EditorProvider, EditorStore } from './store';
import { uiText, type UiKey } from './strings';
import { FakeClock, FakeHost, MemorySettings } from './testDoubles';
import { ABOUT_COMMAND, ACTION_BUTTONS, CREATION_BUTTONS, SHAPES_ENTRIES, Toolbar } from './Toolbar';
import { ZOOM_CONTROLS, ZoomControls } from './ZoomControls';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function newStore(): EditorStore {
  return new EditorStore({
    host: new FakeHost(),
    clock: new FakeClock(new Date(2025, 2, 14, 9, 30, 5)),
    setTitle: () => undefined,
    settings: new MemorySettings(),
  });
}

function contextOf(store: EditorStore, lock = { on: false }): CommandContext {
  return {
    store,
    services: {
      layout: vi.fn(),
      exportSvg: vi.fn(),
      exportPng: vi.fn(),
      about: vi.fn(),
      lock: { isOn: () => lock.on, set: (on) => void (lock.on = on) },
    },
  };
}

const mounted: (() => void)[] = [];
afterEach(() => {
  for (const unmount of mounted.splice(0)) act(unmount);
  document.body.replaceChildren();
});

function draw(node: ReactNode): HTMLElement {
  const el = document.createElement('div');
  document.body.append(el);
  const root = createRoot(el);
  act(() => root.render(node));
  mounted.push(() => root.unmount());
  return el;
}

/** Every place a command is shown, by command id, in order: the tables the controls are drawn from. */
const SURFACES: readonly [string, readonly string[]][] = [
  ['the creation buttons', CREATION_BUTTONS],
  ['the Shapes list', SHAPES_ENTRIES],
  ['the About link', [ABOUT_COMMAND]],
  ['the action row', ACTION_BUTTONS.map((b) => b.id)],
  ['the zoom controls', ZOOM_CONTROLS.map((c) => c.id)],
  ['the menu of an item', ITEM_MENU],
  ['the canvas menu', CANVAS_MENU],
  ['the chooser after a drop from an exit', connectionChooser('source')],
  ['the chooser after a drop from an entry', connectionChooser('target')],
];

describe('the controls and the registry', () => {
  const registry = createEditorCommands('other');

  it.each(SURFACES)('each entry of %s is a command named in both languages', (_surface, ids) => {
    expect(ids.length).toBeGreaterThan(0);
    for (const id of ids) {
      expect(registry.has(id), id).toBe(true);
      const { label } = registry.get(id);
      for (const language of ['en', 'zh'] as const) expect(uiText(language, label), `${id} ${language}`).not.toBe('');
      expect(uiText('zh', label), id).not.toBe(uiText('en', label).replace(/^(SVG|PNG)$/, ''));
    }
  });

  it('shows every key of a command in the shortcut sheet, and its first wherever the command is', () => {
    const keyed = registry.all().filter((c) => c.keys?.length);
    expect(keyed.map((c) => c.id)).toEqual(expect.arrayContaining(['redo', 'editLabel', 'addDecisionNode']));
    const t = (key: UiKey) => uiText('en', key);
    const rows = new Map(shortcutRows(registry, t));
    for (const command of keyed) {
      const shown = registry.keysOf(command.id);
      expect(shown, command.id).toHaveLength(command.keys!.length);
      expect(rows.get(t(command.label))?.split(', '), command.id).toEqual(shown);
      expect(registry.shortcutOf(command.id)).toBe(shown[0]);
    }
    expect(rows.get('Redo')).toBe('Ctrl+Shift+Z, Ctrl+Y');
    expect(rows.get('Keyboard Shortcuts')).toBe('F1, ?');
  });

  it('names the keys as a Mac keyboard does on a Mac', () => {
    const mac = createEditorCommands('mac');
    expect(mac.shortcutOf('saveAs')).toBe('⇧⌘S');
    expect(mac.tooltipOf('undo', (k) => uiText('en', k))).toBe('Undo (⌘Z)');
    expect(new Map(shortcutRows(mac, (k) => uiText('en', k))).get('Move selected nodes (Shift: four grid steps)')).toBe(
      'Arrow, ⇧Arrow',
    );
  });

  it('leaves the keys the canvas answers itself to the canvas, and claims none of the sheet’s canvas keys but Enter', () => {
    const plain = { ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, preventDefault() {} };
    expect(registry.get('delete').keys).toEqual([{ keys: ['Delete'] }]);
    expect(registry.forKey({ ...plain, key: 'Delete' })).toBeUndefined();
    const claimed: string[] = [];
    for (const [, chords] of CANVAS_KEYS) {
      for (const chord of chords) {
        for (const key of chord.keys) {
          const held = { ctrlKey: chord.mod === true, shiftKey: chord.shift === true, altKey: chord.alt === true };
          const owner = registry.forKey({ ...plain, ...held, key });
          if (owner) claimed.push(`${chordText({ ...chord, keys: [key] })}: ${owner.id}`);
        }
      }
    }
    // Enter edits the label when pressed on the selected item (or the page), and selects on the canvas otherwise.
    expect(claimed).toEqual(['Enter: editLabel']);
  });
});

describe.each<[Language, Record<string, string>]>([
  ['en', { newDocument: 'New (Ctrl+N)', undo: 'Undo (Ctrl+Z)', open: 'Open', addDecisionNode: 'Decision (D)' }],
  ['zh', { newDocument: '新建 (Ctrl+N)', undo: '撤销 (Ctrl+Z)', open: '打开', addDecisionNode: '判断 (D)' }],
])('the controls as drawn (%s)', (language, tooltips) => {
  const t = (key: UiKey | string) => uiText(language, key);
  const registry: CommandRegistry = createEditorCommands('other');

  it('draws the toolbar from the registry: captions, tooltips with keys, enabled states', () => {
    const store = newStore();
    const el = draw(
      <EditorProvider store={store}>
        <Toolbar t={t} commands={registry} context={contextOf(store)} />
      </EditorProvider>,
    );
    const action = (id: string) =>
      el.querySelector<HTMLButtonElement>(`.${ACTION_BUTTONS.find((b) => b.id === id)!.className}`)!;
    for (const { id } of ACTION_BUTTONS) {
      expect(action(id).textContent).toBe(t(registry.get(id).label));
      expect(action(id).title).toBe(registry.tooltipOf(id, t));
      expect(action(id).querySelector('svg'), id).not.toBeNull();
    }
    for (const id of ['newDocument', 'undo', 'open']) expect(action(id).title).toBe(tooltips[id]);
    expect(el.querySelector<HTMLButtonElement>('.pm-create-decision')!.title).toBe(tooltips.addDecisionNode);
    expect(el.querySelectorAll('.pm-create-card > button:not(.pm-create-shapes)')).toHaveLength(
      CREATION_BUTTONS.length,
    );
    expect(el.querySelector('.pm-toolbar-about')!.textContent).toBe(t(registry.get(ABOUT_COMMAND).label));
    // Nothing to undo or redo yet; an edit makes Undo live, its undo makes Redo live.
    expect(ACTION_BUTTONS.filter(({ id }) => action(id).disabled).map((b) => b.id)).toEqual(['undo', 'redo']);
    act(() => store.selectAll());
    act(() => void store.deleteSelection());
    expect([action('undo').disabled, action('redo').disabled]).toEqual([false, true]);
    act(() => void store.undo());
    expect([action('undo').disabled, action('redo').disabled]).toEqual([true, false]);
  });

  it('draws the zoom controls from the registry, the lock pressed while it is on', () => {
    const store = newStore();
    const lock = { on: false };
    const el = draw(
      <EditorProvider store={store}>
        <ReactFlowProvider>
          <ZoomControls commands={registry} context={contextOf(store, lock)} t={t} />
        </ReactFlowProvider>
      </EditorProvider>,
    );
    const buttons = [...el.querySelectorAll<HTMLButtonElement>('.plotmarch-zoom-controls button')];
    // Zoom In and Zoom Out are the canvas library's, named by the canvas; the rest are the table's own.
    const own = ZOOM_CONTROLS.filter((c) => !c.byCanvas);
    expect(buttons.slice(-own.length).map((b) => b.className.split(' ').at(-1))).toEqual(own.map((c) => c.className));
    for (const { id, className } of own) {
      const button = el.querySelector<HTMLButtonElement>(`.${className}`)!;
      expect(button.title).toBe(t(registry.get(id).label));
      const name = button.getAttribute('aria-label') ?? '';
      expect(name === button.title || name.endsWith(`, ${button.title}`), `${id}: ${name}`).toBe(true);
    }
    expect(el.querySelector('.plotmarch-zoom-readout')!.getAttribute('aria-label')).toBe(`100%, ${t('zoomReset')}`);
    const padlock = el.querySelector<HTMLButtonElement>('.react-flow__controls-interactive')!;
    expect(padlock.getAttribute('aria-pressed')).toBe('false');
    act(() => padlock.click());
    expect(lock.on).toBe(true);
    expect(el.querySelector('.react-flow__controls-fitview')!.hasAttribute('aria-pressed')).toBe(false);
  });

  it.each([
    ['the menu of an item', ITEM_MENU],
    ['the canvas menu', CANVAS_MENU],
  ])('draws %s with each command’s first key', (_menu, items) => {
    const store = newStore();
    const context = { ...contextOf(store), at: { x: 0, y: 0 } };
    const el = draw(
      <EditorProvider store={store}>
        <ContextMenu
          request={{ items, clientX: 0, clientY: 0, context }}
          commands={registry}
          t={t}
          onClose={() => {}}
        />
      </EditorProvider>,
    );
    const entries = [...el.querySelectorAll('.pm-context-item')].map((item) => [
      item.querySelector('.pm-context-label')!.textContent,
      item.querySelector('.pm-context-key')?.textContent ?? '',
    ]);
    expect(entries).toEqual(items.map((id) => [t(registry.get(id).label), registry.shortcutOf(id)]));
    expect(entries.filter(([, key]) => key !== '').length).toBeGreaterThan(2);
  });
});
