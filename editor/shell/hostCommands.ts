// One typed wrapper per host command. Errors are the host's texts and are passed on unchanged.
import { CHANGED_ON_DISK, DELETED_ON_DISK, type Fingerprint } from '../model/lifecycle';

export { CHANGED_ON_DISK, DELETED_ON_DISK, sameFingerprint, type Fingerprint } from '../model/lifecycle';

function bridge(): PlotmarchHostBridge {
  const host = window.plotmarchHost;
  if (!host) throw new Error('The host bridge is not available');
  return host;
}

async function invoke(name: string, args: Record<string, unknown>): Promise<unknown> {
  return bridge().invoke(name, args);
}

/** A path answer: a string, or null when the user cancelled. */
function pathOrNull(answer: unknown): string | null {
  return typeof answer === 'string' ? answer : null;
}

/** A document file as read: its text, and its fingerprint when the host gives one. */
export interface LoadedFile {
  data: string;
  fingerprint: Fingerprint | null;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function isChangedOnDisk(error: unknown): boolean {
  return errorText(error) === CHANGED_ON_DISK;
}

export function isDeletedOnDisk(error: unknown): boolean {
  return errorText(error) === DELETED_ON_DISK;
}

/** The fingerprint in a host answer, or null when it holds none of the agreed shape. */
export function fingerprintOf(value: unknown): Fingerprint | null {
  if (typeof value !== 'object' || value === null) return null;
  const v = value as Record<string, unknown>;
  if (typeof v.size !== 'number' || !['mtimeNs', 'device', 'inode', 'hash'].every((k) => typeof v[k] === 'string')) {
    return null;
  }
  return {
    size: v.size,
    mtimeNs: v.mtimeNs as string,
    device: v.device as string,
    inode: v.inode as string,
    hash: v.hash as string,
  };
}

/** A load answer: today's `{data, fingerprint}`, or the plain text an older host answers. */
export function loadedFileOf(answer: unknown): LoadedFile {
  if (typeof answer === 'string') return { data: answer, fingerprint: null };
  if (typeof answer === 'object' && answer !== null && typeof (answer as { data?: unknown }).data === 'string') {
    const a = answer as { data: string; fingerprint?: unknown };
    return { data: a.data, fingerprint: fingerprintOf(a.fingerprint) };
  }
  throw new Error('The host answered load_flowchart without text');
}

/**
 * Writes the document; with `expected`, only over the file that fingerprint describes (the host refuses
 * with CHANGED_ON_DISK or DELETED_ON_DISK otherwise). Answers the written file's fingerprint.
 */
export async function saveFlowchart(
  path: string,
  data: string,
  expected?: Fingerprint | null,
): Promise<Fingerprint | null> {
  const answer = await invoke('save_flowchart', expected ? { path, data, expected } : { path, data });
  return typeof answer === 'object' && answer !== null
    ? fingerprintOf((answer as { fingerprint?: unknown }).fingerprint)
    : null;
}

export async function loadFlowchart(path: string): Promise<LoadedFile> {
  return loadedFileOf(await invoke('load_flowchart', { path }));
}

/** What is at `path` now: its fingerprint, or null when nothing is there. */
export async function fileFingerprint(path: string): Promise<Fingerprint | null> {
  return fingerprintOf(await invoke('file_fingerprint', { path }));
}

export async function saveFileDialog(defaultName: string): Promise<string | null> {
  return pathOrNull(await invoke('save_file_dialog', { defaultName }));
}

export interface FileFilterSpec {
  name: string;
  /** Without the dot. */
  extensions: string[];
}

/** What Open offers: our documents first (chosen when the dialog opens), then the formats it imports. */
export const OPEN_FILTERS: readonly FileFilterSpec[] = [
  { name: 'Plotmarch (*.pmarch)', extensions: ['pmarch'] },
  { name: 'Mermaid (*.mmd, *.mermaid)', extensions: ['mmd', 'mermaid'] },
];

export async function openFileDialog(filters: readonly FileFilterSpec[] = OPEN_FILTERS): Promise<string | null> {
  return pathOrNull(await invoke('open_file_dialog', { filters }));
}

export async function saveImageDialog(
  defaultName: string,
  filterName: string,
  extensions: string[],
): Promise<string | null> {
  return pathOrNull(await invoke('save_image_dialog', { defaultName, filterName, extensions }));
}

export async function saveBinaryFile(path: string, base64Data: string): Promise<void> {
  await invoke('save_binary_file', { path, base64Data });
}

/** Puts a picture on the system clipboard as PNG (Base64) and SVG; answers once the clipboard holds it. */
export async function copyImage(png: string, svg: string): Promise<void> {
  await invoke('copy_image', { png, svg });
}

export async function saveTextFile(path: string, content: string): Promise<void> {
  await invoke('save_text_file', { path, content });
}

/** The system print dialog for the page; whether the user printed. */
export async function printPage(): Promise<boolean> {
  return (await invoke('print_page', {})) === true;
}

export async function openUrl(url: string): Promise<void> {
  await invoke('open_url', { url });
}

/** Brings forward another window that has the file open; false when none has (or the host cannot tell). */
export async function presentOpenDocument(path: string): Promise<boolean> {
  try {
    return (await invoke('present_open_document', { path })) === true;
  } catch (error) {
    if (isMissingCommand(error)) return false;
    throw error;
  }
}

/** The commands the document lifecycle uses, as one object (tests pass fakes of this shape). */
export const documentHost = {
  saveFileDialog,
  openFileDialog: () => openFileDialog(),
  saveFlowchart,
  loadFlowchart,
  fileFingerprint,
  presentOpenDocument,
};

export function setWindowTitle(text: string): void {
  window.plotmarchHost?.setTitle(text);
}

// --- unsaved work: questions, closing, the recovery copy, how the window was started ---------------

/** A recovery copy the host kept: the document text, its path, and when it was written (ms since epoch). */
export interface RecoveryCopy {
  data: string;
  path: string | null;
  time: number;
  /** The file at `path` as the document last read or wrote it, when known. */
  fingerprint?: Fingerprint | null;
  /** Copies too large to offer that the host set aside (renamed) while looking. */
  setAside?: string[];
}

export interface StartupState {
  /** The file this window was opened for, given once. */
  file: string | null;
  /** This page load is the host's reload after the web process died. */
  crashed: boolean;
}

/** The host commands that keep unsaved work; tests pass fakes of this shape. */
export interface SessionHost {
  /** The index of the chosen button, or null when the box was closed without a choice. */
  questionDialog(message: string, detail: string, buttons: string[]): Promise<number | null>;
  closeWindow(): Promise<void>;
  writeRecovery(data: string, path: string | null, fingerprint?: Fingerprint | null): Promise<void>;
  discardRecovery(): Promise<void>;
  takeRecovery(): Promise<RecoveryCopy | null>;
  startupState(): Promise<StartupState>;
}

/** A host older than these commands (or a scripted one) answers that it does not know them. */
export function isMissingCommand(error: unknown): boolean {
  return /^Command .* not found/i.test(String(error instanceof Error ? error.message : error));
}

export async function questionDialog(message: string, detail: string, buttons: string[]): Promise<number | null> {
  const answer = await invoke('question_dialog', { message, detail, buttons });
  return typeof answer === 'number' && Number.isInteger(answer) && answer >= 0 && answer < buttons.length
    ? answer
    : null;
}

export async function closeWindow(): Promise<void> {
  await invoke('close_window', {});
}

export async function writeRecovery(
  data: string,
  path: string | null,
  fingerprint?: Fingerprint | null,
): Promise<void> {
  await invoke('write_recovery', fingerprint ? { data, path, fingerprint } : { data, path });
}

export async function discardRecovery(): Promise<void> {
  await invoke('discard_recovery', {});
}

/** The host's copy when it answers with one of the agreed shape; anything else is no copy. */
export function recoveryCopyOf(answer: unknown): RecoveryCopy | null {
  if (typeof answer !== 'object' || answer === null) return null;
  const a = answer as Record<string, unknown>;
  if (typeof a.data !== 'string' || typeof a.time !== 'number' || !Number.isFinite(a.time)) return null;
  if (a.path !== null && a.path !== undefined && typeof a.path !== 'string') return null;
  const copy: RecoveryCopy = { data: a.data, path: typeof a.path === 'string' ? a.path : null, time: a.time };
  const fingerprint = fingerprintOf(a.fingerprint);
  if (fingerprint) copy.fingerprint = fingerprint;
  return copy;
}

/** The names of copies the host set aside in an answer of `take_recovery`. */
function setAsideOf(answer: unknown): string[] {
  const list = typeof answer === 'object' && answer !== null ? (answer as { setAside?: unknown }).setAside : undefined;
  return Array.isArray(list) ? list.filter((p): p is string => typeof p === 'string') : [];
}

/** The copy to offer, if any, with the copies set aside; an answer with only the latter is a copy of none. */
export async function takeRecovery(): Promise<RecoveryCopy | null> {
  const answer = await invoke('take_recovery', {});
  const copy = recoveryCopyOf(answer);
  const setAside = setAsideOf(answer);
  if (setAside.length === 0) return copy;
  return { ...(copy ?? { data: '', path: null, time: Number.NaN }), setAside };
}

export async function startupState(): Promise<StartupState> {
  const answer = await invoke('startup_state', {});
  const a = typeof answer === 'object' && answer !== null ? (answer as Record<string, unknown>) : {};
  return { file: typeof a.file === 'string' && a.file !== '' ? a.file : null, crashed: a.crashed === true };
}

export const sessionHost: SessionHost = {
  questionDialog,
  closeWindow,
  writeRecovery,
  discardRecovery,
  takeRecovery,
  startupState,
};
