// The editor's commands as data: one registry that the keyboard listener, the toolbar, the zoom controls,
// the menus and the shortcut sheet all run from, so a command's keys, name, picture and action are written once.
import type { FunctionComponent } from 'react';
import { isTextField } from '../drawing/textField';
import {
  chordText,
  currentKeyPlatform,
  matchesChord,
  modLetter,
  type KeyChord,
  type KeyPlatform,
} from '../model/keyChord';
import type { CanvasViewHandle } from '../drawing/port';
import type { XY } from '../model/records';
import { CREATED_KINDS, type NodeCreation } from '../kinds';
import { copyMermaidText, exportMermaidFile } from './mermaidTransfer';
import type { ConnectionEnd, EditorStore } from './store';
import type { UiKey } from './strings';
import { keyboardCommands } from './keyboardCommands';
import { announcerOf } from './announcer';
import { ExportIcon, FitIcon, LayoutIcon, NewIcon, OpenIcon, PadlockIcon, RedoIcon, SaveIcon, UndoIcon } from './icons';

/** The parts of a key press that the commands read. */
export interface KeyPress {
  key: string;
  /** The physical key, when known. */
  code?: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey?: boolean;
  /** Where the key was pressed (the focused element), when known. */
  target?: unknown;
  preventDefault(): void;
  stopPropagation?(): void;
}

/** What lives outside the store: the layout and export wiring, the product page, the view. */
export interface CommandServices {
  layout(): unknown;
  exportSvg(): unknown;
  exportPng(): unknown;
  /** Puts the selection, or the whole chart, on the system clipboard as a picture. */
  copyImage?(): unknown;
  about(): unknown;
  /** Opens Find over the canvas (or gives it the focus again). */
  find?(): unknown;
  /** Prints the chart through the system's print dialog. */
  print?(): unknown;
  /** The canvas's lock: while on, nothing on it can be moved, connected or selected. */
  lock?: { isOn(): boolean; set(on: boolean): void };
}

export interface CommandContext {
  readonly store: EditorStore;
  readonly services: CommandServices;
  /** The canvas position the command is aimed at (where a context menu was opened). */
  readonly at?: XY;
  /** The key press that started the command, when a key did. */
  readonly event?: KeyPress;
  /** Where a connection dropped on the empty canvas began (the chooser of a node to connect). */
  readonly connectFrom?: ConnectionEnd;
}

/** A command's picture on a button; `pressed` for a command that is a toggle. */
export type CommandIcon = FunctionComponent<{ pressed?: boolean }>;

export interface EditorCommand {
  readonly id: string;
  /** Its name in both languages: a key of the interface texts. */
  readonly label: UiKey;
  /** Its picture where a button shows it (the toolbar, the zoom controls). */
  readonly icon?: CommandIcon;
  /** Runs the command; `false` means nothing was done, so a key press keeps its own default action. */
  perform(ctx: CommandContext): unknown;
  /**
   * The keys that start it, declared once: the key handler tests them and every control shows them (the
   * first in tooltips and menus, all of them in the shortcut sheet).
   */
  readonly keys?: readonly KeyChord[];
  /** The canvas library answers the keys itself (Delete); they are shown and claimed, not run here. */
  readonly keysByCanvas?: boolean;
  /** Whether the command can run now (menus grey it out otherwise; its key then does nothing). */
  enabled?(ctx: CommandContext): boolean;
  /** For a toggle: whether it is on now (a pressed button). */
  pressed?(ctx: CommandContext): boolean;
  /** The key keeps its own default action even when the command runs. */
  readonly keepsDefault?: boolean;
  /** The key also runs the command while a text field has focus; otherwise such keys belong to the field. */
  readonly inTextFields?: boolean;
  /**
   * The key is taken as it goes down, before the canvas's own key handling, which then does not see it
   * (Ctrl+Arrow and Alt+Arrow would move the selected nodes too).
   */
  readonly early?: boolean;
}

/** Modifier + the lower-case letter alone, Alt either way: these keys have always left Caps Lock's letter alone. */
function lowerLetter(letter: string): KeyChord {
  return { keys: [letter], mod: true, alt: 'any' };
}

/** Whether a key press is one of the command's keys. */
export function answersKey(command: Pick<EditorCommand, 'keys'>, event: KeyPress): boolean {
  return command.keys?.some((chord) => matchesChord(chord, event)) ?? false;
}

export { isTextField };

/** A command's tooltip: its name, and its key in brackets when it has one ("Undo (Ctrl+Z)"). */
export function commandTooltip(label: string, shortcut: string | undefined): string {
  return shortcut ? `${label} (${shortcut})` : label;
}

