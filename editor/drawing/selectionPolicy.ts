// What a click does to the selection, apart from what the canvas component does by itself. Plain
// functions over the lists: each returns the change sets to apply through the editor's lists.
import type { EdgeChange, EdgeList, NodeChange, NodeList, Selection } from '../model/records';

export interface ClickModifiers {
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

export interface SelectionChanges {
  nodes: NodeChange[];
  edges: EdgeChange[];
}

type SelectChange = { type: 'select'; id: string; selected: boolean };

const none = (): SelectionChanges => ({ nodes: [], edges: [] });

const select = (id: string, selected: boolean): SelectChange => ({ type: 'select', id, selected });

/** The selected items other than `keep`, each deselected. */
function othersDeselected(nodes: NodeList, edges: EdgeList, keep: Selection | null): SelectionChanges {
  const kept = (type: Selection['type'], id: string) => keep?.type === type && keep.id === id;
  return {
    nodes: nodes.filter((n) => n.selected === true && !kept('node', n.id)).map((n) => select(n.id, false)),
    edges: edges.filter((e) => e.selected === true && !kept('edge', e.id)).map((e) => select(e.id, false)),
  };
}

/** Ctrl (Cmd) and Shift both toggle the clicked item in the selection. */
export function togglesSelection(click: ClickModifiers): boolean {
  return click.ctrlKey || click.metaKey || click.shiftKey;
}

/** The keys the canvas component takes as "add to the selection" (Shift also draws the selection box). */
export const TOGGLE_SELECTION_KEYS = ['Control', 'Meta', 'Shift'];

/**
 * The component keeps a multiple selection when one of its nodes is pressed, so the press can drag the
 * group; a plain click that did not become a drag (`pressHeld`) leaves the clicked node as the only
 * selected item. Returns the change sets that do so; empty when nothing is to change.
 */
export function plainClickSelection(
  nodes: NodeList,
  edges: EdgeList,
  clickedId: string,
  click: ClickModifiers,
  pressHeld: boolean,
): SelectionChanges {
  if (togglesSelection(click) || !pressHeld) return none();
  return othersDeselected(nodes, edges, { type: 'node', id: clickedId });
}

/**
 * A click that selects an item where the component does not: a node's handle (a press there never
 * starts the node's drag, where the component selects) or a connection's label. It selects the item as
 * a click on it should: alone, or with Ctrl (Cmd) or Shift toggled in the selection. An item not in the lists
 * changes nothing.
 */
export function itemClickSelection(
  nodes: NodeList,
  edges: EdgeList,
  item: Selection,
  click: ClickModifiers,
): SelectionChanges {
  const list: readonly { id: string; selected?: boolean }[] = item.type === 'node' ? nodes : edges;
  const record = list.find((r) => r.id === item.id);
  if (!record) return none();
  const selected = record.selected === true;
  const own = (changes: SelectChange[]): SelectionChanges =>
    item.type === 'node' ? { nodes: changes, edges: [] } : { nodes: [], edges: changes };
  if (togglesSelection(click)) return own([select(item.id, !selected)]);
  const others = othersDeselected(nodes, edges, item);
  if (selected) return others;
  return item.type === 'node'
    ? { nodes: [select(item.id, true), ...others.nodes], edges: others.edges }
    : { nodes: others.nodes, edges: [select(item.id, true), ...others.edges] };
}
