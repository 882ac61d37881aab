import { describe, expect, it } from 'vitest';
import { editableLook, nodeColours } from './looks';
import { edgeType, nodeText } from '../kinds';

describe('node looks', () => {
  it.each([
    [
      'hollow with a dark border',
      { color: '', borderColor: '#334155' },
      { fill: '#fff', text: '#333', border: '#334155', dashed: false },
    ],
    [
      'filled, border follows the fill',
      { color: '#10B981', borderColor: '' },
      { fill: '#10B981', text: '#fff', border: '#10B981', dashed: false },
    ],
    [
      'both empty: light grey border',
      { color: '', borderColor: '' },
      { fill: '#fff', text: '#333', border: '#cbd5e1', dashed: false },
    ],
    [
      'dashed only when exactly "dashed"',
      { borderStyle: 'dashed' },
      { fill: '#fff', text: '#333', border: '#cbd5e1', dashed: true },
    ],
    [
      'other border styles are solid',
      { borderStyle: 'DASHED' },
      { fill: '#fff', text: '#333', border: '#cbd5e1', dashed: false },
    ],
  ])('%s', (_name, data, colours) => {
    expect(nodeColours(data)).toEqual(colours);
  });

  it.each([
    ['default', '', 'Node'],
    ['input', undefined, 'Input'],
    ['output', '', 'Output'],
    ['condition', '', 'Condition'],
    ['default', 'Process', 'Process'],
  ] as const)('%s with label %j shows %s', (kind, label, text) => {
    expect(nodeText(kind, label)).toBe(text);
  });
});

describe('connection looks', () => {
  it.each([
    [undefined, 'editable'],
    ['editable', 'editable'],
    ['step', 'step'],
    ['smoothstep', 'smoothstep'],
    ['straight', 'straight'],
    ['simplebezier', 'simplebezier'],
    ['default', 'default'],
    ['wiggly', 'default'],
  ])('type %s draws as %s', (type, kind) => {
    expect(edgeType(type)).toBe(kind);
  });

  it.each([
    ['new connection', false, undefined, undefined, false, { stroke: '#555', strokeWidth: 1.5, dash: undefined }],
    ['selected', true, { stroke: '#f00' }, undefined, false, { stroke: '#2196F3', strokeWidth: 2, dash: undefined }],
    [
      'loaded stroke colour',
      false,
      { stroke: '#f00' },
      'solid',
      false,
      { stroke: '#f00', strokeWidth: 1.5, dash: undefined },
    ],
    [
      'empty stroke colour',
      false,
      { stroke: '' },
      'solid',
      false,
      { stroke: '#555', strokeWidth: 1.5, dash: undefined },
    ],
    ['dashed', false, undefined, 'dashed', true, { stroke: '#555', strokeWidth: 1.5, dash: '8 4' }],
    ['dotted', false, undefined, 'dotted', false, { stroke: '#555', strokeWidth: 1.5, dash: '2 4' }],
    ['animated solid', false, undefined, 'wavy', true, { stroke: '#555', strokeWidth: 1.5, dash: '5 5' }],
  ])('%s', (_name, selected, style, lineStyle, animated, look) => {
    expect(editableLook(selected, style, lineStyle, animated)).toEqual(look);
  });
});