/**
 * Every press a command's keys answer: each key it names (and the unnamed key of a chord's `code`) with
 * every set of modifiers. Another command claiming one of them claims the same key.
 */
function pressesOf(command: EditorCommand): KeyPress[] {
  const out: KeyPress[] = [];
  for (const chord of command.keys ?? []) {
    const named = chord.keys.map((key) => ({ key }));
    const keys = chord.code === undefined ? named : [...named, { key: 'Unidentified', code: chord.code }];
    for (const key of keys) {
      for (let mods = 0; mods < 16; mods++) {
        const press = {
          ...key,
          ctrlKey: (mods & 1) !== 0,
          metaKey: (mods & 2) !== 0,
          shiftKey: (mods & 4) !== 0,
          altKey: (mods & 8) !== 0,
          preventDefault: () => undefined,
        };
        if (matchesChord(chord, press)) out.push(press);
      }
    }
  }
  return out;
}

function describePress(p: KeyPress): string {
  const mods = [p.ctrlKey && 'Ctrl', p.metaKey && 'Meta', p.altKey && 'Alt', p.shiftKey && 'Shift'].filter(Boolean);
  return [...mods, JSON.stringify(p.key)].join('+');
}

export class CommandRegistry {
  private readonly byId = new Map<string, EditorCommand>();

  /** `platform` names the keys as its keyboard does ("Ctrl+S", or "⌘S" on a Mac). */
  constructor(
    commands: readonly EditorCommand[] = [],
    readonly platform: KeyPlatform = 'other',
  ) {
    for (const command of commands) this.register(command);
  }

  /** Adds a command; an id already registered, or a key another command already claims, is an error. */
  register(command: EditorCommand): void {
    if (this.byId.has(command.id)) throw new Error(`command "${command.id}" is registered twice`);
    for (const press of pressesOf(command)) {
      for (const other of this.byId.values()) {
        if (answersKey(other, press)) {
          throw new Error(`commands "${other.id}" and "${command.id}" both claim the key ${describePress(press)}`);
        }
      }
    }
    this.byId.set(command.id, command);
  }

  has(id: string): boolean {
    return this.byId.has(id);
  }

  get(id: string): EditorCommand {
    const command = this.byId.get(id);
    if (!command) throw new Error(`no command "${id}"`);
    return command;
  }

  all(): EditorCommand[] {
    return [...this.byId.values()];
  }

  isEnabled(id: string, ctx: CommandContext): boolean {
    const command = this.get(id);
    return command.enabled ? command.enabled(ctx) : true;
  }

  /** Whether a toggle command is on now; false for any other command. */
  isPressed(id: string, ctx: CommandContext): boolean {
    return this.get(id).pressed?.(ctx) ?? false;
  }

  /** Runs the command when it is enabled; returns what it returned, or false when it did not run. */
  run(id: string, ctx: CommandContext): unknown {
    if (!this.isEnabled(id, ctx)) return false;
    return this.get(id).perform(ctx);
  }

  /** The command a key press starts, if any (keys the canvas answers start none here). */
  forKey(event: KeyPress): EditorCommand | undefined {
    for (const command of this.byId.values()) if (!command.keysByCanvas && answersKey(command, event)) return command;
    return undefined;
  }

  /**
   * Runs the command of a key press. In a text field only commands that say so run; the field keeps
   * every other key. The key's default action is suppressed when the command did something, unless
   * the command keeps it.
   */
  runKeyPress(event: KeyPress, ctx: CommandContext, early = false): void {
    const command = this.forKey(event);
    if (!command || (command.early ?? false) !== early) return;
    if (!command.inTextFields && isTextField(event.target)) return;
    const keyed = { ...ctx, event };
    if (command.enabled && !command.enabled(keyed)) return;
    // A key taken early is the command's alone, whether or not it found something to do.
    if (early) event.stopPropagation?.();
    const result = command.perform(keyed);
    if ((result !== false || early) && !command.keepsDefault) event.preventDefault();
  }

  /** Every key of a command as the shortcut sheet shows them ("F2, Enter"); empty when it has none. */
  keysOf(id: string): string[] {
    return (this.byId.get(id)?.keys ?? []).map((chord) => chordText(chord, this.platform));
  }

  /** The key menus and tooltips show for a command, its first ("Ctrl+Z"); empty when it has none. */
  shortcutOf(id: string): string {
    return this.keysOf(id)[0] ?? '';
  }

  /** A command's name in the given language's texts, and its key in brackets when it has one. */
  tooltipOf(id: string, t: (key: UiKey) => string): string {
    return commandTooltip(t(this.get(id).label), this.shortcutOf(id));
  }
}

