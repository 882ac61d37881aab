import { describe, expect, it } from 'vitest';
import type { FlowEdge, FlowNode, NodeData } from '../model/records';
import {
  chooserStartColor,
  colorControlPatch,
  colorControls,
  edgeDataPatch,
  edgeTypePatch,
  hexToRgba,
  isColorRinged,
  multiSelection,
  panelView,
  colorTooltip,
  connectionEnds,
  pickedColorPatch,
  shapeSwitch,
  sharedValue,
  shownBorderStyle,
  shownEdgeType,
  shownLineStyle,
  shownMarker,
  shownShape,
} from './propertiesModel';
import { uiText } from './strings';

const node = (type: string | undefined, data: Record<string, unknown>): FlowNode =>
  ({ id: 'n', ...(type === undefined ? {} : { type }), data, position: { x: 0, y: 0 } }) as unknown as FlowNode;
const edge = (extra: Record<string, unknown>): FlowEdge =>
  ({ id: 'e', source: 'a', target: 'b', ...extra }) as unknown as FlowEdge;

describe('hexToRgba', () => {
  it.each([
    ['#E11D48', 0.25, 'rgba(225,29,72,0.25)'],
    ['#333333', 0.25, 'rgba(51,51,51,0.25)'],
    ['#cbd5e1', 0.25, 'rgba(203,213,225,0.25)'],
    ['#000000', 1, 'rgba(0,0,0,1)'],
    ['#ffffff', 0.5, 'rgba(255,255,255,0.5)'],
  ])('%s at %s → %s', (hex, alpha, rgba) => {
    expect(hexToRgba(hex, alpha)).toBe(rgba);
  });
});

describe('colour controls', () => {
  it('lists 21 controls in order with their tooltips', () => {
    const tips = colorControls.map((c) => c.tooltip);
    expect(tips).toHaveLength(21);
    expect(tips[0]).toBe('Default (Black border)');
    expect(tips[1]).toBe('Hollow Light Gray');
    expect(tips[9]).toBe('Hollow Pink');
    expect(tips[10]).toBe('Custom border');
    expect(tips[11]).toBe('Solid Light Gray');
    expect(tips[15]).toBe('Solid Emerald');
    expect(tips[19]).toBe('Solid Pink');
    expect(tips[20]).toBe('Custom color');
  });

  it.each([
    ['en', 0, 'Default (Black border)'],
    ['en', 2, 'Hollow Rose'],
    ['zh', 2, '空心玫红'],
    ['zh', 15, '实心翠绿'],
    ['zh', 10, '自定义边框'],
    ['zh', 20, '自定义颜色'],
  ] as const)('%s tooltip of control %i: %s', (language, index, tip) => {
    expect(colorTooltip(colorControls[index]!, (key) => uiText(language, key))).toBe(tip);
  });

  const ringed = (data: Record<string, unknown>) =>
    colorControls.filter((c) => isColorRinged(c, data as NodeData)).map((c) => c.tooltip);

  it.each([
    ['default look', { color: '', borderColor: '#333333' }, ['Default (Black border)']],
    ['solid Emerald', { color: '#10B981', borderColor: '#10B981' }, ['Solid Emerald']],
    ['hollow Rose', { color: '', borderColor: '#E11D48' }, ['Hollow Rose']],
    ['picked lower-case emerald rings nothing', { color: '#10b981', borderColor: '#10b981' }, []],
    ['picked #cbd5e1 border rings hollow Light Gray', { color: '', borderColor: '#cbd5e1' }, ['Hollow Light Gray']],
    ['sample node border #334155', { color: '', borderColor: '#334155' }, []],
    ['missing colour counts as empty', { borderColor: '#333333' }, ['Default (Black border)']],
    ['mixed fill and border', { color: '#10B981', borderColor: '#E11D48' }, []],
  ])('%s', (_name, data, expected) => {
    expect(ringed(data)).toEqual(expected);
  });

  it.each([
    [0, { color: '', borderColor: '#333333' }],
    [2, { color: '', borderColor: '#E11D48' }],
    [12, { color: '#E11D48', borderColor: '#E11D48' }],
    [10, null],
    [20, null],
  ])('control %i sets %j', (index, patch) => {
    expect(colorControlPatch(colorControls[index]!)).toEqual(patch);
  });

  it('a picked colour sets both fields, empty fill for the border chooser', () => {
    expect(pickedColorPatch('custom-border', '#123abc')).toEqual({ color: '', borderColor: '#123abc' });
    expect(pickedColorPatch('custom-color', '#123abc')).toEqual({ color: '#123abc', borderColor: '#123abc' });
  });

  it.each([
    ['custom-border', { color: '#111111', borderColor: '#222222' }, '#222222'],
    ['custom-border', { color: '#111111', borderColor: '' }, '#333333'],
    ['custom-color', { color: '#111111', borderColor: '#222222' }, '#111111'],
    ['custom-color', { color: '', borderColor: '#222222' }, '#222222'],
    ['custom-color', { color: '', borderColor: '' }, '#3B82F6'],
  ] as const)('%s chooser starts from %j at %s', (kind, data, start) => {
    expect(chooserStartColor(kind, data as unknown as NodeData)).toBe(start);
  });
});

