// Start: the rectangle with one outgoing point at the bottom.
import type { HandleDef } from '../../canvas/handles';
import { rectComponent } from '../shared/RectShape';
import { rectKind } from '../shared/rect';

const handles: readonly HandleDef[] = [{ id: null, role: 'source', side: 'bottom' }];
const fallbackText = 'Input';

export const startKind = rectKind({
  type: 'input',
  fallbackText,
  handles,
  component: rectComponent('StartNode', { handles, fallbackText }),
});
