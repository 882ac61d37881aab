// What assistive technologies call nodes and connections: a node by its kind and label ("Decision: In
// stock?"), a connection by its label and its two ends ("Yes: In stock? → Pack items"). Ids never appear.
import type { Language } from '../model/records';
import { nodeKindOf, nodeText } from './index';
import type { EdgeList, FlowEdge, FlowNode, NodeList } from '../model/records';

const KIND_NAMES: Readonly<Record<string, Readonly<Record<Language, string>>>> = {
  input: { en: 'Start', zh: '开始' },
  output: { en: 'End', zh: '结束' },
  condition: { en: 'Decision', zh: '判断' },
  default: { en: 'Process', zh: '处理' },
};

/**
 * The name of a node kind in `language`: the four first kinds by the table above, the others by their
 * creation caption; unknown types are process steps.
 */
export function kindName(type: unknown, language: Language): string {
  const kind = nodeKindOf(type);
  const names = KIND_NAMES[kind.type] ?? kind.creation?.caption ?? KIND_NAMES.default;
  return names[language === 'zh' ? 'zh' : 'en'];
}

/** Label text on one line: a line break reads as a space. */
function oneLine(text: string): string {
  return text.replace(/\s+/g, ' ').trim();
}

function separator(language: Language): string {
  return language === 'zh' ? '：' : ': ';
}

export function nodeAccessibleName(node: FlowNode, language: Language): string {
  return `${kindName(node.type, language)}${separator(language)}${oneLine(nodeText(node.type, node.data?.label))}`;
}

/** The ends are named by their text; an end that is missing has no name. */
export function edgeAccessibleName(edge: FlowEdge, nodes: NodeList, language: Language): string {
  const end = (id: string) => {
    const node = nodes.find((n) => n.id === id);
    return node ? oneLine(nodeText(node.type, node.data?.label)) : '?';
  };
  return connectionName(edge, end(edge.source), end(edge.target), language);
}

function connectionName(edge: FlowEdge, source: string, target: string, language: Language): string {
  const ends = `${source} → ${target}`;
  const label = typeof edge.label === 'string' ? oneLine(edge.label) : '';
  return label === '' ? ends : `${label}${separator(language)}${ends}`;
}

/** Every connection's name by id, for a whole list at once (one look-up table of the nodes). */
export function edgeNames(edges: EdgeList, nodes: NodeList, language: Language): Map<string, string> {
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const names = new Map<string, string>();
  for (const edge of edges) {
    const ends = [edge.source, edge.target].map((id) => byId.get(id));
    names.set(
      edge.id,
      edgeAccessibleName(
        edge,
        ends.filter((n): n is FlowNode => n !== undefined),
        language,
      ),
    );
  }
  return names;
}

/**
 * Names connections one at a time with what earlier calls learnt: a node's text is read once per data
 * object (a moved node keeps it), and a connection keeps its name while its label and its ends' texts stay.
 * `byId` is the nodes by id.
 */
export function edgeNamer(language: Language): (edge: FlowEdge, byId: ReadonlyMap<string, FlowNode>) => string {
  const texts = new WeakMap<object, { type: unknown; text: string }>();
  const names = new WeakMap<FlowEdge, { source: string; target: string; name: string }>();
  const end = (node: FlowNode | undefined) => {
    if (!node) return '?';
    const data = typeof node.data === 'object' && node.data !== null ? node.data : undefined;
    const known = data ? texts.get(data) : undefined;
    if (known && known.type === node.type) return known.text;
    const text = oneLine(nodeText(node.type, node.data?.label));
    if (data) texts.set(data, { type: node.type, text });
    return text;
  };
  return (edge, byId) => {
    const source = end(byId.get(edge.source));
    const target = end(byId.get(edge.target));
    const known = names.get(edge);
    if (known && known.source === source && known.target === target) return known.name;
    const name = connectionName(edge, source, target, language);
    names.set(edge, { source, target, name });
    return name;
  };
}
