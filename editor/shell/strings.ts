// The interface texts of both languages, looked up by key in the current language.
import {
  describeProblem,
  MAX_CONNECTIONS_BETWEEN_TWO_NODES,
  MAX_LABEL_LENGTH,
  type DocumentProblem,
} from '../model/documentText';
import type { Language } from '../model/records';
import { VIEW_STRINGS, type ViewTextKey } from './viewStrings';
import { CREATED_KINDS, SHAPE_CHOICES, type KindTexts } from '../kinds';

const en = {
  background: 'Background',
  pattern: 'Pattern',
  dots: 'Dots',
  lines: 'Lines',
  cross: 'Cross',
  none: 'None',
  gap: 'Gap',
  size: 'Size',
  nodeHandleStyle: 'Node Handle Style',
  solidBlack: 'Solid Black',
  hollowBlack: 'Hollow Black',
  lightGray: 'Light Gray',
  language: 'Language',
  nodeProperties: 'Node Properties',
  edgeProperties: 'Edge Properties',
  label: 'Label',
  shape: 'Shape',
  shapes: 'Shapes',
  borderStyle: 'Border Style',
  solid: 'Solid',
  dashed: 'Dashed',
  color: 'Color',
  type: 'Type',
  arrow: 'Arrow',
  line: 'Line',
  dotted: 'Dotted',
  animated: 'Animated',
  save: 'Save',
  open: 'Open',
  layout: 'Layout',
  saveSuccess: 'Saved',
  saveFail: 'Save failed',
  autosaveFail: 'Autosave failed',
  edgeDefault: 'Default',
  edgeSmoothStep: 'Smooth Step',
  edgeStep: 'Step',
  edgeStraight: 'Straight',
  markerNone: 'None',
  markerOpenArrow: 'Open Arrow (Association)',
  markerFilledArrow: 'Filled Arrow (Navigable)',
  markerHollowTriangle: 'Hollow Triangle (Generalization)',
  markerHollowDiamond: 'Hollow Diamond (Aggregation)',
  markerFilledDiamond: 'Filled Diamond (Composition)',
  markerHollowDiamondArrow: 'Hollow Diamond + Arrow',
  markerFilledDiamondArrow: 'Filled Diamond + Arrow',
  exportWatermark: 'Export Watermark',
  aboutUs: 'About Us',
  layoutFail: 'Layout failed',
  pngScale: 'PNG Scale',
  transparentBackground: 'Transparent Background',
};

type TableKey = keyof typeof en;

const zh: Record<TableKey, string> = {
  background: '背景',
  pattern: '图案',
  dots: '点阵',
  lines: '线条',
  cross: '十字',
  none: '无',
  gap: '间距',
  size: '大小',
  nodeHandleStyle: '节点连接点样式',
  solidBlack: '黑色实心',
  hollowBlack: '黑色空心',
  lightGray: '浅白灰',
  language: '语言',
  nodeProperties: '节点属性',
  edgeProperties: '连线属性',
  label: '标签',
  shape: '形状',
  shapes: '形状',
  borderStyle: '边框样式',
  solid: '实线',
  dashed: '虚线',
  color: '颜色',
  type: '类型',
  arrow: '箭头',
  line: '线条',
  dotted: '点线',
  animated: '动画',
  save: '保存',
  open: '打开',
  layout: '布局',
  saveSuccess: '保存成功',
  saveFail: '保存失败',
  autosaveFail: '自动保存失败',
  edgeDefault: '默认',
  edgeSmoothStep: '平滑阶梯',
  edgeStep: '阶梯',
  edgeStraight: '直线',
  markerNone: '无',
  markerOpenArrow: '开放箭头 (关联)',
  markerFilledArrow: '实心箭头 (可导航)',
  markerHollowTriangle: '空心三角 (泛化)',
  markerHollowDiamond: '空心菱形 (聚合)',
  markerFilledDiamond: '实心菱形 (组合)',
  markerHollowDiamondArrow: '空心菱形 + 箭头',
  markerFilledDiamondArrow: '实心菱形 + 箭头',
  exportWatermark: '导出水印',
  aboutUs: '关于我们',
  layoutFail: '自动布局失败',
  pngScale: 'PNG 缩放',
  transparentBackground: '透明背景',
};

