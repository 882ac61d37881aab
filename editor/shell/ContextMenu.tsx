// The editor's own right-click menu: a list of registry commands with their keys. It closes on a
// choice, Escape, a press outside it, a wheel turn (scroll or zoom), and when the window loses focus.
// The arrow keys move between its items and Enter chooses one.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { CommandContext, CommandRegistry } from './commands';
import type { UiText } from './PropertiesPanel';
import './ContextMenu.css';

export interface MenuRequest {
  /** The command ids, in order. */
  items: readonly string[];
  /** Where the pointer was, in window coordinates. */
  clientX: number;
  clientY: number;
  context: CommandContext;
}

// Keeps the menu inside the window when it opens near an edge.
const EDGE_GAP = 4;

export function ContextMenu({
  request,
  commands,
  t,
  onClose,
}: {
  request: MenuRequest;
  commands: CommandRegistry;
  t: UiText;
  onClose(): void;
}) {
  const ref = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState({ left: request.clientX, top: request.clientY });

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const { width, height } = el.getBoundingClientRect();
    setPlace({
      left: Math.max(EDGE_GAP, Math.min(request.clientX, window.innerWidth - width - EDGE_GAP)),
      top: Math.max(EDGE_GAP, Math.min(request.clientY, window.innerHeight - height - EDGE_GAP)),
    });
    el.focus();
  }, [request]);

  useEffect(() => {
    const outside = (e: Event) => {
      if (!(e.target instanceof Node) || !ref.current?.contains(e.target)) onClose();
    };
    const key = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onClose();
    };
    window.addEventListener('pointerdown', outside, true);
    window.addEventListener('wheel', onClose, true);
    window.addEventListener('keydown', key, true);
    window.addEventListener('resize', onClose);
    window.addEventListener('blur', onClose);
    return () => {
      window.removeEventListener('pointerdown', outside, true);
      window.removeEventListener('wheel', onClose, true);
      window.removeEventListener('keydown', key, true);
      window.removeEventListener('resize', onClose);
      window.removeEventListener('blur', onClose);
    };
  }, [onClose]);

  return (
    <div
      ref={ref}
      className="pm-context-menu"
      role="menu"
      tabIndex={-1}
      style={place}
      onContextMenu={(e) => e.preventDefault()}
      onKeyDown={(e) => {
        if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
        e.preventDefault();
        const items = [...(ref.current?.querySelectorAll<HTMLButtonElement>('button:not(:disabled)') ?? [])];
        if (items.length === 0) return;
        const at = items.indexOf(document.activeElement as HTMLButtonElement);
        const step = e.key === 'ArrowDown' ? 1 : -1;
        items[at < 0 ? (step > 0 ? 0 : items.length - 1) : (at + step + items.length) % items.length].focus();
      }}
    >
      {request.items.map((id) => {
        const command = commands.get(id);
        const enabled = commands.isEnabled(id, request.context);
        const shortcut = commands.shortcutOf(id);
        return (
          <button
            key={id}
            type="button"
            role="menuitem"
            className={`pm-context-item pm-context-${id}`}
            disabled={!enabled}
            onClick={() => {
              onClose();
              commands.run(id, request.context);
            }}
          >
            <span className="pm-context-label">{t(command.label)}</span>
            {shortcut && <span className="pm-context-key">{shortcut}</span>}
          </button>
        );
      })}
    </div>
  );
}