/** Tells assistive technologies that an undo or redo happened; returns whether it did. */
function announced(store: EditorStore, done: boolean, key: 'announceUndone' | 'announceRedone'): boolean {
  if (done) announcerOf(store).announce(store.uiText(key));
  return done;
}

const capital = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

/** The short name of a created kind in class names and command ids: its English caption's letters. */
export function creationKey(creation: NodeCreation): string {
  return creation.caption.en.toLowerCase().replace(/[^a-z0-9]/g, '');
}

/** The command that adds a node of a kind near the middle of the view (toolbar, Shapes list, its key). */
export function addCommandId(creation: NodeCreation): string {
  return `add${capital(creation.name)}Node`;
}

/** The command that adds a node of a kind where the menu was opened. */
export function hereCommandId(creation: NodeCreation): string {
  return `new${capital(creationKey(creation))}Here`;
}

/** The command that adds a node of a kind where a connection was dropped, connected to its start. */
export function connectCommandId(creation: NodeCreation): string {
  return `connectNew${capital(creationKey(creation))}`;
}

/** The chooser after a connection dropped on the empty canvas: each kind it can connect to. */
export function connectionChooser(role: 'source' | 'target'): string[] {
  const wanted = role === 'source' ? 'target' : 'source';
  return CREATED_KINDS.filter((kind) => kind.handles.some((h) => h.role === wanted)).map((kind) =>
    connectCommandId(kind.creation),
  );
}

/** The creation commands of every kind the editor creates, from the kind list. */
function creationCommands(): EditorCommand[] {
  const out: EditorCommand[] = [];
  for (const { creation } of CREATED_KINDS) {
    const key = creation.key;
    out.push({
      id: addCommandId(creation),
      label: `kind.${creation.name}`,
      icon: creation.icon,
      ...(key ? { keys: [key] } : {}),
      perform: ({ store }) => store.addNode(creation.name),
    });
  }
  for (const { creation } of CREATED_KINDS) {
    out.push({
      id: hereCommandId(creation),
      label: `kind.${creation.name}.here`,
      enabled: ({ at }) => at !== undefined,
      perform: ({ store, at }) => (at ? store.addNodeAt(creation.name, at) : false),
    });
  }
  for (const { creation } of CREATED_KINDS) {
    out.push({
      id: connectCommandId(creation),
      label: `kind.${creation.name}`,
      enabled: ({ at, connectFrom }) => at !== undefined && connectFrom !== undefined,
      perform: ({ store, at, connectFrom }) =>
        at && connectFrom ? store.addConnectedNode(creation.name, at, connectFrom) : false,
    });
  }
  return out;
}

/** What a view command does to the mounted canvas; nothing (false) before the canvas is there. */
function onView(ctx: CommandContext, act: (handle: CanvasViewHandle) => unknown): unknown {
  const handle = ctx.store.viewHandle();
  return handle ? void act(handle) : false;
}

/** The view's commands: the zoom controls' column, and Fit View in the canvas menu too. */
function viewCommands(): EditorCommand[] {
  return [
    { id: 'zoomIn', label: 'zoomIn', perform: (ctx) => onView(ctx, (h) => h.zoomIn?.()) },
    { id: 'zoomOut', label: 'zoomOut', perform: (ctx) => onView(ctx, (h) => h.zoomOut?.()) },
    { id: 'zoomReset', label: 'zoomReset', perform: (ctx) => onView(ctx, (h) => h.zoomTo?.(1)) },
    {
      // Every canvas has its handle by the time a control or menu can be used: never greyed out.
      id: 'fitView',
      label: 'fitView',
      icon: FitIcon,
      perform: (ctx) => onView(ctx, (h) => h.fitView({ padding: 0.1 })),
    },
    {
      id: 'toggleInteractivity',
      label: 'toggleInteractivity',
      icon: PadlockIcon,
      enabled: ({ services }) => services.lock !== undefined,
      pressed: ({ services }) => services.lock?.isOn() ?? false,
      perform: ({ services }) => services.lock?.set(!services.lock.isOn()),
    },
  ];
}

/** The context menu's entries, by command id: on a node or connection, and on the empty canvas. */
export const ITEM_MENU: readonly string[] = ['cut', 'copy', 'copyImage', 'paste', 'duplicate', 'delete', 'copyMermaid'];
export const CANVAS_MENU: readonly string[] = [
  'paste',
  ...CREATED_KINDS.map((kind) => hereCommandId(kind.creation)),
  'selectAll',
  'copyImage',
  'fitView',
  'copyMermaid',
  'exportMermaid',
  'saveAs',
  'print',
  'reload',
  'showShortcuts',
];