// The names of the editor's commands as menus show them, beyond the texts above.
const enCommands = {
  saveAs: 'Save As…',
  exportSvg: 'SVG',
  exportPng: 'PNG',
  exportMermaid: 'Export Mermaid',
  copyMermaid: 'Copy as Mermaid',
  cut: 'Cut',
  copy: 'Copy',
  paste: 'Paste',
  duplicate: 'Duplicate',
  delete: 'Delete',
  selectAll: 'Select All',
  fitView: 'Fit View',
  newDocument: 'New',
  undo: 'Undo',
  redo: 'Redo',
  copyImage: 'Copy as Image',
  reload: 'Reload',
  editLabel: 'Edit Label',
  growStep: 'Add Step in That Direction',
  growDecision: 'Add Decision in That Direction',
  selectNearest: 'Select Nearest Node in That Direction',
  connectSelected: 'Connect Selected Nodes',
  showShortcuts: 'Keyboard Shortcuts',
  walkItems: 'Next node or connection (Shift: previous)',
  toggleSelected: 'Add the focused item to the selection, or take it out',
};

export type CommandTextKey = keyof typeof enCommands;

// Texts for keyboard users and assistive technologies: the shortcut sheet, names, announcements.
const enAccess = {
  shortcutsTitle: 'Keyboard shortcuts',
  shortcutCommand: 'Command',
  shortcutKey: 'Key',
  close: 'Close',
  canvasRegion: 'Flowchart canvas',
  toolbarRegion: 'Toolbar',
  announceAdded: 'Added',
  announceConnected: 'Connected',
  announceDeleted: 'Deleted',
  announceMoved: 'Moved',
  announceUndone: 'Undone',
  announceRedone: 'Redone',
  announceSelected: 'Selected',
  keyMoveNodes: 'Move selected nodes (Shift: four grid steps)',
  keySelectFocused: 'Select the focused node or connection',
  keyLineBreak: 'Line break in a label being edited',
  keyDeselect: 'Close the label editor without change, or deselect',
};

export type AccessTextKey = keyof typeof enAccess;

const zhAccess: Record<AccessTextKey, string> = {
  shortcutsTitle: '键盘快捷键',
  shortcutCommand: '命令',
  shortcutKey: '按键',
  close: '关闭',
  canvasRegion: '流程图画布',
  toolbarRegion: '工具栏',
  announceAdded: '已添加',
  announceConnected: '已连接',
  announceDeleted: '已删除',
  announceMoved: '已移动',
  announceUndone: '已撤销',
  announceRedone: '已重做',
  announceSelected: '已选择',
  keyMoveNodes: '移动所选节点（Shift：四个网格步长）',
  keySelectFocused: '选择获得焦点的节点或连线',
  keyLineBreak: '编辑标签时换行',
  keyDeselect: '放弃标签编辑，或取消选择',
};

export const ACCESS_STRINGS: Readonly<Record<Language, Readonly<Record<AccessTextKey, string>>>> = Object.freeze({
  en: enAccess,
  zh: zhAccess,
});

const zhCommands: Record<CommandTextKey, string> = {
  saveAs: '另存为…',
  exportSvg: 'SVG',
  exportPng: 'PNG',
  exportMermaid: '导出 Mermaid',
  copyMermaid: '复制为 Mermaid',
  cut: '剪切',
  copy: '复制',
  paste: '粘贴',
  duplicate: '创建副本',
  delete: '删除',
  selectAll: '全选',
  fitView: '适应视图',
  newDocument: '新建',
  undo: '撤销',
  redo: '重做',
  copyImage: '复制为图片',
  reload: '重新载入',
  editLabel: '编辑标签',
  growStep: '向该方向添加步骤',
  growDecision: '向该方向添加判断',
  selectNearest: '选择该方向最近的节点',
  connectSelected: '连接所选节点',
  showShortcuts: '键盘快捷键',
  walkItems: '下一个节点或连线（Shift：上一个）',
  toggleSelected: '将获得焦点的项加入选择或移出选择',
};

/** The texts the node kinds bring (`kind.NAME`, `kind.NAME.here`, `kind.shape.SHAPE`), in both languages. */
export type KindTextKey = `kind.${string}`;

const KIND_TEXTS: ReadonlyMap<string, KindTexts> = new Map([
  ...CREATED_KINDS.flatMap(({ creation }): [string, KindTexts][] => [
    [`kind.${creation.name}`, creation.caption],
    [`kind.${creation.name}.here`, creation.here],
  ]),
  ...SHAPE_CHOICES.map((choice): [string, KindTexts] => [`kind.shape.${choice.shape}`, choice.caption]),
]);

