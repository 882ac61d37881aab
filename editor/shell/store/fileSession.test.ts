import { describe, expect, it } from 'vitest';
import { afterWrite, initialFileSession, type FileSessionSnapshot } from './fileSession';

const written = { size: 2, mtimeNs: '1700000000000000001', device: '2049', inode: '12', hash: 'fnv1a64:1' };
const at = (over: Partial<FileSessionSnapshot>): FileSessionSnapshot => ({ ...initialFileSession(), ...over });

describe('afterWrite', () => {
  it.each([
    [
      'Save of an untitled document takes the path and tells',
      at({}),
      { path: '/d/a.pmarch', time: '09:30:05', status: 'Saved' },
      {
        currentPath: '/d/a.pmarch',
        lastSaveTime: '09:30:05',
        statusMessage: 'Saved',
        fingerprint: null,
        diskChanged: false,
      },
    ],
    [
      'the periodic save tells nothing and keeps the status',
      at({ currentPath: '/d/a.pmarch', statusMessage: 'Opened' }),
      { path: '/d/a.pmarch', time: '09:31:00', status: null },
      { lastSaveTime: '09:31:00', fingerprint: null, diskChanged: false },
    ],
    [
      'a write over a file that had changed on disk takes its new fingerprint and ends the warning',
      at({ currentPath: '/d/a.pmarch', diskChanged: true, fingerprint: { ...written, hash: 'old' } }),
      { path: '/d/a.pmarch', time: '09:32:00', status: 'Saved', fingerprint: written },
      {
        currentPath: '/d/a.pmarch',
        lastSaveTime: '09:32:00',
        statusMessage: 'Saved',
        fingerprint: written,
        diskChanged: false,
      },
    ],
    [
      'a periodic save to a path the document has left changes nothing',
      at({ currentPath: '/d/b.pmarch' }),
      { path: '/d/a.pmarch', time: '09:31:00', status: null },
      null,
    ],
  ])('%s', (_name, session, write, expected) => {
    expect(afterWrite(session, write)).toEqual(expected);
  });
});
