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

export async function openFileDialog(): Promise<string | null> {
  return pathOrNull(await invoke('open_file_dialog', {}));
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

export async function saveTextFile(path: string, content: string): Promise<void> {
  await invoke('save_text_file', { path, content });
}

export async function openUrl(url: string): Promise<void> {
  await invoke('open_url', { url });
}

/** The commands the document lifecycle uses, as one object (tests pass fakes of this shape). */
export const documentHost = {
  saveFileDialog,
  openFileDialog,
  saveFlowchart,
  loadFlowchart,
};

export function setWindowTitle(text: string): void {
  window.plotmarchHost?.setTitle(text);
}
