import { describe, expect, it } from 'vitest';
import { afterWrite, initialFileSession, type FileSessionSnapshot } from './fileSession';

const at = (over: Partial<FileSessionSnapshot>): FileSessionSnapshot => ({ ...initialFileSession(), ...over });

describe('afterWrite', () => {
  it.each([
    [
      'Save of an untitled document takes the path and tells',
      at({ unsaved: true }),
      { path: '/d/a.pmarch', unchanged: true, time: '09:30:05', status: 'Saved' },
      { currentPath: '/d/a.pmarch', unsaved: false, lastSaveTime: '09:30:05', statusMessage: 'Saved' },
    ],
    [
      'edits made during the write stay unsaved',
      at({ currentPath: '/d/a.pmarch', unsaved: true }),
      { path: '/d/a.pmarch', unchanged: false, time: '09:30:05', status: 'Saved' },
      { currentPath: '/d/a.pmarch', unsaved: true, lastSaveTime: '09:30:05', statusMessage: 'Saved' },
    ],
    [
      'the periodic save tells nothing and keeps the status',
      at({ currentPath: '/d/a.pmarch', unsaved: true, statusMessage: 'Opened' }),
      { path: '/d/a.pmarch', unchanged: true, time: '09:31:00', status: null },
      { unsaved: false, lastSaveTime: '09:31:00' },
    ],
    [
      'a periodic save to a path the document has left changes nothing',
      at({ currentPath: '/d/b.pmarch', unsaved: true }),
      { path: '/d/a.pmarch', unchanged: true, time: '09:31:00', status: null },
      null,
    ],
  ])('%s', (_name, session, write, expected) => {
    expect(afterWrite(session, write)).toEqual(expected);
  });
});
