import { describe, expect, it } from 'vitest';
import { COMMAND_STRINGS, openFailText, scaledExportText, UI_STRINGS, uiText } from './strings';
import { VIEW_STRINGS } from './viewStrings';

describe('uiText', () => {
  it('holds the same keys in both languages, each with a text', () => {
    expect(Object.keys(UI_STRINGS.zh)).toEqual(Object.keys(UI_STRINGS.en));
    expect(Object.keys(UI_STRINGS.en)).toHaveLength(50);
    for (const table of Object.values(UI_STRINGS)) for (const text of Object.values(table)) expect(text).not.toBe('');
  });

  it('holds the command names in both languages, none of them a key of the first table', () => {
    expect(Object.keys(COMMAND_STRINGS.zh)).toEqual(Object.keys(COMMAND_STRINGS.en));
    for (const key of Object.keys(COMMAND_STRINGS.en)) expect(Object.keys(UI_STRINGS.en)).not.toContain(key);
    for (const table of Object.values(COMMAND_STRINGS))
      for (const text of Object.values(table)) expect(text).not.toBe('');
  });

  it('holds the view texts in both languages, each with a text, none of them a key of another table', () => {
    expect(Object.keys(VIEW_STRINGS.zh)).toEqual(Object.keys(VIEW_STRINGS.en));
    const others = [...Object.keys(UI_STRINGS.en), ...Object.keys(COMMAND_STRINGS.en)];
    for (const key of Object.keys(VIEW_STRINGS.en)) expect(others).not.toContain(key);
    for (const table of Object.values(VIEW_STRINGS)) for (const text of Object.values(table)) expect(text).not.toBe('');
  });

  it.each([
    ['en', 'zoomIn', 'Zoom In'],
    ['zh', 'zoomIn', '放大'],
    ['zh', 'toggleInteractivity', '切换交互'],
    ['zh', 'miniMap', '小地图'],
    ['zh', 'fitView', '适应视图'],
    ['en', 'saveAs', 'Save As…'],
    ['zh', 'saveAs', '另存为…'],
    ['zh', 'linkFail', '无法打开网页'],
    ['fr', 'zoomReset', 'Reset Zoom to 100%'],
  ])('view and command text: %s %s → %j', (language, key, text) => {
    expect(uiText(language, key)).toBe(text);
  });

  it.each([
    ['en', 'background', 'Background'],
    ['zh', 'background', '背景'],
    ['zh', 'layout', '布局'],
    ['en', 'none', 'None'],
    ['en', 'markerNone', 'None'],
    ['zh', 'none', '无'],
    ['zh', 'markerNone', '无'],
    ['zh', 'lines', '线条'],
    ['zh', 'line', '线条'],
    ['zh', 'lightGray', '浅白灰'],
    ['en', 'markerOpenArrow', 'Open Arrow (Association)'],
    ['zh', 'markerFilledDiamondArrow', '实心菱形 + 箭头'],
    ['en', 'saveSuccess', 'Saved'],
    ['zh', 'saveSuccess', '保存成功'],
    ['zh', 'saveFail', '保存失败'],
    ['en', 'autosaveFail', 'Autosave failed'],
    ['zh', 'autosaveFail', '自动保存失败'],
    ['en', 'aboutUs', 'About Us'],
    ['fr', 'save', 'Save'],
    ['en', 'selectAll', 'Select All'],
    ['zh', 'duplicate', '创建副本'],
    ['zh', 'exportSvg', 'SVG'],
    ['fr', 'paste', 'Paste'],
    ['en', 'noSuchKey', ''],
    ['en', 'toString', ''],
  ])('%s %s → %j', (language, key, text) => {
    expect(uiText(language, key)).toBe(text);
  });

  it('words an open failure with and without a named problem in both languages', () => {
    expect(openFailText('en', null)).toBe('Failed to open the file');
    expect(openFailText('zh', null)).toBe('打开文件失败');
    expect(openFailText('en', { kind: 'nodeNoPosition', index: 3 })).toBe(
      'Failed to open the file\nnode 3 has no position with numeric x and y',
    );
    expect(openFailText('zh', { kind: 'nodeDuplicateId', index: 2, id: 'a' })).toBe(
      '打开文件失败\n第 2 个节点的 id "a" 重复',
    );
  });
});

describe('the status of a PNG drawn at less than its scale', () => {
  it.each([
    ['en', 0.4, 3, 'Exported at 0.4× — the chart is too large for 3×'],
    ['en', 0.27, 2, 'Exported at 0.27× — the chart is too large for 2×'],
    ['zh', 0.4, 3, '已按 0.4× 导出——图表太大，无法按 3× 导出'],
  ])('%s %s of %s', (language, used, wanted, text) => {
    expect(scaledExportText(language, used, wanted)).toBe(text);
  });
});
