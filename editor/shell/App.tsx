// The editor window: the canvas area with the floating toolbar, the side panel toggle and side panel on
// the right, and the status message. Every control only calls the editor's operations.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { FlowCanvas, type CanvasMenuRequest, type ConnectionDropRequest } from '../canvas/FlowCanvas';
import { CanvasPortProvider } from '../drawing/port';
import type {
  BgVariant,
  FlowEdge,
  FlowNode,
  HandleStyle,
  Language,
  NodeData,
  PngScale,
  Theme,
  XY,
} from '../model/records';
import { recordFinder } from '../model/diagram';
import { canvasPortOf } from './canvasPort';
import {
  CANVAS_MENU,
  connectionChooser,
  createEditorCommands,
  ITEM_MENU,
  type CommandContext,
  type CommandRegistry,
  type CommandServices,
} from './commands';
import { announcerOf, listChangeMessage, shortcutSheetOf } from './announcer';
import { ContextMenu, type MenuRequest } from './ContextMenu';
import { FIND_EVENT, FindBar } from './FindBar';
import { applyTheme, darkPreference } from './theme';
import { ShortcutSheet } from './ShortcutSheet';
import type { DrawingServices } from './drawingServices';
import { openUrl, printPage } from './hostCommands';
import { printChart } from './print';
import { openLink } from './productPage';
import { PropertiesPanel } from './PropertiesPanel';
import { connectionEnds, multiSelection, type PanelView } from './propertiesModel';
import { createStatusLifetime } from './statusLifetime';
import { useEditorSnapshot, useEditorStore, useUiText, type EditorStore } from './store';
import { diskTexts } from './strings';
import { Toolbar } from './Toolbar';
import { ZoomControls } from './ZoomControls';
import { fileName } from '../model/lifecycle';
import './shell.css';
import './dark.css';

/** Opens the product's web page in the user's browser; a failure shows its reason in the status line. */
function openProductPage(store: EditorStore): void {
  void openLink(__PRODUCT_URL__, {
    open: openUrl,
    showStatus: (text) => store.showStatus(text),
    failText: () => store.uiText('linkFail'),
  });
}

/**
 * What the commands run against; `at` is the canvas position a menu was opened at, `lock` the canvas's
 * lock where the page holds one.
 */
export function commandContext(
  store: EditorStore,
  drawing: DrawingServices,
  at?: XY,
  lock?: CommandServices['lock'],
): CommandContext {
  return {
    store,
    services: {
      layout: () => drawing.layout(),
      exportSvg: () => drawing.exportSvg(),
      exportPng: () => drawing.exportPng(),
      copyImage: () => drawing.copyImage(),
      about: () => openProductPage(store),
      find: () => window.dispatchEvent(new Event(FIND_EVENT)),
      print: () =>
        printChart({
          picture: () => drawing.svgPicture(),
          print: printPage,
          showStatus: (text) => store.showStatus(text),
          failText: () => store.uiText('printFail'),
          log: (prefix, error) => console.error(prefix, error),
        }),
      ...(lock ? { lock } : {}),
    },
    ...(at ? { at } : {}),
  };
}

function SidePanelToggle() {
  const store = useEditorStore();
  const open = useEditorSnapshot((s) => s.sidePanelOpen);
  const t = useUiText();
  const name = t(open ? 'hideSidePanel' : 'showSidePanel');
  return (
    <button
      type="button"
      className="pm-panel-toggle"
      title={name}
      aria-label={name}
      aria-expanded={open}
      onClick={() => store.setSidePanelOpen(!open)}
    >
      <span>{open ? '›' : '‹'}</span>
    </button>
  );
}

/**
 * What the side panel shows. It follows the selected record alone, not the lists, so the rest of the
 * document changing (a drag reports every frame) does not draw the panel again.
 */
function usePanelView(): PanelView {
  const selection = useEditorSnapshot((s) => s.selection);
  // Found again on every change of the lists; a drag's moves keep the record where it was.
  const [findNode] = useState(() => recordFinder<FlowNode>());
  const [findEdge] = useState(() => recordFinder<FlowEdge>());
  const node = useEditorSnapshot((s) => (s.selection?.type === 'node' ? findNode(s.nodes, s.selection.id) : undefined));
  const edge = useEditorSnapshot((s) => (s.selection?.type === 'edge' ? findEdge(s.edges, s.selection.id) : undefined));
  // A text, so a drag (which changes the nodes, not their labels) leaves the panel as it is.
  const ends = useEditorSnapshot((s) => (edge ? connectionEnds(edge, s.nodes) : ''));
  // Several records selected: the lists are read only then, and the view is kept while the records it
  // shows keep their type and data (a drag of the selection changes positions only).
  const nodes = useEditorSnapshot((s) => (s.selection ? null : s.nodes));
  const edges = useEditorSnapshot((s) => (s.selection ? null : s.edges));
  const many = useRef<PanelView | null>(null);
  const multi = useMemo(() => {
    const next = nodes && edges ? multiSelection(nodes, edges) : null;
    if (!next) return (many.current = null);
    if (many.current && sameShown(many.current, next)) return many.current;
    return (many.current = next);
  }, [nodes, edges]);
  return useMemo(() => {
    if (!selection) return multi ?? { kind: 'settings' };
    if (node) return { kind: 'node', node };
    if (edge) return { kind: 'edge', edge, ends };
    return { kind: 'empty' };
  }, [selection, node, edge, ends, multi]);
}

