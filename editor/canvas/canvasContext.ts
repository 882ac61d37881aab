// Canvas-wide values the node shapes read: the handle style and the whole connection list.
import { createContext, useContext } from 'react';
import type { EdgeEnds } from './handles';

export interface CanvasShared {
  handleStyle: string;
  edges: readonly EdgeEnds[];
}

export const CanvasSharedContext = createContext<CanvasShared>({ handleStyle: 'solid-black', edges: [] });

export const useCanvasShared = () => useContext(CanvasSharedContext);
