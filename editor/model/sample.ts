// The diagram the editor shows at start-up. Key orders matter: they are written to the file as they stand.
import type { FlowEdge, FlowNode } from './records';

function sampleNode(
  id: string,
  type: string | undefined,
  label: string,
  description: string,
  x: number,
  y: number,
  extra: Record<string, string> = {},
): FlowNode {
  return {
    id,
    ...(type !== undefined ? { type } : {}),
    data: { label, color: '', borderColor: '#334155', borderStyle: 'solid', description, ...extra },
    position: { x, y },
  };
}

export function sampleNodes(): FlowNode[] {
  return [
    sampleNode('1', 'input', 'Start', 'Flow entry point', 250, 5),
    sampleNode('2', undefined, 'Process', 'Main processing step', 100, 150),
    sampleNode('3', 'condition', 'Decision', 'Decision step', 400, 150, {
      condition: 'value > 10',
      yesLabel: 'Yes',
      noLabel: 'No',
    }),
    sampleNode('4', 'output', 'End', 'Flow exit point', 250, 300),
  ];
}

export function sampleEdges(): FlowEdge[] {
  return [
    { id: 'e1-2', source: '1', target: '2', type: 'editable', animated: true, label: 'next', reconnectable: true },
    { id: 'e1-3', source: '1', target: '3', type: 'editable', label: 'branch', reconnectable: true },
    { id: 'e3-4', source: '3', target: '4', type: 'editable', label: 'done', reconnectable: true },
  ];
}

/** The node counter at start-up: the sample uses ids "1" to "4". */
export const FIRST_NODE_NUMBER = 5;
