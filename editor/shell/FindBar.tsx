// Find: a small field over the canvas. Typing selects and centres the first node or connection whose
// label holds the text; Enter and Shift+Enter go to the next and previous one; Escape closes it.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import type { Selection } from '../model/records';
import { centredViewport, findMatches, matchCentre, stepMatch } from './find';
import { useEditorSnapshot, useEditorStore, useUiText } from './store';

/** The window event the Find command sends; the open bar takes the focus again. */
export const FIND_EVENT = 'plotmarch:find';

export function FindBar({ onClose }: { onClose(): void }) {
  const store = useEditorStore();
  const t = useUiText();
  const input = useRef<HTMLInputElement>(null);
  const [query, setQuery] = useState('');
  const [current, setCurrent] = useState<Selection | null>(null);
  const nodes = useEditorSnapshot((s) => s.nodes);
  const edges = useEditorSnapshot((s) => s.edges);
  const matches = useMemo(() => findMatches(nodes, edges, query), [nodes, edges, query]);
  const index = current ? matches.findIndex((m) => m.type === current.type && m.id === current.id) : -1;

  useEffect(() => {
    const focus = () => {
      input.current?.focus();
      input.current?.select();
    };
    focus();
    window.addEventListener(FIND_EVENT, focus);
    return () => window.removeEventListener(FIND_EVENT, focus);
  }, []);

  const show = (match: Selection | undefined) => {
    setCurrent(match ?? null);
    if (!match) return;
    store.selectItem(match);
    const s = store.getSnapshot();
    const point = matchCentre(s.nodes, s.edges, match);
    const view = store.viewHandle();
    const area = view?.getElement?.()?.getBoundingClientRect();
    if (!point || !view || !area) return;
    void view.setViewport(centredViewport(point, view.getViewport().zoom, area.width, area.height), {
      duration: 200,
    });
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      onClose();
    } else if (e.key === 'Enter') {
      e.preventDefault();
      show(matches[stepMatch(index, matches.length, e.shiftKey ? -1 : 1)]);
    }
  };

  const count = query.trim() === '' ? '' : matches.length === 0 ? t('findNoMatch') : `${index + 1}/${matches.length}`;
  return (
    <div className="pm-find" role="search">
      <input
        ref={input}
        className="pm-find-field"
        type="text"
        value={query}
        placeholder={t('findPlaceholder')}
        aria-label={t('find')}
        onChange={(e) => {
          const text = e.currentTarget.value;
          setQuery(text);
          show(findMatches(store.getSnapshot().nodes, store.getSnapshot().edges, text)[0]);
        }}
        onKeyDown={onKeyDown}
      />
      <span className="pm-find-count" aria-live="polite">
        {count}
      </span>
      <button
        type="button"
        className="pm-find-button"
        title={t('findPrevious')}
        aria-label={t('findPrevious')}
        disabled={matches.length === 0}
        onClick={() => show(matches[stepMatch(index, matches.length, -1)])}
      >
        ↑
      </button>
      <button
        type="button"
        className="pm-find-button"
        title={t('findNext')}
        aria-label={t('findNext')}
        disabled={matches.length === 0}
        onClick={() => show(matches[stepMatch(index, matches.length, 1)])}
      >
        ↓
      </button>
      <button
        type="button"
        className="pm-find-button"
        title={t('closeFind')}
        aria-label={t('closeFind')}
        onClick={onClose}
      >
        ×
      </button>
    </div>
  );
}