/** Every text key; a key outside this type fails the type check instead of showing an empty label. */
export type UiKey = TableKey | CommandTextKey | ViewTextKey | AccessTextKey | KindTextKey;

export const UI_STRINGS: Readonly<Record<Language, Readonly<Record<TableKey, string>>>> = Object.freeze({ en, zh });

export const COMMAND_STRINGS: Readonly<Record<Language, Readonly<Record<CommandTextKey, string>>>> = Object.freeze({
  en: enCommands,
  zh: zhCommands,
});

/** A stored language other than `en` or `zh` reads as `en`. */
export function languageOf(value: unknown): Language {
  return value === 'zh' ? 'zh' : 'en';
}

/** The text for `key` in `language`; a key the table does not hold gives an empty text. */
export function uiText(language: Language | string, key: UiKey | string): string {
  const lang = languageOf(language);
  for (const table of [UI_STRINGS[lang], COMMAND_STRINGS[lang], VIEW_STRINGS[lang], ACCESS_STRINGS[lang]] as Readonly<
    Record<string, string>
  >[]) {
    if (Object.prototype.hasOwnProperty.call(table, key)) return table[key];
  }
  return KIND_TEXTS.get(key)?.[lang] ?? '';
}

// Open failures are not in the table above: their wording is ours, in both languages.
const OPEN_FAIL: Record<Language, string> = { en: 'Failed to open the file', zh: '打开文件失败' };

const PROBLEM_ZH: { [K in DocumentProblem['kind']]: (p: Extract<DocumentProblem, { kind: K }>) => string } = {
  notJson: () => '文件不是有效的 JSON',
  topNull: () => '文档内容为 null',
  tooDeep: () => '文档嵌套层级过深',
  numberRange: () => '文档中有超出范围的数字',
  notDocument: () => '文件中没有文档（含节点和连线列表的对象）',
  noLists: () => '文档中既没有节点列表也没有连线列表',
  listNotArray: (p) => (p.list === 'nodes' ? '节点列表不是列表' : '连线列表不是列表'),
  nodeNotRecord: (p) => `第 ${p.index} 个节点不是对象`,
  nodeNoId: (p) => `第 ${p.index} 个节点没有文本 id`,
  nodeNoPosition: (p) => `第 ${p.index} 个节点没有含数字 x、y 的位置`,
  nodeDuplicateId: (p) => `第 ${p.index} 个节点的 id "${p.id}" 重复`,
  edgeNotRecord: (p) => `第 ${p.index} 条连线不是对象`,
  edgeNoId: (p) => `第 ${p.index} 条连线没有文本 id`,
  edgeDuplicateId: (p) => `第 ${p.index} 条连线的 id "${p.id}" 重复`,
  edgeNoEnd: (p) => `第 ${p.index} 条连线没有文本${p.end === 'source' ? '起点' : '终点'}`,
  edgeUnknownNode: (p) => `第 ${p.index} 条连线的${p.end === 'source' ? '起点' : '终点'} "${p.id}" 不是任何节点`,
  labelTooLong: (p) =>
    `第 ${p.index} ${p.list === 'nodes' ? '个节点' : '条连线'}的标签超过 ${MAX_LABEL_LENGTH.toLocaleString('en')} 个字符`,
  tooManyBetween: (p) => `"${p.source}" 与 "${p.target}" 之间的连线超过 ${MAX_CONNECTIONS_BETWEEN_TWO_NODES} 条`,
};

function problemZh(p: DocumentProblem): string {
  return (PROBLEM_ZH[p.kind] as (p: DocumentProblem) => string)(p);
}

/** The alert after a failed Open: its first line, then the document's first problem when there is one. */
export function openFailText(language: Language | string, problem: DocumentProblem | null): string {
  const lang = languageOf(language);
  if (!problem) return OPEN_FAIL[lang];
  return `${OPEN_FAIL[lang]}\n${lang === 'zh' ? problemZh(problem) : describeProblem(problem)}`;
}

// Texts of the history and of the unsaved-work questions; they are not in the table above.
const HISTORY_TEXTS = {
  en: {
    save: 'Save',
    dontSave: "Don't Save",
    cancel: 'Cancel',
    restore: 'Restore',
    discard: 'Discard',
    crashed: 'The editor stopped unexpectedly and was restarted.',
  },
  zh: {
    save: '保存',
    dontSave: '不保存',
    cancel: '取消',
    restore: '恢复',
    discard: '丢弃',
    crashed: '编辑器意外停止，已重新启动。',
  },
} as const;

