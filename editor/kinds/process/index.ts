// Process step: the rectangle with six handles. Also what a node of unknown or missing type is drawn as.
import { SIX_HANDLES } from '../shared/handles';
import { pathIcon } from '../shared/icons';
import { rectComponent } from '../shared/RectShape';
import { NEW_NODE_DATA } from '../shared/newNode';
import { rectKind } from '../shared/rect';

const fallbackText = 'Node';

export const processKind = rectKind({
  type: 'default',
  // A new step is written without a type.
  creation: {
    name: 'process',
    labelPrefix: 'Node ',
    data: NEW_NODE_DATA,
    caption: { en: 'Node', zh: '节点' },
    here: { en: 'New Node Here', zh: '在此新建节点' },
    icon: pathIcon('M9 4v10M4 9h10'),
    place: 'button',
    size: { width: 150, height: 48 },
    colour: { rest: '#10b981', hover: '#059669' },
  },
  fallbackText,
  handles: SIX_HANDLES,
  component: rectComponent('ProcessNode', { handles: SIX_HANDLES, fallbackText }),
});
