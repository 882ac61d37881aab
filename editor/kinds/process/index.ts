// Process step: the rectangle with six handles. Also what a node of unknown or missing type is drawn as.
import { SIX_HANDLES } from '../shared/handles';
import { rectComponent } from '../shared/RectShape';
import { NEW_NODE_DATA } from '../shared/newNode';
import { rectKind } from '../shared/rect';

const fallbackText = 'Node';

export const processKind = rectKind({
  type: 'default',
  // A new step is written without a type.
  creation: { name: 'process', labelPrefix: 'Node ', data: NEW_NODE_DATA, y: 100, ySpan: 200 },
  fallbackText,
  handles: SIX_HANDLES,
  component: rectComponent('ProcessNode', { handles: SIX_HANDLES, fallbackText }),
});
