// The canvas's own texts for assistive technologies, in both languages: its region's name, and the texts
// the canvas library reads for nodes and connections (their keyboard help, the announcement of a move by
// arrow key). The zoom controls keep their fixed captions.
import type { AriaLabelConfig } from '@xyflow/react';
import type { Language } from '../model/records';

const REGION: Record<Language, string> = { en: 'Flowchart canvas', zh: '流程图画布' };

const DIRECTIONS_ZH: Record<string, string> = { up: '上', down: '下', left: '左', right: '右' };

const CONFIG: Record<Language, Partial<AriaLabelConfig>> = {
  en: {
    'node.a11yDescription.default':
      'Enter or Space selects; F2 edits the label; arrows move a selected node; Ctrl+Arrow adds a step; Alt+Arrow goes to the nearest node; F1 lists every key.',
    'node.a11yDescription.keyboardDisabled': 'F2 edits the label; F1 lists every key.',
    'node.a11yDescription.ariaLiveMessage': ({ direction, x, y }) => `Moved ${direction} to ${x}, ${y}`,
    'edge.a11yDescription.default': 'Enter or Space selects; F2 edits the label; Delete removes it.',
  },
  zh: {
    'node.a11yDescription.default':
      '回车或空格选择；F2 编辑标签；方向键移动所选节点；Ctrl+方向键添加步骤；Alt+方向键转到最近的节点；F1 列出所有按键。',
    'node.a11yDescription.keyboardDisabled': 'F2 编辑标签；F1 列出所有按键。',
    'node.a11yDescription.ariaLiveMessage': ({ direction, x, y }) =>
      `已向${DIRECTIONS_ZH[direction] ?? direction}移动到 ${x}, ${y}`,
    'edge.a11yDescription.default': '回车或空格选择；F2 编辑标签；Delete 删除。',
  },
};

const LABEL_FIELD: Record<Language, string> = { en: 'Label', zh: '标签' };

/** The name of the in-place label editor's field. */
export function labelFieldName(language: Language): string {
  return LABEL_FIELD[language === 'zh' ? 'zh' : 'en'];
}

export function canvasRegionName(language: Language): string {
  return REGION[language === 'zh' ? 'zh' : 'en'];
}

export function canvasAriaConfig(language: Language): Partial<AriaLabelConfig> {
  return CONFIG[language === 'zh' ? 'zh' : 'en'];
}
