// Handle sets shared by several node kinds.
import type { HandleDef } from '../../drawing/handles';

/** In at the top, out at the bottom, and both ways on the left and on the right. */
export const SIX_HANDLES: readonly HandleDef[] = [
  { id: null, role: 'target', side: 'top' },
  { id: null, role: 'source', side: 'bottom' },
  { id: 'left-in', role: 'target', side: 'left' },
  { id: 'left-out', role: 'source', side: 'left' },
  { id: 'right-in', role: 'target', side: 'right' },
  { id: 'right-out', role: 'source', side: 'right' },
];
