// The editor window: the canvas area with the floating toolbar, the side panel toggle and side panel on
// the right, and the status message. Every control only calls the editor's operations.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { FlowCanvas, type CanvasMenuRequest } from '../canvas/FlowCanvas';
import { CanvasPortProvider } from '../canvas/port';
import type { XY } from '../model/records';
import { canvasPortOf } from './canvasPort';
import { CANVAS_MENU, createEditorCommands, ITEM_MENU, type CommandContext, type CommandRegistry } from './commands';
import { ContextMenu, type MenuRequest } from './ContextMenu';
import type { DrawingServices } from './drawingServices';
import { openUrl } from './hostCommands';
import { PropertiesPanel } from './PropertiesPanel';
import { createStatusLifetime } from './statusLifetime';
import { useEditorSnapshot, useEditorStore, useUiText, type EditorStore } from './store';
import { Toolbar } from './Toolbar';
import './shell.css';

/** Opens the product's web page in the user's browser; the answer, even a failure, is of no interest. */
function openProductPage(): void {
  openUrl(__PRODUCT_URL__).catch(() => undefined);
}

/** What the commands run against; `at` is the canvas position a menu was opened at. */
export function commandContext(store: EditorStore, drawing: DrawingServices, at?: XY): CommandContext {
  return {
    store,
    services: {
      layout: () => drawing.layout(),
      exportSvg: () => drawing.exportSvg(),
      exportPng: () => drawing.exportPng(),
      about: openProductPage,
    },
    ...(at ? { at } : {}),
  };
}

function SidePanelToggle() {
  const store = useEditorStore();
  const open = useEditorSnapshot((s) => s.sidePanelOpen);
  return (
    <button type="button" className="pm-panel-toggle" onClick={() => store.setSidePanelOpen(!open)}>
      <span>{open ? '›' : '‹'}</span>
    </button>
  );
}

function SidePanel() {
  const store = useEditorStore();
  const s = useEditorSnapshot();
  const t = useUiText();
  return (
    <aside className="pm-side-panel">
      <PropertiesPanel
        selected={s.selection}
        nodes={s.nodes}
        edges={s.edges}
        onUpdateNode={(id, patch, type) => store.updateNode(id, patch, type)}
        onUpdateEdge={(id, patch) => store.updateEdge(id, patch)}
        bgVariant={s.settings.bgVariant}
        bgGap={s.settings.bgGap}
        bgSize={s.settings.bgSize}
        handleStyleType={s.settings.handleStyle}
        language={s.settings.language}
        onBgVariantChange={(bgVariant) => store.setSettings({ bgVariant })}
        onBgGapChange={(bgGap) => store.setSettings({ bgGap })}
        onBgSizeChange={(bgSize) => store.setSettings({ bgSize })}
        onHandleStyleChange={(handleStyle) => store.setSettings({ handleStyle })}
        onLanguageChange={(language) => store.setSettings({ language })}
        showWatermark={s.showWatermark}
        onShowWatermarkChange={(on) => store.setShowWatermark(on)}
        onAbout={openProductPage}
        t={t}
      />
    </aside>
  );
}

function StatusMessage() {
  const store = useEditorStore();
  const text = useEditorSnapshot((s) => s.statusMessage);
  const lifetime = useMemo(
    () =>
      createStatusLifetime(
        {
          setTimeout: (fn, ms) => window.setTimeout(fn, ms),
          clearTimeout: (handle) => window.clearTimeout(handle as number),
        },
        // Only the text whose period ended is cleared; a newer one has its own period.
        (expired) => {
          if (store.getSnapshot().statusMessage === expired) store.showStatus(null);
        },
      ),
    [store],
  );
  useEffect(() => lifetime.update(text), [lifetime, text]);
  useEffect(() => () => lifetime.dispose(), [lifetime]);
  if (text === null) return null;
  return (
    <div className="pm-status" role="status">
      {text}
    </div>
  );
}

export function App({ commands: given, drawing }: { commands?: CommandRegistry; drawing: DrawingServices }) {
  const store = useEditorStore();
  const sidePanelOpen = useEditorSnapshot((s) => s.sidePanelOpen);
  const t = useUiText();
  const commands = useMemo(() => given ?? createEditorCommands(), [given]);
  const run = useCallback(
    (id: string) => void commands.run(id, commandContext(store, drawing)),
    [commands, store, drawing],
  );
  const canUndo = useEditorSnapshot((s) => s.canUndo);
  const canRedo = useEditorSnapshot((s) => s.canRedo);
  const disabled = useMemo(
    () => new Set([...(canUndo ? [] : ['undo']), ...(canRedo ? [] : ['redo'])]),
    [canUndo, canRedo],
  );
  const canvasPort = useMemo(() => canvasPortOf(store), [store]);
  const [menu, setMenu] = useState<MenuRequest | null>(null);
  const closeMenu = useCallback(() => setMenu(null), []);
  // A right-click on an item that is not selected selects it alone first, so the menu acts on it.
  const openMenu = useCallback(
    ({ item, clientX, clientY, at }: CanvasMenuRequest) => {
      if (item) store.selectItem(item);
      setMenu({ items: item ? ITEM_MENU : CANVAS_MENU, clientX, clientY, context: commandContext(store, drawing, at) });
    },
    [store, drawing],
  );
  return (
    <div className="app pm-app">
      <div className="pm-canvas-area">
        <CanvasPortProvider port={canvasPort}>
          <FlowCanvas onMenu={openMenu} />
        </CanvasPortProvider>
        <Toolbar t={t} commands={commands} run={run} disabled={disabled} />
      </div>
      <div className="pm-right-column">
        <SidePanelToggle />
        {sidePanelOpen && <SidePanel />}
      </div>
      <StatusMessage />
      {menu && <ContextMenu request={menu} commands={commands} t={t} onClose={closeMenu} />}
    </div>
  );
}
