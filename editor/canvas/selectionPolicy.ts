// What a click does to the selection, apart from what the canvas component does by itself.
import type { EdgeChange, EdgeList, NodeChange, NodeList } from '../model/records';

export interface ClickModifiers {
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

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
): { nodes: NodeChange[]; edges: EdgeChange[] } {
  if (click.ctrlKey || click.metaKey || click.shiftKey || !pressHeld) return { nodes: [], edges: [] };
  return {
    nodes: nodes
      .filter((n) => n.selected === true && n.id !== clickedId)
      .map((n) => ({ type: 'select', id: n.id, selected: false })),
    edges: edges.filter((e) => e.selected === true).map((e) => ({ type: 'select', id: e.id, selected: false })),
  };
}
