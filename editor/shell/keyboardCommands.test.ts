// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import type { FlowEdge, FlowNode } from '../model/records';
import { createEditorCommands, type CommandContext, type KeyPress } from './commands';
import { enterEditsLabel, viewShowing, walkFrom } from './keyboardCommands';
import type { EditorStore } from './store';

const press = (key: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  key,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  altKey: false,
  ...mods,
  preventDefault: vi.fn(),
  stopPropagation: vi.fn(),
});

describe('the keys of the keyboard commands', () => {
  const commands = createEditorCommands();
  it.each<[string, KeyPress, string | undefined]>([
    ['F2', press('F2'), 'editLabel'],
    ['Enter', press('Enter'), 'editLabel'],
    ['Shift+Enter is the label field’s line break', press('Enter', { shiftKey: true }), undefined],
    ['Ctrl+Down', press('ArrowDown', { ctrlKey: true }), 'growStep'],
    ['Meta+Left', press('ArrowLeft', { metaKey: true }), 'growStep'],
    ['Ctrl+Shift+Right', press('ArrowRight', { ctrlKey: true, shiftKey: true }), 'growDecision'],
    ['Alt+Up', press('ArrowUp', { altKey: true }), 'selectNearest'],
    ['a plain arrow stays the canvas’s move', press('ArrowUp'), undefined],
    ['Ctrl+L', press('l', { ctrlKey: true }), 'connectSelected'],
    ['F1', press('F1'), 'showShortcuts'],
    ['?', press('?', { shiftKey: true }), 'showShortcuts'],
    ['Tab', press('Tab'), 'walkItems'],
    ['Shift+Tab as WebKitGTK reports it', press('Unidentified', { code: 'Tab', shiftKey: true }), 'walkItems'],
    ['another unnamed key is no Tab', press('Unidentified', { code: 'KeyA' }), undefined],
    ['Ctrl+Space', press(' ', { ctrlKey: true }), 'toggleSelected'],
  ])('%s', (_, event, id) => {
    expect(commands.forKey(event)?.id).toBe(id);
  });

  it('tooltips and the sheet read each key from the registry', () => {
    expect(commands.shortcutOf('undo')).toBe('Ctrl+Z');
    expect(commands.shortcutOf('connectSelected')).toBe('Ctrl+L');
    expect(commands.shortcutOf('layout')).toBe('');
  });

  it('a key taken early is the command’s alone, also when it finds nothing to do; a late one is left', () => {
    const store = {
      getSnapshot: () => ({ selection: null, nodes: [], edges: [] }),
      viewHandle: () => null,
    } as unknown as EditorStore;
    const ctx: CommandContext = {
      store,
      services: { layout: vi.fn(), exportSvg: vi.fn(), exportPng: vi.fn(), about: vi.fn() },
    };
    const alt = press('ArrowUp', { altKey: true });
    commands.runKeyPress(alt, ctx, false);
    expect(alt.stopPropagation).not.toHaveBeenCalled();
    commands.runKeyPress(alt, ctx, true);
    // Nothing selected and no node: nothing to go to, yet the canvas does not move nodes either.
    expect(
      [alt.stopPropagation, alt.preventDefault].map((f) => (f as ReturnType<typeof vi.fn>).mock.calls.length),
    ).toEqual([1, 1]);
    // In a text field the key is the field's (Alt+Arrow, Ctrl+Arrow move the caret there).
    const inField = press('ArrowLeft', { ctrlKey: true, target: { tagName: 'TEXTAREA' } });
    commands.runKeyPress(inField, ctx, true);
    expect(inField.preventDefault).not.toHaveBeenCalled();
  });
});

describe('Enter edits the label of what is selected', () => {
  const node = (id: string) => {
    const el = document.createElement('div');
    el.className = 'react-flow__node';
    el.setAttribute('data-id', id);
    const inner = document.createElement('span');
    el.append(inner);
    document.body.append(el);
    return inner;
  };
  it.each<[string, () => unknown, boolean]>([
    ['on the selected node', () => node('a'), true],
    ['on another node: it selects that one instead', () => node('b'), false],
    ['on the page', () => document.body, true],
    ['on a toolbar button: it presses the button', () => document.createElement('button'), false],
  ])('%s', (_, target, edits) => {
    expect(enterEditsLabel({ type: 'node', id: 'a' }, target())).toBe(edits);
  });

  it('with nothing selected, never', () => {
    expect(enterEditsLabel(null, document.body)).toBe(false);
  });
});

describe('Tab through the items', () => {
  const nodes = ['a', 'b', 'c'].map((id): FlowNode => ({ id, position: { x: 0, y: 0 } }));
  const edges: FlowEdge[] = [{ id: 'e', source: 'a', target: 'b' }];
  it.each<[string, { type: 'node' | 'edge'; id: string }, boolean, unknown]>([
    ['to the next node in list order', { type: 'node', id: 'a' }, false, { type: 'node', id: 'b' }],
    ['from the last node to the first connection', { type: 'node', id: 'c' }, false, { type: 'edge', id: 'e' }],
    ['back from the first connection to the last node', { type: 'edge', id: 'e' }, true, { type: 'node', id: 'c' }],
    ['past the last item: out of the canvas', { type: 'edge', id: 'e' }, false, null],
    ['before the first: out of the canvas', { type: 'node', id: 'a' }, true, null],
  ])('%s', (_, from, back, expected) => {
    expect(walkFrom(nodes, edges, from, back)).toEqual(expected);
  });
});

describe('bringing a node into view', () => {
  const node: FlowNode = { id: 'n', position: { x: 100, y: 100 }, measured: { width: 150, height: 50 } };
  it.each<[string, { x: number; y: number; zoom: number }, unknown]>([
    ['wholly in view: the view stays', { x: 0, y: 0, zoom: 1 }, null],
    // Centre (175, 125) at zoom 2 in an 800 × 600 area: 400 − 350, 300 − 250.
    ['partly out: centred at the same zoom', { x: -250, y: 0, zoom: 2 }, { x: 50, y: 50, zoom: 2 }],
  ])('%s', (_, view, expected) => {
    expect(viewShowing(node, view, 800, 600)).toEqual(expected);
  });
});