describe('shape switch', () => {
  it('diamond fills missing or empty branch fields and keeps the rest in order', () => {
    const start = node('input', {
      label: 'Start',
      color: '',
      borderColor: '#334155',
      description: '',
      noLabel: 'Nope',
    });
    const { patch, type } = shapeSwitch(start, 'diamond');
    expect(type).toBe('condition');
    expect(Object.entries(patch)).toEqual([
      ['label', 'Start'],
      ['color', ''],
      ['borderColor', '#334155'],
      ['description', ''],
      ['noLabel', 'Nope'],
      ['condition', ''],
      ['yesLabel', 'Yes'],
    ]);
  });

  it.each([
    [
      { condition: 'x > 1', yesLabel: 'Y', noLabel: 'N' },
      { condition: 'x > 1', yesLabel: 'Y', noLabel: 'N' },
    ],
    [
      { condition: '', yesLabel: '', noLabel: '' },
      { condition: '', yesLabel: 'Yes', noLabel: 'No' },
    ],
    [
      { condition: null, yesLabel: null, noLabel: null },
      { condition: '', yesLabel: 'Yes', noLabel: 'No' },
    ],
    [
      { condition: 10, yesLabel: 1, noLabel: 0 },
      { condition: 10, yesLabel: 1, noLabel: 0 },
    ],
  ])('diamond keeps non-empty branch fields: %j', (data, expected) => {
    expect(shapeSwitch(node(undefined, data), 'diamond').patch).toEqual(expected);
  });

  it('rectangle passes the data unchanged with type default (a former Start stays a process)', () => {
    const diamond = node('condition', { label: 'S', condition: '', yesLabel: 'Yes', noLabel: 'No' });
    const { patch, type } = shapeSwitch(diamond, 'rectangle');
    expect(type).toBe('default');
    expect(patch).toEqual(diamond.data);
    expect(patch).not.toBe(diamond.data);
  });

  it.each([
    ['condition', 'diamond'],
    ['input', 'rectangle'],
    ['output', 'rectangle'],
    [undefined, 'rectangle'],
    ['mystery', 'rectangle'],
  ])('type %s shows %s', (type, shape) => {
    expect(shownShape(node(type, {}))).toBe(shape);
  });

  it.each([
    [{}, 'solid'],
    [{ borderStyle: '' }, 'solid'],
    [{ borderStyle: 'dashed' }, 'dashed'],
  ])('border style of %j shows %s', (data, shown) => {
    expect(shownBorderStyle(node(undefined, data))).toBe(shown);
  });
});

