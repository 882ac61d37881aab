// End: the rectangle with one incoming point at the top.
import type { HandleDef } from '../../drawing/handles';
import { pathIcon } from '../shared/icons';
import { rectComponent } from '../shared/RectShape';
import { NEW_NODE_DATA } from '../shared/newNode';
import { rectKind } from '../shared/rect';

const handles: readonly HandleDef[] = [{ id: null, role: 'target', side: 'top' }];
const fallbackText = 'Output';

export const endKind = rectKind({
  type: 'output',
  creation: {
    name: 'end',
    type: 'output',
    labelPrefix: 'End ',
    data: NEW_NODE_DATA,
    caption: { en: 'End', zh: '结束' },
    here: { en: 'New End Here', zh: '在此新建结束' },
    icon: pathIcon('M14 9H4M8 5L4 9l4 4'),
    place: 'button',
    size: { width: 150, height: 48 },
    colour: { rest: '#34d399', hover: '#10b981' },
  },
  shapeTarget: false,
  fallbackText,
  handles,
  component: rectComponent('EndNode', { handles, fallbackText }),
});
