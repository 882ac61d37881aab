import { describe, expect, it } from 'vitest';
import type { FlowNode } from '../../model/records';
import { branchLabel, newConnectionLabel } from './branches';

const decision = (data: FlowNode['data']): FlowNode => ({ id: 'd', type: 'condition', data, position: { x: 0, y: 0 } });
const yesNo = decision({ label: 'Paid?', yesLabel: 'Yes', noLabel: 'No' });

describe('branch labels', () => {
  it.each<[string, FlowNode | undefined, string | null | undefined, unknown, string | undefined]>([
    ['left point: yes', yesNo, 'left-out', undefined, 'Yes'],
    ['right point: no', yesNo, 'right-out', undefined, 'No'],
    ['bottom point: none', yesNo, undefined, undefined, undefined],
    ['bottom point named null: none', yesNo, null, undefined, undefined],
    ['a target point is no branch', yesNo, 'left-in', undefined, undefined],
    ['an existing label stays', yesNo, 'left-out', 'Maybe', 'Maybe'],
    ['an empty existing label takes the branch', yesNo, 'right-out', '', 'No'],
    ['own texts of the node', decision({ yesLabel: '是', noLabel: '否' }), 'right-out', undefined, '否'],
    ['an empty yesLabel gives none', decision({ yesLabel: '', noLabel: 'No' }), 'left-out', undefined, undefined],
    ['a yesLabel that is no text gives none', decision({ yesLabel: 3 as never }), 'left-out', undefined, undefined],
    ['a node without data', { id: 'd', type: 'condition', position: { x: 0, y: 0 } }, 'left-out', undefined, undefined],
    [
      'a process step with the same data is no decision',
      { ...yesNo, type: undefined },
      'left-out',
      undefined,
      undefined,
    ],
    ['an unknown source', undefined, 'left-out', undefined, undefined],
  ])('%s', (_, node, handle, existing, expected) => {
    expect(newConnectionLabel(existing, node, handle)).toBe(expected);
    if (existing === undefined) expect(branchLabel(node, handle)).toBe(expected ?? null);
  });
});
