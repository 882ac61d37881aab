// Canvas-wide values the node shapes read: the handle style and what the connection list uses.
import { createContext, useContext } from 'react';

export interface CanvasShared {
  handleStyle: string;
  /** The handles in use by any connection of the list (`usedHandles`). */
  used: ReadonlySet<string>;
  /**
   * Nodes to measure again when they are next drawn: the handle style changed while they were outside
   * the view (not drawn), so the attach points the canvas keeps for them are the old style's.
   */
  measureAgain: Set<string>;
}

export const CanvasSharedContext = createContext<CanvasShared>({
  handleStyle: 'solid-black',
  used: new Set(),
  measureAgain: new Set(),
});

export const useCanvasShared = () => useContext(CanvasSharedContext);
