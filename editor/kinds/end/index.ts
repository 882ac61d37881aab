// End: the rectangle with one incoming point at the top.
import type { HandleDef } from '../../canvas/handles';
import { rectComponent } from '../shared/RectShape';
import { NEW_NODE_DATA } from '../shared/newNode';
import { rectKind } from '../shared/rect';

const handles: readonly HandleDef[] = [{ id: null, role: 'target', side: 'top' }];
const fallbackText = 'Output';

export const endKind = rectKind({
  type: 'output',
  creation: { name: 'end', type: 'output', labelPrefix: 'End ', data: NEW_NODE_DATA, y: 300, ySpan: 100 },
  fallbackText,
  handles,
  component: rectComponent('EndNode', { handles, fallbackText }),
});
