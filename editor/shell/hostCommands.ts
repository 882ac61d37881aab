// One typed wrapper per host command. Errors are the host's texts and are passed on unchanged.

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

export async function saveFlowchart(path: string, data: string): Promise<void> {
  await invoke('save_flowchart', { path, data });
}

export async function loadFlowchart(path: string): Promise<string> {
  const text = await invoke('load_flowchart', { path });
  if (typeof text !== 'string') throw new Error('The host answered load_flowchart without text');
  return text;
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

/** The commands the document lifecycle uses, as one object (tests pass fakes of this shape). */
export const documentHost = {
  saveFileDialog,
  openFileDialog: () => openFileDialog(),
  saveFlowchart,
  loadFlowchart,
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
  writeRecovery(data: string, path: string | null): Promise<void>;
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

export async function writeRecovery(data: string, path: string | null): Promise<void> {
  await invoke('write_recovery', { data, path });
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
  return { data: a.data, path: typeof a.path === 'string' ? a.path : null, time: a.time };
}

export async function takeRecovery(): Promise<RecoveryCopy | null> {
  return recoveryCopyOf(await invoke('take_recovery', {}));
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
