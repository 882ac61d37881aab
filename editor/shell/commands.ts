// The editor's commands as data: one registry that the keyboard listener, the toolbar and the context
// menu all run from, so a command's key, label and action are written once.
import { isTextField } from '../drawing/textField';
import type { XY } from '../model/records';
import { CREATED_KINDS, type NodeCreation } from '../kinds';
import { copyMermaidText, exportMermaidFile } from './mermaidTransfer';
import type { ConnectionEnd, EditorStore } from './store';
import type { UiKey } from './strings';
import { keyboardCommands } from './keyboardCommands';
import { announcerOf } from './announcer';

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

export interface EditorCommand {
  readonly id: string;
  readonly label: UiKey;
  /** Runs the command; `false` means nothing was done, so a key press keeps its own default action. */
  perform(ctx: CommandContext): unknown;
  /** Whether a key press starts this command. */
  keyTest?(event: KeyPress): boolean;
  /** Whether the command can run now (menus grey it out otherwise; its key then does nothing). */
  enabled?(ctx: CommandContext): boolean;
  /** The key as menus and tooltips show it, e.g. "Ctrl+C". */
  readonly shortcut?: string;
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

/** Ctrl or Meta (Cmd on a Mac keyboard). */
export function withModifier(event: KeyPress): boolean {
  return event.ctrlKey || event.metaKey;
}

/** A key test for modifier + one of `keys`, with Shift held or not as `shift` says. */
export function modifierKey(keys: readonly string[], shift = false): (event: KeyPress) => boolean {
  return (event) => withModifier(event) && event.shiftKey === shift && keys.includes(event.key);
}

export { isTextField };

/** A command's tooltip: its name, and its key in brackets when it has one ("Undo (Ctrl+Z)"). */
export function commandTooltip(label: string, shortcut: string | undefined): string {
  return shortcut ? `${label} (${shortcut})` : label;
}

// Every key press a registry checks for two commands claiming the same key.
const PROBE_KEYS: readonly string[] = [
  ...'abcdefghijklmnopqrstuvwxyz0123456789',
  ...'ABCDEFGHIJKLMNOPQRSTUVWXYZ',
  ..."+-=[];',./\\`",
  ...['Delete', 'Backspace', 'Escape', 'Enter', 'Tab', ' ', 'Insert', 'Home', 'End', 'PageUp', 'PageDown'],
  ...['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', '?'],
  ...Array.from({ length: 12 }, (_, i) => `F${i + 1}`),
];

function probePresses(): KeyPress[] {
  const out: KeyPress[] = [];
  for (const key of PROBE_KEYS) {
    for (let mods = 0; mods < 16; mods++) {
      out.push({
        key,
        ctrlKey: (mods & 1) !== 0,
        metaKey: (mods & 2) !== 0,
        shiftKey: (mods & 4) !== 0,
        altKey: (mods & 8) !== 0,
        preventDefault: () => undefined,
      });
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
  private probes: KeyPress[] | null = null;

  constructor(commands: readonly EditorCommand[] = []) {
    for (const command of commands) this.register(command);
  }

  /** Adds a command; an id already registered, or a key another command already answers, is an error. */
  register(command: EditorCommand): void {
    if (this.byId.has(command.id)) throw new Error(`command "${command.id}" is registered twice`);
    if (command.keyTest) {
      this.probes ??= probePresses();
      for (const press of this.probes) {
        if (!command.keyTest(press)) continue;
        for (const other of this.byId.values()) {
          if (other.keyTest?.(press)) {
            throw new Error(`commands "${other.id}" and "${command.id}" both claim the key ${describePress(press)}`);
          }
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

  /** Runs the command when it is enabled; returns what it returned, or false when it did not run. */
  run(id: string, ctx: CommandContext): unknown {
    if (!this.isEnabled(id, ctx)) return false;
    return this.get(id).perform(ctx);
  }

  /** The command a key press starts, if any. */
  forKey(event: KeyPress): EditorCommand | undefined {
    for (const command of this.byId.values()) if (command.keyTest?.(event)) return command;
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

  /** The key a command answers, as menus and tooltips show it ("Ctrl+Z"); empty when it has none. */
  shortcutOf(id: string): string {
    return this.byId.get(id)?.shortcut ?? '';
  }
}

const saveKeys = ['s', 'S'];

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
      ...(key ? { keyTest: key.test, shortcut: key.shown } : {}),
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
      shortcut: 'Ctrl+S',
      inTextFields: true,
      keyTest: modifierKey(saveKeys),
      perform: ({ store }) => void store.saveDocument(),
    },
    {
      id: 'saveAs',
      label: 'saveAs',
      shortcut: 'Ctrl+Shift+S',
      inTextFields: true,
      keyTest: modifierKey(saveKeys, true),
      perform: ({ store }) => void store.saveDocumentAs(),
    },
    { id: 'open', label: 'open', perform: ({ store }) => void store.openDocument() },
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
      shortcut: 'Ctrl+N',
      inTextFields: true,
      keyTest: modifierKey(['n', 'N']),
      perform: ({ store }) => void store.newDocument(),
    },
    {
      // In a text field Ctrl+Z undoes the typing: the field's own.
      id: 'undo',
      label: 'undo',
      shortcut: 'Ctrl+Z',
      keyTest: modifierKey(['z', 'Z']),
      enabled: ({ store }) => store.getSnapshot().canUndo,
      perform: ({ store }) => announced(store, store.undo(), 'announceUndone'),
    },
    {
      id: 'redo',
      label: 'redo',
      shortcut: 'Ctrl+Shift+Z',
      keyTest: (event) => modifierKey(['z', 'Z'], true)(event) || modifierKey(['y', 'Y'])(event),
      enabled: ({ store }) => store.getSnapshot().canRedo,
      perform: ({ store }) => announced(store, store.redo(), 'announceRedone'),
    },
    {
      id: 'copy',
      label: 'copy',
      shortcut: 'Ctrl+C',
      // The key copies text as well, as it always has.
      keepsDefault: true,
      keyTest: modifierKey(['c']),
      enabled: ({ store }) => store.canCopy(),
      perform: ({ store }) => store.copySelection(),
    },
    {
      // A picture of the selection, or of the whole chart, for documents, chats and slides.
      id: 'copyImage',
      label: 'copyImage',
      shortcut: 'Ctrl+Shift+C',
      keyTest: modifierKey(['c', 'C'], true),
      perform: ({ services }) => void services.copyImage?.(),
    },
    {
      id: 'paste',
      label: 'paste',
      shortcut: 'Ctrl+V',
      keyTest: modifierKey(['v']),
      enabled: ({ store }) => store.canPaste(),
      // At the menu's point; by key at the pointer over the canvas, otherwise in the middle of the view.
      perform: ({ store, at }) => store.pasteClipboard(at ?? store.pointer ?? store.viewCentre()),
    },
    {
      id: 'cut',
      label: 'cut',
      shortcut: 'Ctrl+X',
      keyTest: modifierKey(['x']),
      enabled: ({ store }) => store.canCopy(),
      perform: ({ store }) => store.cutSelection(),
    },
    {
      id: 'duplicate',
      label: 'duplicate',
      shortcut: 'Ctrl+D',
      keyTest: modifierKey(['d']),
      enabled: ({ store }) => store.canCopy(),
      perform: ({ store }) => store.duplicateSelection(),
    },
    {
      // The Delete key itself is the canvas's; the menu runs the same removal.
      id: 'delete',
      label: 'delete',
      shortcut: 'Delete',
      enabled: ({ store }) => store.canDelete(),
      perform: ({ store }) => store.deleteSelection(),
    },
    {
      id: 'selectAll',
      label: 'selectAll',
      shortcut: 'Ctrl+A',
      keyTest: modifierKey(['a']),
      perform: ({ store }) => store.selectAll(),
    },
    {
      id: 'fitView',
      label: 'fitView',
      enabled: ({ store }) => store.viewHandle() !== null,
      perform: ({ store }) => void store.viewHandle()?.fitView({ padding: 0.1 }),
    },
    ...creationCommands(),
    { id: 'layout', label: 'layout', perform: ({ services }) => void services.layout() },
    { id: 'exportSvg', label: 'exportSvg', perform: ({ services }) => void services.exportSvg() },
    { id: 'exportPng', label: 'exportPng', perform: ({ services }) => void services.exportPng() },
    { id: 'exportMermaid', label: 'exportMermaid', perform: ({ store }) => void exportMermaidFile(store) },
    { id: 'copyMermaid', label: 'copyMermaid', perform: ({ store }) => void copyMermaidText(store) },
    { id: 'about', label: 'aboutUs', perform: ({ services }) => void services.about() },
    {
      id: 'find',
      label: 'find',
      shortcut: 'Ctrl+F',
      keyTest: modifierKey(['f', 'F']),
      perform: ({ services }) => (services.find ? void services.find() : false),
    },
    {
      id: 'print',
      label: 'print',
      shortcut: 'Ctrl+P',
      keyTest: modifierKey(['p', 'P']),
      perform: ({ services }) => (services.print ? void services.print() : false),
    },
    ...keyboardCommands(),
  ];
}

export function createEditorCommands(): CommandRegistry {
  return new CommandRegistry(editorCommands());
}
