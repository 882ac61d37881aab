// Seeded generator of flowchart-like documents for the benchmarks: mostly a DAG read top to bottom,
// one to three ways out of a step, about 1.3 connections per node, a few loops back, short labels
// in English with some Chinese. The same seed always gives the same document text.
import { seeded as seededRandom } from '../editor/model/documentFuzz';

export interface GeneratedNode {
  id: string;
  type?: string;
  data: { label: string; color: string; borderColor: string; description: string };
  position: { x: number; y: number };
}

export interface GeneratedEdge {
  type: 'editable';
  reconnectable: true;
  data: { markerType: string };
  source: string;
  sourceHandle?: string;
  target: string;
  targetHandle?: string;
  id: string;
  label?: string;
}

export interface GeneratedDocument {
  nodes: GeneratedNode[];
  edges: GeneratedEdge[];
}

// The same seeded source as the reader's fuzz tests: one generator for every seeded choice.
export { seededRandom };

const WORDS = [
  'check',
  'order',
  'payment',
  'send',
  'review',
  'update',
  'record',
  'user',
  'request',
  'approve',
  'validate',
  'stock',
  'invoice',
  'notify',
  'retry',
  'load',
  'save',
  'report',
  'queue',
  'ship',
  'customer',
  'account',
  'total',
  'limit',
  'archive',
  'sign',
  'verify',
  'create',
  'close',
  'open',
];
const CHINESE = ['检查', '订单', '付款', '发送', '审核', '更新', '记录', '用户', '请求', '批准', '库存', '通知'];
const FILLS = ['#3b82f6', '#10b981', '#f59e0b', '#ef4444', '#8b5cf6'];
const BORDER = '#334155';

const MAX_OUT = 3;
/** Open steps a new node may hang from: the most recent ones, so branches stay local like a real chart. */
const PARENT_WINDOW = 6;

export function generateDocument(nodeCount: number, seed = 1): GeneratedDocument {
  if (!Number.isInteger(nodeCount) || nodeCount < 1)
    throw new Error(`node count must be a positive integer, not ${nodeCount}`);
  const random = seededRandom(seed);
  const pick = <T>(list: readonly T[]): T => list[Math.floor(random() * list.length)];
  const id = (i: number) => `node-${i + 5}`;

  const out: number[][] = Array.from({ length: nodeCount }, () => []);
  const depth = new Array<number>(nodeCount).fill(0);
  const pairs = new Set<string>();
  const links: { from: number; to: number; back: boolean }[] = [];
  const link = (from: number, to: number, back = false) => {
    const key = `${from}>${to}`;
    if (from === to || pairs.has(key) || out[from].length >= MAX_OUT) return false;
    pairs.add(key);
    out[from].push(to);
    links.push({ from, to, back });
    return true;
  };

  // The spanning tree: each node hangs from a recent step that still has a free way out. A step
  // that ends one branch (no child) makes room for the others, which keeps the branching at 1–3.
  let open: number[] = [0];
  for (let i = 1; i < nodeCount; i++) {
    const recent = open.slice(-PARENT_WINDOW);
    const parent = pick(recent);
    link(parent, i);
    depth[i] = depth[parent] + 1;
    open.push(i);
    // A step usually has one way out; closing it early leaves it with one or two more.
    const wanted = random() < 0.72 ? 1 : random() < 0.8 ? 2 : 3;
    open = open.filter((n) => out[n].length < Math.min(wanted, MAX_OUT) || n === i);
    if (random() < 0.06 && open.length > 1) open.splice(open.indexOf(i), 1); // a branch ends here
  }

  // Joins forward (keep the DAG) and a few loops back, to about 1.3 connections per node.
  const target = Math.round(nodeCount * 1.3);
  const backTarget = Math.max(nodeCount >= 20 ? 1 : 0, Math.round(nodeCount * 0.03));
  let backs = 0;
  for (let guard = 0; links.length < target && guard < nodeCount * 20; guard++) {
    const from = Math.floor(random() * nodeCount);
    if (backs < backTarget && random() < 0.15) {
      const to = from - 2 - Math.floor(random() * 12);
      // Loops back land on a step with a side point: neither the Start nor an End.
      if (to >= 1 && out[to].length > 0 && link(from, to, true)) backs++;
    } else {
      const to = from + 2 + Math.floor(random() * 24);
      if (to < nodeCount) link(from, to);
    }
  }

  const label = () => {
    const words = 1 + Math.floor(random() * 4);
    const chinese = random() < 0.15;
    const parts = Array.from({ length: words }, () => pick(chinese ? CHINESE : WORDS));
    const text = parts.join(chinese ? '' : ' ');
    return chinese ? text : text[0].toUpperCase() + text.slice(1);
  };

  const perLayer = new Map<number, number>();
  const nodes: GeneratedNode[] = [];
  for (let i = 0; i < nodeCount; i++) {
    const forward = out[i].filter((t) => t > i).length;
    const type = i === 0 ? 'input' : out[i].length === 0 ? 'output' : forward >= 2 ? 'condition' : undefined;
    const column = perLayer.get(depth[i]) ?? 0;
    perLayer.set(depth[i], column + 1);
    const data = { label: label(), color: random() < 0.2 ? pick(FILLS) : '', borderColor: BORDER, description: '' };
    const position = { x: column * 200 + Math.round(random() * 40), y: depth[i] * 140 };
    nodes.push(type === undefined ? { id: id(i), data, position } : { id: id(i), type, data, position });
  }

  const edges: GeneratedEdge[] = links.map(({ from, to, back }) => {
    const sourceHandle = back ? 'right-out' : undefined;
    const targetHandle = back ? 'right-in' : undefined;
    const edge: GeneratedEdge = {
      type: 'editable',
      reconnectable: true,
      data: { markerType: 'open-arrow' },
      source: id(from),
      ...(sourceHandle ? { sourceHandle } : {}),
      target: id(to),
      ...(targetHandle ? { targetHandle } : {}),
      id: `qz-edge__${id(from)}${sourceHandle ?? ''}-${id(to)}${targetHandle ?? ''}`,
    };
    if (nodes[from].type === 'condition' && !back) {
      const k = out[from].indexOf(to);
      edge.label = k === 0 ? 'Yes' : k === 1 ? 'No' : '否则';
    }
    return edge;
  });
  return { nodes, edges };
}

/** The document text as the editor writes it: two-space indentation, no final line feed. */
export function documentText(doc: GeneratedDocument): string {
  return JSON.stringify(doc, null, 2);
}
