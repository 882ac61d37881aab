import { describe, expect, it } from 'vitest';
import {
  canRedo,
  canUndo,
  emptyHistory,
  hasEdits,
  markSaved,
  recordStep,
  redoStep,
  restoreLists,
  sealStep,
  undoStep,
  type History,
  type StepOptions,
} from './history';
import type { FlowEdge, FlowNode } from './records';

// A tiny driver: the present value is a string, every action a change of it.
type Action =
  { do: 'step'; to: string; opts?: StepOptions } | { do: 'seal' } | { do: 'undo' } | { do: 'redo' } | { do: 'save' };

function run(actions: Action[], limit?: number) {
  let h: History<string> = emptyHistory(limit);
  let present = '';
  for (const a of actions) {
    if (a.do === 'step') {
      h = recordStep(h, present, a.opts);
      present = a.to;
    } else if (a.do === 'seal') h = sealStep(h);
    else if (a.do === 'save') h = markSaved(h);
    else {
      const r = a.do === 'undo' ? undoStep(h, present) : redoStep(h, present);
      if (r) {
        h = r.history;
        present = r.value;
      }
    }
  }
  return { h, present };
}

const undo: Action = { do: 'undo' };
const redo: Action = { do: 'redo' };
const typed = (to: string, at: number): Action => ({
  do: 'step',
  to,
  opts: { key: 'field:n1:label', at, within: 1000 },
});
const drag = (to: string): Action => ({ do: 'step', to, opts: { key: 'drag' } });

describe('undo history', () => {
  it.each<[string, Action[], string, { undo: boolean; redo: boolean; edits: boolean }]>([
    ['one step undone', [{ do: 'step', to: 'a' }, undo], '', { undo: false, redo: true, edits: false }],
    [
      'undone and redone',
      [{ do: 'step', to: 'a' }, { do: 'step', to: 'b' }, undo, undo, redo],
      'a',
      { undo: true, redo: true, edits: true },
    ],
    [
      'a new step drops the redo branch',
      [{ do: 'step', to: 'a' }, undo, { do: 'step', to: 'c' }, redo],
      'c',
      { undo: true, redo: false, edits: true },
    ],
    [
      'typing within a second is one step',
      [typed('h', 0), typed('he', 400), typed('hel', 1300), undo],
      '',
      { undo: false, redo: true, edits: false },
    ],
    [
      'a pause of over a second starts a new step',
      [typed('h', 0), typed('he', 1500), undo],
      'h',
      { undo: true, redo: true, edits: true },
    ],
    [
      'leaving the field ends the step',
      [typed('h', 0), { do: 'seal' }, typed('he', 100), undo],
      'h',
      { undo: true, redo: true, edits: true },
    ],
    [
      'a whole drag is one step',
      [{ do: 'step', to: 'x' }, drag('d1'), drag('d2'), drag('d3'), { do: 'seal' }, undo],
      'x',
      { undo: true, redo: true, edits: true },
    ],
    [
      'a layout (one replacement) is one step',
      [{ do: 'step', to: 'x' }, { do: 'step', to: 'laid out' }, undo],
      'x',
      { undo: true, redo: true, edits: true },
    ],
    [
      'undo back to the saved state is clean',
      [{ do: 'step', to: 'a' }, { do: 'save' }, { do: 'step', to: 'b' }, undo],
      'a',
      { undo: true, redo: true, edits: false },
    ],
    [
      'redo to the saved state is clean',
      [{ do: 'step', to: 'a' }, { do: 'save' }, undo, redo],
      'a',
      { undo: true, redo: false, edits: false },
    ],
    [
      'a saved state replaced by a new branch stays unreachable',
      [{ do: 'step', to: 'a' }, { do: 'save' }, undo, { do: 'step', to: 'a' }],
      'a',
      { undo: true, redo: false, edits: true },
    ],
    // Typing on after a save must not join the saved step, or Undo would skip the saved state.
    [
      'typing after a save is a new step',
      [typed('h', 0), { do: 'save' }, typed('he', 100), undo],
      'h',
      { undo: true, redo: true, edits: false },
    ],
    ['nothing to undo changes nothing', [undo, redo], '', { undo: false, redo: false, edits: false }],
  ])('%s', (_name, actions, present, flags) => {
    const { h, present: shown } = run(actions);
    expect(shown).toBe(present);
    expect({ undo: canUndo(h), redo: canRedo(h), edits: hasEdits(h) }).toEqual(flags);
  });

  it('keeps the last 200 steps; a saved state dropped off the end is unreachable', () => {
    const steps: Action[] = [{ do: 'step', to: 's0' }, { do: 'save' }];
    for (let i = 1; i <= 250; i++) steps.push({ do: 'step', to: `s${i}` });
    const { h } = run(steps);
    expect(h.past).toHaveLength(200);
    let present = 's250';
    let history = h;
    for (;;) {
      const r = undoStep(history, present);
      if (!r) break;
      history = r.history;
      present = r.value;
    }
    expect(present).toBe('s50');
    expect(hasEdits(history)).toBe(true);
  });
});

describe('restoring the lists of a history state', () => {
  const node = (id: string, extra: Partial<FlowNode> = {}): FlowNode => ({
    id,
    data: { label: id },
    position: { x: 0, y: 0 },
    ...extra,
  });
  const edge = (id: string, extra: Partial<FlowEdge> = {}): FlowEdge => ({ id, source: 'a', target: 'b', ...extra });

  it('keeps the user data of the state and the present selection and sizes', () => {
    const target = {
      nodes: [node('a', { position: { x: 5, y: 6 } }), node('b', { selected: true }), node('gone', { selected: true })],
      edges: [edge('e1'), edge('e2', { selected: true })],
    };
    const present = {
      nodes: [
        node('a', { position: { x: 50, y: 60 }, selected: true, measured: { width: 10, height: 20 } }),
        node('b', { selected: false }),
      ],
      edges: [edge('e1', { selected: true })],
    };
    const out = restoreLists(target, present);
    expect(out.nodes).toEqual([
      { id: 'a', data: { label: 'a' }, position: { x: 5, y: 6 }, selected: true, measured: { width: 10, height: 20 } },
      { id: 'b', data: { label: 'b' }, position: { x: 0, y: 0 }, selected: false },
      // Brought back by the undo: not selected, so the selection stays what is on screen.
      { id: 'gone', data: { label: 'gone' }, position: { x: 0, y: 0 }, selected: false },
    ]);
    expect(Object.keys(out.nodes[0])).toEqual(['id', 'data', 'position', 'selected', 'measured']);
    expect(out.edges).toEqual([edge('e1', { selected: true }), edge('e2', { selected: false })]);
  });

  it('hands back the very lists when nothing of the view differs', () => {
    const target = { nodes: [node('a', { measured: { width: 1, height: 2 } })], edges: [edge('e')] };
    const present = { nodes: [target.nodes[0]], edges: [] };
    const out = restoreLists(target, present);
    expect(out.nodes).toBe(target.nodes);
    expect(out.edges).toBe(target.edges);
  });
});
