// The floating toolbar: the creation card (a button per kind, the Shapes list, About, version) and the
// action row. The creation buttons and the Shapes entries come from the kind list.
import { useEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { ExportIcon, LayoutIcon, NewIcon, OpenIcon, RedoIcon, SaveIcon, UndoIcon } from './icons';
import { CREATED_KINDS, type NodeCreation } from '../kinds';
import { addCommandId, commandTooltip, creationKey, type CommandRegistry } from './commands';
import type { UiText } from './PropertiesPanel';

export const VERSION_LABEL = `v${__APP_VERSION__}`;

const buttonKinds = CREATED_KINDS.filter((kind) => kind.creation.place === 'button').map((kind) => kind.creation);
const shapeKinds = CREATED_KINDS.filter((kind) => kind.creation.place === 'shapes').map((kind) => kind.creation);
const SHAPES_COLOUR = { rest: '#0f766e', hover: '#115e59' };

// The alphas are written as the colour's last two hex digits.
function buttonColours({ rest, hover }: NodeCreation['colour']): CSSProperties {
  return {
    '--pm-button-color': rest,
    '--pm-hover-color': hover,
    '--pm-shadow-rest': `${rest}30`,
    '--pm-hover-background': `${rest}12`,
    '--pm-shadow-hover': `${rest}50`,
  } as CSSProperties;
}

/** The Shapes drop-down: one entry per drawn shape; a choice, Escape or a press outside closes it. */
function ShapesList({ t, caption, run }: { t: UiText; caption(id: string): string; run(id: string): void }) {
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const outside = (e: Event) => {
      if (!(e.target instanceof Node) || !ref.current?.contains(e.target)) setOpen(false);
    };
    const key = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setOpen(false);
    };
    window.addEventListener('pointerdown', outside, true);
    window.addEventListener('keydown', key, true);
    return () => {
      window.removeEventListener('pointerdown', outside, true);
      window.removeEventListener('keydown', key, true);
    };
  }, [open]);
  return (
    <div className="pm-shapes" ref={ref}>
      <button
        type="button"
        className="pm-create-button pm-create-shapes"
        title={t('shapes')}
        aria-haspopup="menu"
        aria-expanded={open}
        style={buttonColours(SHAPES_COLOUR)}
        onClick={() => setOpen(!open)}
      >
        <span className="pm-create-tile">
          <svg width={18} height={18} viewBox="0 0 18 18" fill="none" stroke="currentColor" strokeWidth={2}>
            <path d="M3 3h5v5H3zM10 10h5v5h-5zM12.5 2.5l3 3-3 3-3-3zM5.5 10a2.5 2.5 0 110 5 2.5 2.5 0 010-5z" />
          </svg>
        </span>
        <span className="pm-create-caption">{t('shapes')}</span>
      </button>
      {open && (
        <div className="pm-shapes-list" role="menu">
          {shapeKinds.map((creation) => {
            const command = addCommandId(creation);
            const Icon = creation.icon;
            return (
              <button
                key={creation.name}
                type="button"
                role="menuitem"
                className={`pm-shapes-entry pm-create-${creationKey(creation)}`}
                onClick={() => {
                  setOpen(false);
                  run(command);
                }}
              >
                <Icon />
                <span>{caption(command)}</span>
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}

const actionButtons: readonly [string, ReactNode, string][] = [
  ['new', <NewIcon />, 'newDocument'],
  ['save', <SaveIcon />, 'save'],
  ['open', <OpenIcon />, 'open'],
  ['layout', <LayoutIcon />, 'layout'],
  ['svg', <ExportIcon />, 'exportSvg'],
  ['png', <ExportIcon />, 'exportPng'],
  ['mermaid', <ExportIcon />, 'exportMermaid'],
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
  // The key, where the command has one, follows the name in the tooltip.
  const tooltip = (id: string) => commandTooltip(caption(id), commands.shortcutOf(id));
  return (
    <div className="plotmarch-toolbar pm-toolbar">
      <div className="pm-create-card">
        {buttonKinds.map((creation) => {
          const command = addCommandId(creation);
          const Icon = creation.icon;
          return (
            <button
              key={creation.name}
              type="button"
              className={`pm-create-button pm-create-${creationKey(creation)}`}
              title={tooltip(command)}
              style={buttonColours(creation.colour)}
              onClick={() => run(command)}
            >
              <span className="pm-create-tile">
                <Icon />
              </span>
              <span className="pm-create-caption">{caption(command)}</span>
            </button>
          );
        })}
        {shapeKinds.length > 0 && <ShapesList t={t} caption={caption} run={run} />}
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
