// Process step: the rectangle with six handles. Also what a node of unknown or missing type is drawn as.
import { SIX_HANDLES } from '../shared/handles';
import { rectComponent } from '../shared/RectShape';
import { rectKind } from '../shared/rect';

const fallbackText = 'Node';

export const processKind = rectKind({
  type: 'default',
  fallbackText,
  handles: SIX_HANDLES,
  component: rectComponent('ProcessNode', { handles: SIX_HANDLES, fallbackText }),
});
