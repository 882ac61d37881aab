// The recovery copy: when it is written, when it goes, and the lasting status while it cannot be written.
import { describe, expect, it } from 'vitest';
import type { NodeChange } from '../../model/records';
import type { RecoveryCopy } from '../hostCommands';
import { FakeClock, FakeSession, settle } from '../testDoubles';
import { RECOVERY_DELAY_MS, RecoveryCopies } from './recoveryCopy';
import { START, storeHarness } from './storeHarness';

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

describe('RecoveryCopies on its own', () => {
  function copies() {
    const clock = new FakeClock(START);
    const session = new FakeSession();
    const state = { edits: true, dragging: false, path: '/d/a.pmarch' as string | null };
    const problems: (string | null)[] = [];
    const logs: string[] = [];
    const recovery = new RecoveryCopies({
      clock,
      session,
      documentText: { write: async (nodes) => `text of ${nodes.length}` },
      log: (prefix) => logs.push(prefix),
      hasEdits: () => state.edits,
      dragOpen: () => state.dragging,
      content: () => ({ nodes: [], edges: [], path: state.path }),
      fingerprint: () => null,
      problem: (reason) => problems.push(reason),
    });
    return { recovery, clock, session, state, problems, logs };
  }

  it('one timer for many edits; nothing without edits; a copy due during a drag waits for its end', async () => {
    const { recovery, clock, session, state } = copies();
    recovery.schedule();
    recovery.schedule();
    expect(clock.activeTimers).toBe(1);
    state.dragging = true;
    clock.advance(RECOVERY_DELAY_MS);
    await settle();
    expect(session.names()).toEqual([]);
    recovery.schedule();
    state.dragging = false;
    recovery.schedule();
    await settle();
    expect(session.calls).toEqual([{ name: 'write_recovery', args: ['text of 0', '/d/a.pmarch'] }]);

    state.edits = false;
    recovery.schedule();
    expect(clock.activeTimers).toBe(0);
  });

  it('a removal asked for while a copy is being written comes after it', async () => {
    const { recovery, clock, session } = copies();
    recovery.schedule();
    clock.advance(RECOVERY_DELAY_MS);
    recovery.drop();
    await settle();
    expect(session.names()).toEqual(['write_recovery', 'discard_recovery']);
    expect(session.recovery).toBeNull();
    // Nothing was written since: no removal is asked for again, unless the document is given up.
    recovery.drop();
    recovery.giveUp();
    await settle();
    expect(session.names()).toEqual(['write_recovery', 'discard_recovery', 'discard_recovery']);
  });

  it('reports a copy that cannot be written, then that one was', async () => {
    const { recovery, clock, session, problems, logs } = copies();
    session.recoveryFailures.push('Failed to write the recovery copy: Permission denied (os error 13)');
    recovery.schedule();
    clock.advance(RECOVERY_DELAY_MS);
    await settle();
    recovery.schedule();
    clock.advance(RECOVERY_DELAY_MS);
    await settle();
    expect(problems).toEqual(['Permission denied (os error 13)', null]);
    expect(logs).toEqual(['Recovery copy failed:']);
  });

  it.each<[string, RecoveryCopy | null, boolean]>([
    ['a copy', { data: '{}', path: null, time: 1 }, true],
    ['only copies set aside', { data: '', path: null, time: Number.NaN, setAside: ['/r/x.json.too-large'] }, false],
    ['none', null, false],
  ])('takes %s; a copy offered is removed when the document is saved', async (_name, offered, owned) => {
    const { recovery, session } = copies();
    session.recovery = offered;
    expect(await recovery.take()).toEqual(offered);
    recovery.drop();
    await settle();
    expect(session.names().includes('discard_recovery')).toBe(owned);
  });
});
