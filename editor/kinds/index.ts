// The node kinds and connection kinds, one module each. A new kind is a new folder beside these and one
// entry in its list; everything else (canvas, layout request, export, properties panel) asks the list.
import type { HandleDef, HandleRole } from '../drawing/handles';
import type { NodeData } from '../model/records';
import { conditionKind } from './condition';
import { dataKind } from './data';
import { databaseKind } from './database';
import { documentKind } from './document';
import { editableKind } from './editable';
import { endKind } from './end';
import { preparationKind } from './preparation';
import { processKind } from './process';
import { STANDARD_KINDS } from './standard';
import { startKind } from './start';
import { subprocessKind } from './subprocess';
import type { EdgeKindModule, EdgeType, KindTexts, NodeCreation, NodeKindModule } from './types';

export type { EdgeKindModule, EdgeType, KindTexts, NodeCreation, NodeKindModule } from './types';

/**
 * Every node kind, in the order the toolbar, the Shapes list, the canvas menu and the properties panel
 * show them. The panel's shape choice switches to the first kind of each outline that it may switch to.
 */
export const NODE_KINDS = [
  startKind,
  processKind,
  conditionKind,
  endKind,
  dataKind,
  documentKind,
  subprocessKind,
  preparationKind,
  databaseKind,
] as const satisfies readonly NodeKindModule[];

/** The node record's `type` each kind is written as; anything else is drawn as a process step. */
export type NodeType = (typeof NODE_KINDS)[number]['type'];

export const EDGE_KINDS: readonly EdgeKindModule[] = [editableKind, ...STANDARD_KINDS];

/** The modules by record type; a type listed twice is a mistake that would hide one of them. */
export function indexByType<K extends { type: string }>(list: readonly K[], what: string): Map<string, K> {
  const byType = new Map<string, K>();
  for (const kind of list) {
    if (byType.has(kind.type)) throw new Error(`${what} "${kind.type}" is listed twice`);
    byType.set(kind.type, kind);
  }
  return byType;
}

const nodeKindByType = indexByType(NODE_KINDS, 'node kind');
const edgeKindByType = indexByType(EDGE_KINDS, 'connection kind');

const creationByName = new Map<string, NodeCreation>();
for (const kind of NODE_KINDS) {
  if (!kind.creation) continue;
  if (creationByName.has(kind.creation.name)) throw new Error(`node kind "${kind.creation.name}" is created twice`);
  creationByName.set(kind.creation.name, kind.creation);
}

/** What a new node of the kind the editor's commands call `name` starts with. */
export function nodeCreation(name: string): NodeCreation {
  const creation = creationByName.get(name);
  if (!creation) throw new Error(`no node kind "${name}" to create`);
  return creation;
}

/** The kind a node is drawn as: unknown or missing types are process steps. */
export function nodeKindOf(type: unknown): NodeKindModule {
  return (typeof type === 'string' && nodeKindByType.get(type)) || processKind;
}

/** The kinds the editor creates, in list order: toolbar buttons, Shapes entries, "New … Here" entries. */
export const CREATED_KINDS: readonly (NodeKindModule & { creation: NodeCreation })[] = NODE_KINDS.filter(
  (kind): kind is (typeof NODE_KINDS)[number] & { creation: NodeCreation } => kind.creation !== undefined,
);

/** One entry per outline, in list order: its name, its caption and the kind choosing it switches to. */
export const SHAPE_CHOICES: readonly { shape: string; caption: KindTexts; kind: NodeKindModule }[] = (() => {
  const seen = new Map<string, { shape: string; caption: KindTexts; kind: NodeKindModule }>();
  for (const kind of NODE_KINDS as readonly NodeKindModule[]) {
    if (kind.shapeTarget !== false && !seen.has(kind.shape))
      seen.set(kind.shape, { shape: kind.shape, caption: kind.shapeCaption, kind });
  }
  return [...seen.values()];
})();

/**
 * The `updateNode` arguments for a shape choice: the whole data record, as the chosen kind adopts it,
 * and the new type. A choice no kind has (never offered) gives null.
 */
export function shapeSwitch(data: NodeData, shape: string): { patch: NodeData; type: string } | null {
  const choice = SHAPE_CHOICES.find((c) => c.shape === shape);
  if (!choice) return null;
  const kind = choice.kind;
  return { patch: kind.adopt ? kind.adopt({ ...data }) : { ...data }, type: kind.type };
}

/** Whether a colour change records the fill in the node's `style` (the properties panel's rule). */
export function keepsStyle(type: string | undefined): boolean {
  return nodeKindOf(type).keepsStyle !== false;
}

/** The type a node is drawn as. */
export function nodeType(type: unknown): NodeType {
  return nodeKindOf(type).type as NodeType;
}

/** The connection drawing: missing types draw as `editable`, unknown ones as `default`. */
export function edgeKindOf(type: unknown): EdgeKindModule {
  if (type === undefined) return editableKind;
  return (typeof type === 'string' && edgeKindByType.get(type)) || edgeKindByType.get('default')!;
}

export function edgeType(type: unknown): EdgeType {
  return edgeKindOf(type).type;
}

/** The node's text: its label, or its kind's fallback text when the label is empty. */
export function nodeText(type: unknown, label: unknown): string {
  return typeof label === 'string' && label !== '' ? label : nodeKindOf(type).fallbackText;
}

/** Handles in drawing order; later ones lie on top. */
export function handlesOf(type: unknown): readonly HandleDef[] {
  return nodeKindOf(type).handles;
}

/** The handle a connection end names: a named one must exist, otherwise the first of that role. */
export function findHandle(type: unknown, role: HandleRole, name: string | null | undefined): HandleDef | null {
  const candidates = handlesOf(type).filter((h) => h.role === role);
  if (name === undefined || name === null || name === '') return candidates[0] ?? null;
  return candidates.find((h) => h.id === name) ?? null;
}

/** The canvas components by record type, as the canvas library takes them. */
export const NODE_COMPONENTS = Object.fromEntries(NODE_KINDS.map((kind) => [kind.type, kind.component]));
export const EDGE_COMPONENTS = Object.fromEntries(EDGE_KINDS.map((kind) => [kind.type, kind.component]));