/** The editor's own commands, in the order menus list them. */
export function editorCommands(): EditorCommand[] {
  return [
    {
      id: 'save',
      label: 'save',
      icon: SaveIcon,
      inTextFields: true,
      keys: [modLetter('s')],
      perform: ({ store }) => void store.saveDocument(),
    },
    {
      id: 'saveAs',
      label: 'saveAs',
      inTextFields: true,
      keys: [modLetter('s', true)],
      perform: ({ store }) => void store.saveDocumentAs(),
    },
    { id: 'open', label: 'open', icon: OpenIcon, perform: ({ store }) => void store.openDocument() },
    {
      // Reads the file again (after a question when there are edits); for a file changed on disk.
      id: 'reload',
      label: 'reload',
      enabled: ({ store }) => store.canReload(),
      perform: ({ store }) => void store.reloadDocument(),
    },
    {
      // A text field has no Ctrl+N of its own, so the key starts a new document from anywhere.
      id: 'newDocument',
      label: 'newDocument',
      icon: NewIcon,
      inTextFields: true,
      keys: [modLetter('n')],
      perform: ({ store }) => void store.newDocument(),
    },
    {
      // In a text field Ctrl+Z undoes the typing: the field's own.
      id: 'undo',
      label: 'undo',
      icon: UndoIcon,
      keys: [modLetter('z')],
      enabled: ({ store }) => store.getSnapshot().canUndo,
      perform: ({ store }) => announced(store, store.undo(), 'announceUndone'),
    },
    {
      id: 'redo',
      label: 'redo',
      icon: RedoIcon,
      keys: [modLetter('z', true), modLetter('y')],
      enabled: ({ store }) => store.getSnapshot().canRedo,
      perform: ({ store }) => announced(store, store.redo(), 'announceRedone'),
    },
    {
      id: 'copy',
      label: 'copy',
      // The key copies text as well, as it always has.
      keepsDefault: true,
      keys: [lowerLetter('c')],
      enabled: ({ store }) => store.canCopy(),
      perform: ({ store }) => store.copySelection(),
    },
    {
      // A picture of the selection, or of the whole chart, for documents, chats and slides.
      id: 'copyImage',
      label: 'copyImage',
      keys: [modLetter('c', true)],
      perform: ({ services }) => void services.copyImage?.(),
    },
    {
      id: 'paste',
      label: 'paste',
      keys: [lowerLetter('v')],
      enabled: ({ store }) => store.canPaste(),
      // At the menu's point; by key at the pointer over the canvas, otherwise in the middle of the view.
      perform: ({ store, at }) => store.pasteClipboard(at ?? store.pointer ?? store.viewCentre()),
    },
    {
      id: 'cut',
      label: 'cut',
      keys: [lowerLetter('x')],
      enabled: ({ store }) => store.canCopy(),
      perform: ({ store }) => store.cutSelection(),
    },
    {
      id: 'duplicate',
      label: 'duplicate',
      keys: [lowerLetter('d')],
      enabled: ({ store }) => store.canCopy(),
      perform: ({ store }) => store.duplicateSelection(),
    },
    {
      // The Delete key itself is the canvas's; the menu runs the same removal.
      id: 'delete',
      label: 'delete',
      keys: [{ keys: ['Delete'] }],
      keysByCanvas: true,
      enabled: ({ store }) => store.canDelete(),
      perform: ({ store }) => store.deleteSelection(),
    },
    {
      id: 'selectAll',
      label: 'selectAll',
      keys: [lowerLetter('a')],
      perform: ({ store }) => store.selectAll(),
    },
    ...viewCommands(),
    ...creationCommands(),
    { id: 'layout', label: 'layout', icon: LayoutIcon, perform: ({ services }) => void services.layout() },
    { id: 'exportSvg', label: 'exportSvg', icon: ExportIcon, perform: ({ services }) => void services.exportSvg() },
    { id: 'exportPng', label: 'exportPng', icon: ExportIcon, perform: ({ services }) => void services.exportPng() },
    {
      id: 'exportMermaid',
      label: 'exportMermaid',
      icon: ExportIcon,
      perform: ({ store }) => void exportMermaidFile(store),
    },
    { id: 'copyMermaid', label: 'copyMermaid', perform: ({ store }) => void copyMermaidText(store) },
    { id: 'about', label: 'aboutUs', perform: ({ services }) => void services.about() },
    {
      id: 'find',
      label: 'find',
      keys: [modLetter('f')],
      perform: ({ services }) => (services.find ? void services.find() : false),
    },
    {
      id: 'print',
      label: 'print',
      keys: [modLetter('p')],
      perform: ({ services }) => (services.print ? void services.print() : false),
    },
    ...keyboardCommands(),
  ];
}

export function createEditorCommands(platform: KeyPlatform = currentKeyPlatform()): CommandRegistry {
  return new CommandRegistry(editorCommands(), platform);
}
