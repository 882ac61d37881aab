// Mermaid text in and out of the editor: Open of a .mmd file, paste of flowchart text, Export Mermaid and
// Copy as Mermaid. The reading and writing are the interchange module's; this wires them to the state.
import { isTextField } from '../drawing/textField';
import { looksLikeMermaid, readMermaid, writeMermaid, type ImportReport } from '../interchange/mermaid';
import { selectedOrAll } from '../interchange/merge';
import type { EdgeList, FlowEdge, FlowNode, Language } from '../model/records';
import { fileStamp } from '../model/timeStamps';
import { saveImageDialog, saveTextFile } from './hostCommands';
import type { EditorStore } from './store';
import { languageOf } from './strings';

/** Lays out nodes that are not in the document yet. */
export type Arrange = (nodes: readonly FlowNode[], edges: EdgeList) => Promise<FlowNode[]>;

export const MERMAID_FILTER = { filterName: 'Mermaid', extensions: ['mmd', 'mermaid'] };

export function isMermaidPath(path: string): boolean {
  return /\.(?:mmd|mermaid)$/i.test(path);
}

/** One below the other, for when the layout engine cannot place them. */
function column(nodes: readonly FlowNode[]): FlowNode[] {
  return nodes.map((n, i) => ({ ...n, position: { x: 0, y: i * 100 } }));
}

/**
 * Reads the text and places what has no place from our own comment block. Throws `MermaidSyntaxError`
 * (line, column) on text it cannot read.
 */
export async function importMermaid(
  text: string,
  arrange: Arrange | null,
): Promise<{ nodes: FlowNode[]; edges: FlowEdge[]; report: ImportReport }> {
  const read = readMermaid(text);
  let nodes = read.nodes;
  if (!read.positioned && nodes.length > 0) {
    try {
      nodes = arrange ? await arrange(nodes, read.edges) : column(nodes);
    } catch (error) {
      console.error('Layout of the imported chart failed:', error);
      nodes = column(nodes);
    }
  }
  return { nodes, edges: read.edges, report: read.report };
}

const TEXTS = {
  en: {
    imported: 'Mermaid imported',
    kept: 'kept, not shown',
    approximated: 'approximated',
    copied: 'Copied as Mermaid',
    exported: 'Mermaid exported',
    exportFail: 'Export failed:',
    copyFail: 'Copy failed:',
    pasteFail: 'The pasted Mermaid text cannot be read:',
    empty: 'The pasted Mermaid text has no nodes',
  },
  zh: {
    imported: '已导入 Mermaid',
    kept: '已保留但未显示',
    approximated: '近似显示',
    copied: '已复制为 Mermaid',
    exported: '已导出 Mermaid',
    exportFail: '导出失败：',
    copyFail: '复制失败：',
    pasteFail: '无法读取粘贴的 Mermaid 文本：',
    empty: '粘贴的 Mermaid 文本没有节点',
  },
} as const;

const PART_NAMES: Readonly<Record<string, { en: string; zh: string }>> = {
  subgraph: { en: 'subgraphs', zh: '子图' },
  classDef: { en: 'classDef', zh: 'classDef 类定义' },
  class: { en: 'classes', zh: '类' },
  style: { en: 'styles', zh: '样式' },
  linkStyle: { en: 'link styles', zh: '连线样式' },
  click: { en: 'click actions', zh: '点击动作' },
  accessibility: { en: 'accessibility texts', zh: '无障碍说明' },
  config: { en: 'configuration', zh: '配置' },
  markdown: { en: 'markdown texts', zh: 'Markdown 文本' },
  direction: { en: 'directions', zh: '方向' },
  thick: { en: 'thick links', zh: '粗连线' },
  invisible: { en: 'invisible links', zh: '隐藏连线' },
  both: { en: 'two-way arrows', zh: '双向箭头' },
  'head:o': { en: 'circle ends', zh: '圆形端点' },
  'head:x': { en: 'cross ends', zh: '叉形端点' },
  shape: { en: 'shape', zh: '形状' },
  places: { en: 'saved places (unreadable)', zh: '保存的位置（无法读取）' },
};

function partName(key: string, lang: Language): string {
  const [kind, detail] = key.includes(':') && !key.startsWith('head:') ? key.split(/:(.*)/s) : [key, undefined];
  const name = PART_NAMES[kind!]?.[lang] ?? kind!;
  if (kind === 'direction' && detail) return lang === 'zh' ? `方向 ${detail}` : `direction ${detail}`;
  return detail ? `${name} ${detail}` : name;
}

function listed(counts: Record<string, number>, lang: Language): string {
  return Object.entries(counts)
    .map(([key, n]) => (n > 1 ? `${partName(key, lang)} ×${n}` : partName(key, lang)))
    .join(lang === 'zh' ? '、' : ', ');
}

/** "Mermaid imported" with what was kept but not shown and what was approximated, when anything was. */
export function importReportText(language: Language | string, report: ImportReport): string {
  const lang = languageOf(language);
  const t = TEXTS[lang];
  const parts: string[] = [];
  if (Object.keys(report.kept).length > 0) parts.push(`${t.kept}: ${listed(report.kept, lang)}`);
  if (Object.keys(report.approximated).length > 0)
    parts.push(`${t.approximated}: ${listed(report.approximated, lang)}`);
  if (parts.length === 0) return t.imported;
  return lang === 'zh' ? `${t.imported}。${parts.join('；')}` : `${t.imported}. ${parts.join('; ')}`;
}

