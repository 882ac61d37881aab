// The floating toolbar: the creation card (a button per kind, the Shapes list, About, version) and the
// action row. Every button is a registry command, which gives its caption, picture, key and enabled
// state; the creation buttons and the Shapes entries follow the kind list.
import { useEffect, useRef, useState, type CSSProperties } from 'react';
import { CREATED_KINDS, type NodeCreation } from '../kinds';
import { addCommandId, creationKey, type CommandContext, type CommandRegistry } from './commands';
import type { UiText } from './PropertiesPanel';
import { useEditorSnapshot } from './store';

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
function ShapesList({ t, commands, run }: { t: UiText; commands: CommandRegistry; run(id: string): void }) {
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
            const Icon = commands.get(command).icon;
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
                {Icon && <Icon />}
                <span>{t(commands.get(command).label)}</span>
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}

/** The action row, by command id, with each button's class. */
export const ACTION_BUTTONS: readonly { id: string; className: string }[] = [
  { id: 'newDocument', className: 'pm-action-new' },
  { id: 'save', className: 'pm-action-save' },
  { id: 'open', className: 'pm-action-open' },
  { id: 'layout', className: 'pm-action-layout' },
  { id: 'exportSvg', className: 'pm-action-svg' },
  { id: 'exportPng', className: 'pm-action-png' },
  { id: 'exportMermaid', className: 'pm-action-mermaid' },
  { id: 'undo', className: 'pm-action-undo' },
  { id: 'redo', className: 'pm-action-redo' },
];

/** The creation card's buttons and Shapes entries, by command id, in the kind list's order. */
export const CREATION_BUTTONS: readonly string[] = buttonKinds.map(addCommandId);
export const SHAPES_ENTRIES: readonly string[] = shapeKinds.map(addCommandId);
/** The link under the creation buttons. */
export const ABOUT_COMMAND = 'about';

/**
 * `context` is what the commands run against; the buttons follow the commands' enabled states (Undo and
 * Redo with nothing to undo or redo are greyed out).
 */
export function Toolbar({ t, commands, context }: { t: UiText; commands: CommandRegistry; context: CommandContext }) {
  const run = (id: string) => void commands.run(id, context);
  const caption = (id: string) => t(commands.get(id).label);
  // A text of the enabled states, so the row draws again only when one of them changes.
  const enabled = useEditorSnapshot(() =>
    ACTION_BUTTONS.map(({ id }) => (commands.isEnabled(id, context) ? '1' : '0')).join(''),
  );
  return (
    <div className="plotmarch-toolbar pm-toolbar">
      <div className="pm-create-card">
        {buttonKinds.map((creation) => {
          const command = addCommandId(creation);
          const Icon = commands.get(command).icon;
          return (
            <button
              key={creation.name}
              type="button"
              className={`pm-create-button pm-create-${creationKey(creation)}`}
              title={commands.tooltipOf(command, t)}
              style={buttonColours(creation.colour)}
              onClick={() => run(command)}
            >
              <span className="pm-create-tile">{Icon && <Icon />}</span>
              <span className="pm-create-caption">{caption(command)}</span>
            </button>
          );
        })}
        {shapeKinds.length > 0 && <ShapesList t={t} commands={commands} run={run} />}
        <div className="pm-about-column">
          <a
            className="pm-toolbar-about"
            href={__PRODUCT_URL__}
            onAuxClick={(e) => e.preventDefault()}
            onClick={(e) => {
              e.preventDefault();
              run(ABOUT_COMMAND);
            }}
          >
            {caption(ABOUT_COMMAND)}
          </a>
          <span className="pm-version">{VERSION_LABEL}</span>
        </div>
      </div>
      <div className="pm-action-row">
        {ACTION_BUTTONS.map(({ id, className }, i) => {
          const Icon = commands.get(id).icon;
          return (
            <button
              key={id}
              type="button"
              className={`pm-action-button ${className}`}
              title={commands.tooltipOf(id, t)}
              disabled={enabled[i] !== '1'}
              onClick={() => run(id)}
            >
              {Icon && <Icon />}
              <span>{caption(id)}</span>
            </button>
          );
        })}
      </div>
    </div>
  );
}