export type HistoryTextKey = keyof (typeof HISTORY_TEXTS)['en'];

export function historyText(language: Language | string, key: HistoryTextKey): string {
  return HISTORY_TEXTS[languageOf(language)][key];
}

/** What the unsaved edits are asked about before: closing the window, or replacing the document. */
export type SaveQuestionReason = 'close' | 'replace';

/** "Save changes to “NAME” before …?" */
export function saveQuestionText(language: Language | string, name: string, reason: SaveQuestionReason): string {
  if (languageOf(language) === 'zh') {
    return reason === 'close' ? `关闭前是否保存对“${name}”的更改？` : `打开其他文档前是否保存对“${name}”的更改？`;
  }
  return reason === 'close'
    ? `Save changes to “${name}” before closing?`
    : `Save changes to “${name}” before opening another document?`;
}

/**
 * "Restore the unsaved changes to “NAME” from HH:MM?"; `when` is HH:MM today, or the date and time of an
 * older copy. `name` null is an untitled document.
 */
export function restoreQuestionText(language: Language | string, name: string | null, when: string): string {
  if (languageOf(language) === 'zh') return `是否恢复“${name ?? '未命名'}”在 ${when} 的未保存更改？`;
  return `Restore the unsaved changes to “${name ?? 'untitled'}” from ${when}?`;
}

// Texts about the file on disk and the protection of unsaved work.
const enDisk = {
  changedMessage: (name: string) => `“${name}” was changed by another program.`,
  changedDetail: 'Saving now would replace those changes.',
  overwrite: 'Overwrite',
  saveAs: 'Save As…',
  cancel: 'Cancel',
  notAutosaved: (name: string) => `“${name}” changed on disk — not saved automatically`,
  reloaded: (name: string) => `Reloaded “${name}” — changed on disk`,
  autosaved: (time: string) => `Saved automatically at ${time}`,
  savedAgain: (name: string, time: string) => `Saved ${name} (${time}) — it had been deleted, so it was written again`,
  reloadMessage: (name: string) => `Discard your edits and reload “${name}” from disk?`,
  reloadDetail: 'The version on disk was changed by another program.',
  reload: 'Reload',
  notProtected: (reason: string) => `Unsaved changes are not protected: ${reason}`,
  setAside: (paths: string) => `A recovery copy too large to open was set aside: ${paths}`,
};

export type DiskTexts = typeof enDisk;

const DISK_TEXTS: Readonly<Record<Language, DiskTexts>> = {
  en: enDisk,
  zh: {
    changedMessage: (name: string) => `“${name}”已被其他程序更改。`,
    changedDetail: '现在保存将覆盖这些更改。',
    overwrite: '覆盖',
    saveAs: '另存为…',
    cancel: '取消',
    notAutosaved: (name: string) => `“${name}”已在磁盘上更改 — 未自动保存`,
    reloaded: (name: string) => `已重新载入“${name}” — 磁盘上的文件已更改`,
    autosaved: (time: string) => `已于 ${time} 自动保存`,
    savedAgain: (name: string, time: string) => `已保存 ${name} (${time}) — 文件曾被删除，已重新写入`,
    reloadMessage: (name: string) => `放弃编辑并从磁盘重新载入“${name}”？`,
    reloadDetail: '磁盘上的版本已被其他程序更改。',
    reload: '重新载入',
    notProtected: (reason: string) => `未保存的更改未受保护：${reason}`,
    setAside: (paths: string) => `一份过大无法打开的恢复副本已被移到一旁：${paths}`,
  },
};

export function diskTexts(language: Language | string): DiskTexts {
  return DISK_TEXTS[languageOf(language)];
}

/** A scale as the status shows it: "0.4×", "3×". */
export function scaleText(scale: number): string {
  return `${Number(scale.toFixed(2))}×`;
}

/** The status once a picture is on the clipboard. */
export function imageCopiedText(language: Language | string): string {
  return languageOf(language) === 'zh' ? '已复制为图片' : 'Copied as image';
}

/** The status after a PNG was drawn at less than the scale asked for. */
export function scaledExportText(language: Language | string, used: number, wanted: number): string {
  return languageOf(language) === 'zh'
    ? `已按 ${scaleText(used)} 导出——图表太大，无法按 ${scaleText(wanted)} 导出`
    : `Exported at ${scaleText(used)} — the chart is too large for ${scaleText(wanted)}`;
}
