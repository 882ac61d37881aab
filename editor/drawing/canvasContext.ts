// Canvas-wide values the node shapes read: the handle style and what the connection list uses.
import { createContext, useContext } from 'react';

export interface CanvasShared {
  handleStyle: string;
  /** The handles in use by any connection of the list (`usedHandles`). */
  used: ReadonlySet<string>;
}

export const CanvasSharedContext = createContext<CanvasShared>({ handleStyle: 'solid-black', used: new Set() });

export const useCanvasShared = () => useContext(CanvasSharedContext);
