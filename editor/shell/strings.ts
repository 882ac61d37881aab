// The interface texts of both languages, looked up by key in the current language.
import { describeProblem, type DocumentProblem } from '../model/documentText';
import type { Language } from '../model/records';

const en = {
  background: "Background",
  pattern: "Pattern",
  dots: "Dots",
  lines: "Lines",
  cross: "Cross",
  none: "None",
  gap: "Gap",
  size: "Size",
  nodeHandleStyle: "Node Handle Style",
  solidBlack: "Solid Black",
  hollowBlack: "Hollow Black",
  lightGray: "Light Gray",
  language: "Language",
  nodeProperties: "Node Properties",
  edgeProperties: "Edge Properties",
  label: "Label",
  shape: "Shape",
  rectangle: "Rectangle",
  diamond: "Diamond",
  borderStyle: "Border Style",
  solid: "Solid",
  dashed: "Dashed",
  color: "Color",
  type: "Type",
  arrow: "Arrow",
  line: "Line",
  dotted: "Dotted",
  animated: "Animated",
  save: "Save",
  open: "Open",
  layout: "Layout",
  start: "Start",
  node: "Node",
  end: "End",
  saveSuccess: "Saved",
  saveFail: "Save failed",
  autosaveFail: "Autosave failed",
  edgeDefault: "Default",
  edgeSmoothStep: "Smooth Step",
  edgeStep: "Step",
  edgeStraight: "Straight",
  markerNone: "None",
  markerOpenArrow: "Open Arrow (Association)",
  markerFilledArrow: "Filled Arrow (Navigable)",
  markerHollowTriangle: "Hollow Triangle (Generalization)",
  markerHollowDiamond: "Hollow Diamond (Aggregation)",
  markerFilledDiamond: "Filled Diamond (Composition)",
  markerHollowDiamondArrow: "Hollow Diamond + Arrow",
  markerFilledDiamondArrow: "Filled Diamond + Arrow",
  exportWatermark: "Export Watermark",
  aboutUs: "About Us",
};

export type UiKey = keyof typeof en;

const zh: Record<UiKey, string> = {
  background: "背景",
  pattern: "图案",
  dots: "点阵",
  lines: "线条",
  cross: "十字",
  none: "无",
  gap: "间距",
  size: "大小",
  nodeHandleStyle: "节点连接点样式",
  solidBlack: "黑色实心",
  hollowBlack: "黑色空心",
  lightGray: "浅白灰",
  language: "语言",
  nodeProperties: "节点属性",
  edgeProperties: "连线属性",
  label: "标签",
  shape: "形状",
  rectangle: "矩形",
  diamond: "菱形",
  borderStyle: "边框样式",
  solid: "实线",
  dashed: "虚线",
  color: "颜色",
  type: "类型",
  arrow: "箭头",
  line: "线条",
  dotted: "点线",
  animated: "动画",
  save: "保存",
  open: "打开",
  layout: "布局",
  start: "开始",
  node: "节点",
  end: "结束",
  saveSuccess: "保存成功",
  saveFail: "保存失败",
  autosaveFail: "自动保存失败",
  edgeDefault: "默认",
  edgeSmoothStep: "平滑阶梯",
  edgeStep: "阶梯",
  edgeStraight: "直线",
  markerNone: "无",
  markerOpenArrow: "开放箭头 (关联)",
  markerFilledArrow: "实心箭头 (可导航)",
  markerHollowTriangle: "空心三角 (泛化)",
  markerHollowDiamond: "空心菱形 (聚合)",
  markerFilledDiamond: "实心菱形 (组合)",
  markerHollowDiamondArrow: "空心菱形 + 箭头",
  markerFilledDiamondArrow: "实心菱形 + 箭头",
  exportWatermark: "导出水印",
  aboutUs: "关于我们",
};

export const UI_STRINGS: Readonly<Record<Language, Readonly<Record<UiKey, string>>>> = Object.freeze({ en, zh });

/** A stored language other than `en` or `zh` reads as `en`. */
export function languageOf(value: unknown): Language {
  return value === 'zh' ? 'zh' : 'en';
}

/** The text for `key` in `language`; a key the table does not hold gives an empty text. */
export function uiText(language: Language | string, key: UiKey | string): string {
  const table: Readonly<Record<string, string>> = UI_STRINGS[languageOf(language)];
  return Object.prototype.hasOwnProperty.call(table, key) ? table[key] : '';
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