/** What the Mermaid commands need from outside the state; tests pass fakes. */
export interface TransferHost {
  saveDialog(defaultName: string, filterName: string, extensions: string[]): Promise<string | null>;
  saveText(path: string, content: string): Promise<void>;
  writeClipboard(text: string): Promise<void>;
  alert(text: string): void;
  now(): Date;
}

/** The clipboard through the page's own API, or the copy command where that API is not offered. */
async function writeClipboard(text: string): Promise<void> {
  if (navigator.clipboard?.writeText) {
    try {
      await navigator.clipboard.writeText(text);
      return;
    } catch {
      // Refused (no user gesture the API accepts): the copy command below still may work.
    }
  }
  let done = false;
  const put = (event: ClipboardEvent) => {
    event.clipboardData?.setData('text/plain', text);
    event.preventDefault();
    done = event.clipboardData !== null;
  };
  document.addEventListener('copy', put, { once: true });
  try {
    document.execCommand('copy');
  } finally {
    document.removeEventListener('copy', put);
  }
  if (!done) throw new Error('the clipboard is not available');
}

export const pageTransferHost: TransferHost = {
  saveDialog: saveImageDialog,
  saveText: saveTextFile,
  writeClipboard,
  alert: (text) => window.alert(text),
  now: () => new Date(),
};

const reason = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** Writes the chart as a .mmd file the user names; a cancelled dialog does nothing. */
export async function exportMermaidFile(store: EditorStore, host: TransferHost = pageTransferHost): Promise<void> {
  const t = TEXTS[languageOf(store.getSnapshot().settings.language)];
  try {
    const { nodes, edges } = store.getSnapshot();
    const text = writeMermaid(nodes, edges);
    const path = await host.saveDialog(
      `plotmarch_${fileStamp(host.now())}.mmd`,
      MERMAID_FILTER.filterName,
      MERMAID_FILTER.extensions,
    );
    if (path === null) return;
    await host.saveText(path, text);
    store.showStatus(t.exported);
  } catch (error) {
    console.error('Export Mermaid failed:', error);
    host.alert(`${t.exportFail} ${reason(error)}`);
  }
}

/** Puts the selected nodes (or the whole chart) on the clipboard as Mermaid text. */
export async function copyMermaidText(store: EditorStore, host: TransferHost = pageTransferHost): Promise<void> {
  const t = TEXTS[languageOf(store.getSnapshot().settings.language)];
  try {
    const { nodes, edges } = store.getSnapshot();
    const chosen = selectedOrAll(nodes, edges);
    await host.writeClipboard(writeMermaid(chosen.nodes, chosen.edges));
    store.showStatus(t.copied);
  } catch (error) {
    console.error('Copy as Mermaid failed:', error);
    host.alert(`${t.copyFail} ${reason(error)}`);
  }
}

/** Adds pasted flowchart text to the chart; text that cannot be read is told and changes nothing. */
export async function pasteMermaidText(
  store: EditorStore,
  text: string,
  arrange: Arrange | null,
  alert: (text: string) => void = pageTransferHost.alert,
): Promise<void> {
  const lang = languageOf(store.getSnapshot().settings.language);
  let imported;
  try {
    imported = await importMermaid(text, arrange);
  } catch (error) {
    alert(`${TEXTS[lang].pasteFail}\n${reason(error)}`);
    return;
  }
  if (imported.nodes.length === 0) {
    store.showStatus(TEXTS[lang].empty);
    return;
  }
  store.pasteImported(imported.nodes, imported.edges, importReportText(lang, imported.report));
}

/**
 * Paste of flowchart text outside text fields adds it to the chart. The engines send a paste event to a
 * page that is not editable only when its `beforepaste` is cancelled.
 */
export function installMermaidPaste(win: Window, store: EditorStore, arrange: Arrange | null): () => void {
  const before = (event: Event) => {
    if (!isTextField(event.target)) event.preventDefault();
  };
  const paste = (event: Event) => {
    if (isTextField(event.target)) return;
    const text = (event as ClipboardEvent).clipboardData?.getData('text/plain') ?? '';
    if (!looksLikeMermaid(text)) return;
    event.preventDefault();
    void pasteMermaidText(store, text, arrange);
  };
  // Ctrl+V outside a field, when the editor's own clipboard is empty, asks the page for a paste: WebKit sends
  // no paste event to a page that is not editable for the key alone.
  const key = (event: KeyboardEvent) => {
    if (event.defaultPrevented || !(event.ctrlKey || event.metaKey) || event.shiftKey || event.altKey) return;
    if (event.key !== 'v' || isTextField(event.target) || store.canPaste()) return;
    // Where the page may not paste (a browser), the key keeps its own default.
    if (win.document.execCommand('paste')) event.preventDefault();
  };
  win.addEventListener('beforepaste', before);
  win.addEventListener('paste', paste);
  win.addEventListener('keydown', key);
  return () => {
    win.removeEventListener('beforepaste', before);
    win.removeEventListener('paste', paste);
    win.removeEventListener('keydown', key);
  };
}
