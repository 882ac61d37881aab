// The floating toolbar: the creation card (Start, Node, End, About, version) and the action row.
import type { CSSProperties, ReactNode } from 'react';
import type { Language } from '../model/records';
import { EndIcon, ExportIcon, LayoutIcon, NewIcon, NodeIcon, OpenIcon, RedoIcon, SaveIcon, StartIcon, UndoIcon } from './icons';
import type { UiText } from './PropertiesPanel';
import { historyText } from './strings';

export const VERSION_LABEL = 'v1.1.0';

export interface ToolbarActions {
  addStartNode(): void;
  addProcessNode(): void;
  addEndNode(): void;
  saveDocument(): void;
  openDocument(): void;
  autoLayout(): void;
  exportSvg(): void;
  exportPng(): void;
  about(): void;
  newDocument(): void;
  undo(): void;
  redo(): void;
}

/** What the history buttons show: their language and whether there is anything to undo or redo. */
export interface ToolbarHistory {
  language: Language;
  canUndo: boolean;
  canRedo: boolean;
}

interface CreationButton {
  key: 'start' | 'node' | 'end';
  color: string;
  hover: string;
  icon: ReactNode;
  run: keyof ToolbarActions;
}

const creationButtons: readonly CreationButton[] = [
  { key: 'start', color: '#059669', hover: '#047857', icon: <StartIcon />, run: 'addStartNode' },
  { key: 'node', color: '#10b981', hover: '#059669', icon: <NodeIcon />, run: 'addProcessNode' },
  { key: 'end', color: '#34d399', hover: '#10b981', icon: <EndIcon />, run: 'addEndNode' },
];

// The alphas are written as the colour's last two hex digits.
function buttonColours(b: CreationButton): CSSProperties {
  return {
    '--pm-button-color': b.color,
    '--pm-hover-color': b.hover,
    '--pm-shadow-rest': `${b.color}30`,
    '--pm-hover-background': `${b.color}12`,
    '--pm-shadow-hover': `${b.color}50`,
  } as CSSProperties;
}

export function Toolbar({ t, actions, history }: { t: UiText; actions: ToolbarActions; history: ToolbarHistory }) {
  const h = (key: 'newDocument' | 'undo' | 'redo') => historyText(history.language, key);
  const actionButtons: readonly [string, string, ReactNode, keyof ToolbarActions, boolean?][] = [
    ['new', h('newDocument'), <NewIcon />, 'newDocument'],
    ['save', t('save'), <SaveIcon />, 'saveDocument'],
    ['open', t('open'), <OpenIcon />, 'openDocument'],
    ['layout', t('layout'), <LayoutIcon />, 'autoLayout'],
    ['svg', 'SVG', <ExportIcon />, 'exportSvg'],
    ['png', 'PNG', <ExportIcon />, 'exportPng'],
    ['undo', h('undo'), <UndoIcon />, 'undo', !history.canUndo],
    ['redo', h('redo'), <RedoIcon />, 'redo', !history.canRedo],
  ];
  return (
    <div className="plotmarch-toolbar pm-toolbar">
      <div className="pm-create-card">
        {creationButtons.map((b) => (
          <button
            key={b.key}
            type="button"
            className={`pm-create-button pm-create-${b.key}`}
            title={t(b.key)}
            style={buttonColours(b)}
            onClick={() => actions[b.run]()}
          >
            <span className="pm-create-tile">{b.icon}</span>
            <span className="pm-create-caption">{t(b.key)}</span>
          </button>
        ))}
        <div className="pm-about-column">
          <a
            className="pm-toolbar-about"
            href={__PRODUCT_URL__}
            onAuxClick={(e) => e.preventDefault()}
            onClick={(e) => {
              e.preventDefault();
              actions.about();
            }}
          >
            {t('aboutUs')}
          </a>
          <span className="pm-version">{VERSION_LABEL}</span>
        </div>
      </div>
      <div className="pm-action-row">
        {actionButtons.map(([id, caption, icon, run, disabled]) => (
          <button
            key={id}
            type="button"
            className={`pm-action-button pm-action-${id}`}
            disabled={disabled === true}
            onClick={() => actions[run]()}
          >
            {icon}
            <span>{caption}</span>
          </button>
        ))}
      </div>
    </div>
  );
}
