// The floating toolbar: the creation card (Start, Node, End, About, version) and the action row.
import type { CSSProperties, ReactNode } from 'react';
import {
  EndIcon,
  ExportIcon,
  LayoutIcon,
  NewIcon,
  NodeIcon,
  OpenIcon,
  RedoIcon,
  SaveIcon,
  StartIcon,
  UndoIcon,
} from './icons';
import { commandTooltip, type CommandRegistry } from './commands';
import type { UiText } from './PropertiesPanel';

export const VERSION_LABEL = `v${__APP_VERSION__}`;

interface CreationButton {
  key: 'start' | 'node' | 'end';
  color: string;
  hover: string;
  icon: ReactNode;
  command: string;
}

const creationButtons: readonly CreationButton[] = [
  { key: 'start', color: '#059669', hover: '#047857', icon: <StartIcon />, command: 'addStartNode' },
  { key: 'node', color: '#10b981', hover: '#059669', icon: <NodeIcon />, command: 'addProcessNode' },
  { key: 'end', color: '#34d399', hover: '#10b981', icon: <EndIcon />, command: 'addEndNode' },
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

const actionButtons: readonly [string, ReactNode, string][] = [
  ['new', <NewIcon />, 'newDocument'],
  ['save', <SaveIcon />, 'save'],
  ['open', <OpenIcon />, 'open'],
  ['layout', <LayoutIcon />, 'layout'],
  ['svg', <ExportIcon />, 'exportSvg'],
  ['png', <ExportIcon />, 'exportPng'],
  ['undo', <UndoIcon />, 'undo'],
  ['redo', <RedoIcon />, 'redo'],
];

/**
 * `run` starts a command of the registry by its id; captions are the commands' labels. Buttons of the
 * commands in `disabled` are greyed out (Undo and Redo with nothing to undo or redo).
 */
export function Toolbar({
  t,
  commands,
  run,
  disabled,
}: {
  t: UiText;
  commands: CommandRegistry;
  run(id: string): void;
  disabled?: ReadonlySet<string>;
}) {
  const caption = (id: string) => t(commands.get(id).label);
  const tooltip = (id: string) => commandTooltip(caption(id), commands.shortcutOf(id));
  return (
    <div className="plotmarch-toolbar pm-toolbar">
      <div className="pm-create-card">
        {creationButtons.map((b) => (
          <button
            key={b.key}
            type="button"
            className={`pm-create-button pm-create-${b.key}`}
            title={tooltip(b.command)}
            style={buttonColours(b)}
            onClick={() => run(b.command)}
          >
            <span className="pm-create-tile">{b.icon}</span>
            <span className="pm-create-caption">{caption(b.command)}</span>
          </button>
        ))}
        <div className="pm-about-column">
          <a
            className="pm-toolbar-about"
            href={__PRODUCT_URL__}
            onAuxClick={(e) => e.preventDefault()}
            onClick={(e) => {
              e.preventDefault();
              run('about');
            }}
          >
            {caption('about')}
          </a>
          <span className="pm-version">{VERSION_LABEL}</span>
        </div>
      </div>
      <div className="pm-action-row">
        {actionButtons.map(([id, icon, command]) => (
          <button
            key={id}
            type="button"
            className={`pm-action-button pm-action-${id}`}
            title={tooltip(command)}
            disabled={disabled?.has(command) === true}
            onClick={() => run(command)}
          >
            {icon}
            <span>{caption(command)}</span>
          </button>
        ))}
      </div>
    </div>
  );
}