/** Whether two views of several records show the same: the same records, types and data. */
function sameShown(a: PanelView, b: PanelView): boolean {
  if (a.kind === 'nodes' && b.kind === 'nodes') {
    return (
      a.nodes.length === b.nodes.length &&
      a.nodes.every((n, i) => n.id === b.nodes[i]!.id && n.type === b.nodes[i]!.type && n.data === b.nodes[i]!.data)
    );
  }
  if (a.kind === 'edges' && b.kind === 'edges') {
    return a.edges.length === b.edges.length && a.edges.every((e, i) => e === b.edges[i]);
  }
  return false;
}

function SidePanel() {
  const store = useEditorStore();
  const view = usePanelView();
  const settings = useEditorSnapshot((s) => s.settings);
  const showWatermark = useEditorSnapshot((s) => s.showWatermark);
  const t = useUiText();
  const onAbout = useCallback(() => openProductPage(store), [store]);
  const actions = useMemo(
    () => ({
      onUpdateNode: (id: string, patch: NodeData, type?: string) => store.updateNode(id, patch, type),
      onUpdateEdge: (id: string, patch: Partial<FlowEdge>) => store.updateEdge(id, patch),
      onUpdateNodes: (changes: { id: string; patch: NodeData; type?: string }[]) => store.updateNodes(changes),
      onUpdateEdges: (changes: { id: string; patch: Partial<FlowEdge> }[]) => store.updateEdges(changes),
      onBgVariantChange: (bgVariant: BgVariant) => store.setSettings({ bgVariant }),
      onBgGapChange: (bgGap: number) => store.setSettings({ bgGap }),
      onBgSizeChange: (bgSize: number) => store.setSettings({ bgSize }),
      onHandleStyleChange: (handleStyle: HandleStyle) => store.setSettings({ handleStyle }),
      onLanguageChange: (language: Language) => store.setSettings({ language }),
      onThemeChange: (theme: Theme) => store.setSettings({ theme }),
      onShowWatermarkChange: (on: boolean) => store.setShowWatermark(on),
      onPngScaleChange: (pngScale: PngScale) => store.setSettings({ pngScale }),
      onTransparentBackgroundChange: (transparentBackground: boolean) => store.setSettings({ transparentBackground }),
    }),
    [store],
  );
  return (
    <aside className="pm-side-panel">
      <PropertiesPanel
        view={view}
        bgVariant={settings.bgVariant}
        bgGap={settings.bgGap}
        bgSize={settings.bgSize}
        handleStyleType={settings.handleStyle}
        language={settings.language}
        theme={settings.theme}
        showWatermark={showWatermark}
        pngScale={settings.pngScale}
        transparentBackground={settings.transparentBackground}
        onAbout={onAbout}
        t={t}
        {...actions}
      />
    </aside>
  );
}

/** What stays on screen until it no longer holds: the file changed on disk, the work is not protected. */
function useLastingStatus(): string | null {
  const language = useEditorSnapshot((s) => s.settings.language);
  const path = useEditorSnapshot((s) => s.currentPath);
  const diskChanged = useEditorSnapshot((s) => s.diskChanged);
  const recoveryProblem = useEditorSnapshot((s) => s.recoveryProblem);
  const t = diskTexts(language);
  const lines = [
    ...(diskChanged && path !== null ? [t.notAutosaved(fileName(path))] : []),
    ...(recoveryProblem !== null ? [t.notProtected(recoveryProblem)] : []),
  ];
  return lines.length > 0 ? lines.join('\n') : null;
}

function StatusMessage() {
  const store = useEditorStore();
  const text = useEditorSnapshot((s) => s.statusMessage);
  const lasting = useLastingStatus();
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
  // A passing message shows for its period; the lasting one comes back after it.
  const shown = text ?? lasting;
  if (shown === null) return null;
  return (
    <div className={text === null ? 'pm-status pm-status-lasting' : 'pm-status'} role="status">
      {shown}
    </div>
  );
}

