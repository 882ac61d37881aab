import { describe, expect, it } from 'vitest';
import { join } from 'node:path';
import { answerDialog, dialogWindow, useApp } from './app';

describe('file dialogs of the real program', () => {
  const { home, app } = useApp();

  it('appends the default extension to a name typed without one', async () => {
    const answer = app.invoke('save_file_dialog', { defaultName: 'flow_20250314_093005.pmarch' });
    await answerDialog(app, { type: join(home.dir, 'myflow'), key: 'Return' });
    expect(await answer).toEqual({ value: join(home.dir, 'myflow.pmarch') });
  });

  it('answers null when cancelled, and the window keeps answering meanwhile', async () => {
    const answer = app.invoke('open_file_dialog', {});
    await dialogWindow();
    expect(await app.invoke('load_flowchart', { path: join(home.dir, 'none.pmarch') })).toEqual({
      error: 'Failed to load: No such file or directory (os error 2)',
    });
    await answerDialog(app, { key: 'Escape' });
    expect(await answer).toEqual({ value: null });
  });
});