describe('connection controls', () => {
  it.each([
    [{}, 'default'],
    [{ type: 'editable' }, 'default'],
    [{ type: 'step' }, 'step'],
    [{ type: 'straight' }, 'straight'],
    [{ type: 'odd' }, 'default'],
  ])('type of %j shows %s', (extra, shown) => {
    expect(shownEdgeType(edge(extra))).toBe(shown);
  });

  it('choosing the shown type changes nothing, another type is patched', () => {
    expect(edgeTypePatch(edge({ type: 'editable' }), 'default')).toBeNull();
    expect(edgeTypePatch(edge({ type: 'step' }), 'step')).toBeNull();
    expect(edgeTypePatch(edge({ type: 'editable' }), 'straight')).toEqual({ type: 'straight' });
    expect(edgeTypePatch(edge({ type: 'step' }), 'default')).toEqual({ type: 'default' });
  });

  it.each([
    [{}, 'open-arrow', 'solid'],
    [{ data: { markerType: 'none', lineStyle: 'dotted' } }, 'none', 'dotted'],
    [{ data: { markerType: '' } }, 'open-arrow', 'solid'],
  ])('marker and line of %j', (extra, marker, line) => {
    const e = edge(extra);
    expect(shownMarker(e)).toBe(marker);
    expect(shownLineStyle(e)).toBe(line);
  });

  it('data patches copy the whole data record, unknown keys included', () => {
    const e = edge({ data: { lineStyle: 'dashed', extra: 1 } });
    expect(edgeDataPatch(e, 'markerType', 'filled-diamond')).toEqual({
      data: { lineStyle: 'dashed', extra: 1, markerType: 'filled-diamond' },
    });
    expect(edgeDataPatch(edge({}), 'lineStyle', 'dotted')).toEqual({ data: { lineStyle: 'dotted' } });
    expect((e.data as Record<string, unknown>).markerType).toBeUndefined();
  });
});

describe('connectionEnds', () => {
  const at = (id: string, type: string | undefined, label: unknown) => ({ ...node(type, { label }), id });
  it.each([
    ['labels', [at('a', 'input', 'Begin'), at('b', undefined, 'Check stock')], 'Begin → Check stock'],
    ['the drawn fallback text for an empty label', [at('a', 'input', ''), at('b', 'output', '')], 'Input → Output'],
    [
      'a multi-line label on one line',
      [at('a', undefined, 'Pack\n  the order'), at('b', undefined, '装箱')],
      'Pack the order → 装箱',
    ],
    ['nothing for a node that is gone', [at('a', undefined, 'Only')], 'Only → '],
  ] as const)('%s', (_name, nodes, text) => {
    expect(connectionEnds(edge({}), nodes as unknown as FlowNode[])).toBe(text);
  });
});

describe('panelView', () => {
  const nodes = [node(undefined, {})];
  const edges = [edge({})];
  it.each([
    [null, 'settings'],
    [{ type: 'node', id: 'n' }, 'node'],
    [{ type: 'edge', id: 'e' }, 'edge'],
    [{ type: 'node', id: 'gone' }, 'empty'],
    [{ type: 'edge', id: 'n' }, 'empty'],
  ] as const)('%j shows %s', (selected, kind) => {
    expect(panelView(selected, nodes, edges).kind).toBe(kind);
  });
});

describe('several selected records', () => {
  const n = (id: string, selected: boolean, type?: string): FlowNode => ({
    id,
    ...(type ? { type } : {}),
    data: { label: id },
    position: { x: 0, y: 0 },
    selected,
  });
  const e = (id: string, selected: boolean): FlowEdge => ({ id, source: 'a', target: 'b', selected });

  it.each<[string, FlowNode[], FlowEdge[], string | null]>([
    ['two nodes', [n('a', true), n('b', true), n('c', false)], [], 'nodes:a,b'],
    ['two connections', [n('a', false)], [e('x', true), e('y', true)], 'edges:x,y'],
    ['one node alone is the single panel', [n('a', true), n('b', false)], [], null],
    ['nodes and a connection together', [n('a', true), n('b', true)], [e('x', true)], null],
    ['nothing', [n('a', false)], [e('x', false)], null],
  ])('%s', (_, nodes, edges, expected) => {
    const got = multiSelection(nodes, edges);
    const text = got && (got.kind === 'nodes' ? got.nodes : got.edges).map((r) => r.id).join(',');
    expect(got ? `${got.kind}:${text}` : null).toBe(expected);
  });

  it('shows a value shared by all, and nothing (null) for mixed values', () => {
    expect(sharedValue([n('a', true), n('b', true)], shownShape)).toBe('rectangle');
    expect(sharedValue([n('a', true, 'input'), n('b', true)], shownShape)).toBe('rectangle');
    expect(sharedValue([n('a', true, 'condition'), n('b', true)], shownShape)).toBeNull();
    expect(sharedValue([], shownShape)).toBeNull();
  });
});