/** The `aria-live` region that tells what a keyboard edit did. */
function Announcements() {
  const store = useEditorStore();
  const announcer = announcerOf(store);
  const text = useSyncExternalStore(announcer.subscribe, announcer.current, announcer.current);
  // Adds and deletes, whatever made them (keys, toolbar, menu, undo), are told by name.
  useEffect(() => {
    let seen = store.getSnapshot();
    let generation = store.documentGeneration();
    return store.subscribe(() => {
      const now = store.getSnapshot();
      if (now.nodes === seen.nodes && now.edges === seen.edges) return;
      // Another document (a file opened into a blank window too) is not an edit to tell.
      const replaced = store.documentGeneration() !== generation;
      generation = store.documentGeneration();
      const message = replaced ? null : listChangeMessage(seen, now, now.settings.language, (key) => store.uiText(key));
      seen = now;
      if (message) announcer.announce(message);
    });
  }, [store, announcer]);
  return (
    <div className="pm-visually-hidden pm-announcements" aria-live="polite" aria-atomic="true">
      {text}
    </div>
  );
}

/** The page's language follows the editor's, so screen readers speak Chinese texts as Chinese. */
function PageLanguage() {
  const language = useEditorSnapshot((s) => s.settings.language);
  useEffect(() => {
    document.documentElement.lang = language === 'zh' ? 'zh' : 'en';
  }, [language]);
  return null;
}

function Shortcuts({ commands }: { commands: CommandRegistry }) {
  const store = useEditorStore();
  const sheet = shortcutSheetOf(store);
  const open = useSyncExternalStore(sheet.subscribe, sheet.isOpen, sheet.isOpen);
  const t = useUiText();
  const close = useCallback(() => sheet.set(false), [sheet]);
  return open ? <ShortcutSheet commands={commands} t={t} onClose={close} /> : null;
}

export function App({ commands: given, drawing }: { commands?: CommandRegistry; drawing: DrawingServices }) {
  const store = useEditorStore();
  const sidePanelOpen = useEditorSnapshot((s) => s.sidePanelOpen);
  const t = useUiText();
  const commands = useMemo(() => given ?? createEditorCommands(), [given]);
  // The canvas's lock is the page's: the canvas obeys it, the lock command in the zoom controls turns it.
  const [locked, setLocked] = useState(false);
  const lock = useMemo(() => ({ isOn: () => locked, set: setLocked }), [locked]);
  const context = useMemo(() => commandContext(store, drawing, undefined, lock), [store, drawing, lock]);
  // Delete is the canvas library's own key; the registry declares it (the sheet and the menu show it there).
  const deleteKeys = useMemo(
    () => (commands.has('delete') ? (commands.get('delete').keys ?? []).flatMap((chord) => chord.keys) : []),
    [commands],
  );
  const zoomControls = useMemo(
    () => <ZoomControls commands={commands} context={context} t={t} />,
    [commands, context, t],
  );
  const canvasPort = useMemo(() => canvasPortOf(store), [store]);
  const theme = useEditorSnapshot((s) => s.settings.theme);
  useEffect(() => applyTheme(document.documentElement, theme, darkPreference()), [theme]);
  const [menu, setMenu] = useState<MenuRequest | null>(null);
  const [finding, setFinding] = useState(false);
  useEffect(() => {
    const open = () => setFinding(true);
    window.addEventListener(FIND_EVENT, open);
    return () => window.removeEventListener(FIND_EVENT, open);
  }, []);
  const closeFind = useCallback(() => setFinding(false), []);
  const closeMenu = useCallback(() => setMenu(null), []);
  // A right-click on an item that is not selected selects it alone first, so the menu acts on it.
  const openMenu = useCallback(
    ({ item, clientX, clientY, at }: CanvasMenuRequest) => {
      if (item) store.selectItem(item);
      setMenu({
        items: item ? ITEM_MENU : CANVAS_MENU,
        clientX,
        clientY,
        context: commandContext(store, drawing, at, lock),
      });
    },
    [store, drawing, lock],
  );
  // A connection dropped on the empty canvas offers the kinds it can connect to, at the pointer.
  const openChooser = useCallback(
    ({ from, clientX, clientY, at }: ConnectionDropRequest) =>
      setMenu({
        items: connectionChooser(from.role),
        clientX,
        clientY,
        context: { ...commandContext(store, drawing, at, lock), connectFrom: from },
      }),
    [store, drawing, lock],
  );
  return (
    <div className="app pm-app">
      <div className="pm-canvas-area">
        <CanvasPortProvider port={canvasPort}>
          <FlowCanvas
            onMenu={openMenu}
            onConnectionDrop={openChooser}
            locked={locked}
            controls={zoomControls}
            deleteKeys={deleteKeys}
          />
        </CanvasPortProvider>
        <Toolbar t={t} commands={commands} context={context} />
        {finding && <FindBar onClose={closeFind} />}
      </div>
      <div className="pm-right-column">
        <SidePanelToggle />
        {sidePanelOpen && <SidePanel />}
      </div>
      <StatusMessage />
      <Announcements />
      <PageLanguage />
      {menu && <ContextMenu request={menu} commands={commands} t={t} onClose={closeMenu} />}
      <Shortcuts commands={commands} />
    </div>
  );
}
