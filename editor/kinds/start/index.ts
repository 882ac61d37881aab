// Start: the rectangle with one outgoing point at the bottom.
import type { HandleDef } from '../../canvas/handles';
import { rectComponent } from '../shared/RectShape';
import { NEW_NODE_DATA } from '../shared/newNode';
import { rectKind } from '../shared/rect';

const handles: readonly HandleDef[] = [{ id: null, role: 'source', side: 'bottom' }];
const fallbackText = 'Input';

export const startKind = rectKind({
  type: 'input',
  creation: { name: 'start', type: 'input', labelPrefix: 'Start ', data: NEW_NODE_DATA, y: 50, ySpan: 100 },
  fallbackText,
  handles,
  component: rectComponent('StartNode', { handles, fallbackText }),
});
