import { describe, expect, it } from 'vitest';
import { COMMAND_STRINGS, openFailText, UI_STRINGS, uiText } from './strings';

describe('uiText', () => {
  it('holds the same keys in both languages, each with a text', () => {
    expect(Object.keys(UI_STRINGS.zh)).toEqual(Object.keys(UI_STRINGS.en));
    expect(Object.keys(UI_STRINGS.en)).toHaveLength(48);
    for (const table of Object.values(UI_STRINGS)) for (const text of Object.values(table)) expect(text).not.toBe('');
  });

  it('holds the command names in both languages, none of them a key of the first table', () => {
    expect(Object.keys(COMMAND_STRINGS.zh)).toEqual(Object.keys(COMMAND_STRINGS.en));
    for (const key of Object.keys(COMMAND_STRINGS.en)) expect(Object.keys(UI_STRINGS.en)).not.toContain(key);
    for (const table of Object.values(COMMAND_STRINGS))
      for (const text of Object.values(table)) expect(text).not.toBe('');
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
