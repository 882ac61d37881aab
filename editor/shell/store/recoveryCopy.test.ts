// The recovery copy: when it is written, when it goes, and the lasting status while it cannot be written.
import { describe, expect, it } from 'vitest';
import type { NodeChange } from '../../model/records';
import { settle } from '../testDoubles';
import { RECOVERY_DELAY_MS } from './recoveryCopy';
import { storeHarness } from './storeHarness';

/** With the session commands, the sample measured as after its first drawing. */
const withSession = () => storeHarness({ session: true, measured: true });

const move = (id: string, x: number, y: number, dragging?: boolean): NodeChange => ({
  type: 'position',
  id,
  position: { x, y },
  ...(dragging === undefined ? {} : { dragging }),
});

describe('the recovery copy', () => {
  it('is written within the delay after an edit, with the path, and removed when the document is clean again', async () => {
    const { store, host, session, clock, text } = withSession();
    host.saveDialogAnswers.push('/d/r.pmarch');
    await store.saveDocument();
    store.addNode('end');
    clock.advance(RECOVERY_DELAY_MS - 1);
    expect(session.names()).toEqual([]);
    store.addNode('start');
    clock.advance(1);
    await settle();
    expect(session.calls).toEqual([{ name: 'write_recovery', args: [text(), '/d/r.pmarch'] }]);
    store.undo();
    store.undo();
    await settle();
    expect(session.names()).toEqual(['write_recovery', 'discard_recovery']);
    clock.advance(RECOVERY_DELAY_MS);
    await settle();
    expect(session.names()).toHaveLength(2);
  });

  it('waits for a drag under way to end, then is written at once with the dropped position', async () => {
    const { store, session, clock, text } = withSession();
    for (let x = 110; x <= 400; x += 10) {
      store.applyNodeChangeSet([move('2', x, 150, true)]);
      clock.advance(200);
    }
    await settle();
    expect(session.names()).toEqual([]);
    store.applyNodeChangeSet([move('2', 400, 150, false)]);
    await settle();
    expect(session.calls).toEqual([{ name: 'write_recovery', args: [text(), null] }]);
    expect(text()).toContain('"x": 400');
  });

  it('is removed after a successful save', async () => {
    const { store, host, session, clock } = withSession();
    store.addNode('end');
    clock.advance(RECOVERY_DELAY_MS);
    host.saveDialogAnswers.push('/d/r.pmarch');
    await store.saveDocument();
    await settle();
    expect(session.names()).toEqual(['write_recovery', 'discard_recovery']);
  });
});

describe('a recovery copy that cannot be written', () => {
  it('shows a lasting status with the reason until a copy is written again', async () => {
    const { store, session, clock, s } = withSession();
    session.recoveryFailures.push('Failed to write the recovery copy: No space left on device (os error 28)');
    store.addNode('end');
    clock.advance(RECOVERY_DELAY_MS);
    await settle();
    expect(s().recoveryProblem).toBe('No space left on device (os error 28)');
    store.addNode('end');
    clock.advance(RECOVERY_DELAY_MS);
    await settle();
    expect(s().recoveryProblem).toBeNull();
    expect(session.recovery).not.toBeNull();
  });
});
