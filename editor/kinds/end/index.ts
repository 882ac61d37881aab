// End: the rectangle with one incoming point at the top.
import type { HandleDef } from '../../canvas/handles';
import { rectComponent } from '../shared/RectShape';
import { rectKind } from '../shared/rect';

const handles: readonly HandleDef[] = [{ id: null, role: 'target', side: 'top' }];
const fallbackText = 'Output';

export const endKind = rectKind({
  type: 'output',
  fallbackText,
  handles,
  component: rectComponent('EndNode', { handles, fallbackText }),
});
