// The rules of what is one undo step, over the undo history of `model/history.ts`: a drag from press to
// release, typing in one field with short pauses, a node and its connections deleted in one task, a node grown
// by key together with the name typed into it. Selection and measurement are no steps.
import {
  canRedo,
  canUndo,
  emptyHistory,
  HISTORY_LIMIT,
  markSaved,
  recordStep,
  redoStep,
  restoreLists,
  sealStep,
  undoStep,
  type History,
  type Lists,
  type StepOptions,
} from '../../model/history';
import type { EdgeChange, NodeChange, NodeList } from '../../model/records';

/** Typing in one field with pauses no longer than this is one step. */
export const TYPING_PAUSE_MS = 1_000;

/** A step of the history, and whether it ends the step it opens. */
export type Step = StepOptions & { seal?: boolean };

function samePosition(nodes: NodeList, id: string, p: { x: number; y: number }): boolean {
  const node = nodes.find((n) => n.id === id);
  return node !== undefined && node.position?.x === p.x && node.position?.y === p.y;
}

export class EditHistory {
  private history: History<Lists> = emptyHistory();
  /** Steps in one task (a node and its connections deleted together) are one step. */
  private turn = 0;
  private turnOpen = false;
  /** A node just grown by key whose first label commit joins the growth's step, and the state after it. */
  private naming: { id: string; presentId: number } | null = null;

  /** `now` is the clock in ms, which the typing pause is measured with. */
  constructor(private readonly now: () => number) {}

  /** The present state's id: every distinct state of the document has its own. */
  get presentId(): number {
    return this.history.presentId;
  }

  get canUndo(): boolean {
    return canUndo(this.history);
  }

  get canRedo(): boolean {
    return canRedo(this.history);
  }

  /** A drag is under way (pressed and moved, not yet released). */
  dragOpen(): boolean {
    return this.history.group?.key === 'drag';
  }

  /** What a node change set is: a step, or null for selection and measurement alone. */
  nodeStep(changes: readonly NodeChange[], nodes: NodeList): Step | null {
    if (changes.some((c) => c.type === 'remove')) return { key: `delete:${this.currentTurn()}` };
    const moves = changes.filter((c) => c.type === 'position');
    if (moves.length === 0) return null;
    if (moves.some((c) => c.dragging === true)) return { key: 'drag' };
    if (moves.some((c) => c.dragging === false)) {
      // The release of a press that never moved anything is no step.
      if (!this.dragOpen() && moves.every((c) => !c.position || samePosition(nodes, c.id, c.position))) return null;
      return { key: 'drag', seal: true };
    }
    // A move by an arrow key.
    return {};
  }

  /** What a connection change set is: a removal joins the nodes removed in the same task; the rest is none. */
  edgeStep(changes: readonly EdgeChange[]): Step | null {
    return changes.some((c) => c.type === 'remove') ? { key: `delete:${this.currentTurn()}` } : null;
  }

  /**
   * A change of a node's data: typing in one field is one step until the field loses focus or the typing
   * pauses; a shape switch (`type`) is a step of its own, and so is a `single` change (a finished label edit
   * on the canvas), unless it names the node just grown by key: then it completes that growth's step.
   */
  nodeEditStep(id: string, patch: object, type: string | undefined, single: boolean): Step {
    let step: Step = single || type !== undefined ? { seal: true } : this.fieldStep('node', id, patch);
    if (single && this.naming?.id === id && this.naming.presentId === this.history.presentId) {
      const key = `grown:${id}`;
      this.history = { ...this.history, group: { key, at: this.now() } };
      step = { key, seal: true };
    }
    this.naming = null;
    return step;
  }

  /** A connection's change from the panel (typing joins, see `nodeEditStep`), or a `single` one. */
  edgeEditStep(id: string, patch: object, single: boolean): Step {
    return single ? { seal: true } : this.fieldStep('edge', id, patch);
  }

  private fieldStep(kind: string, id: string, patch: object): Step {
    return { key: `field:${kind}:${id}:${Object.keys(patch).sort().join(',')}`, within: TYPING_PAUSE_MS };
  }

  /** Records a step; `before` holds the lists just before the change. */
  record(before: Lists, step: Step): void {
    this.history = recordStep(this.history, before, { ...step, at: this.now() });
    if (step.seal) this.history = sealStep(this.history);
  }

  /** The node `id`, just added with its label editor open: the label committed next joins the present step. */
  startNaming(id: string | undefined): void {
    this.naming = id === undefined ? null : { id, presentId: this.history.presentId };
  }

  /** Ends the step that typing in a field keeps open (the field lost focus). */
  seal(): void {
    this.history = sealStep(this.history);
  }

  /** One step back from `present`: the lists to show (the view's flags of records still there kept), or null. */
  undo(present: Lists): Lists | null {
    return this.move(undoStep, present);
  }

  redo(present: Lists): Lists | null {
    return this.move(redoStep, present);
  }

  private move(step: typeof undoStep<Lists>, present: Lists): Lists | null {
    const moved = step(this.history, { nodes: present.nodes, edges: present.edges });
    if (!moved) return null;
    this.history = moved.history;
    return restoreLists(moved.value, present);
  }

  /** The written state (null: none reachable): a later change never joins that state's step. */
  markWritten(step: number | null): void {
    this.history = step === null ? { ...this.history, savedId: null } : markSaved(this.history, step);
  }

  /** An empty history for a document that replaced the previous one; its present state is 0. */
  reset(): void {
    this.history = emptyHistory(HISTORY_LIMIT);
    this.naming = null;
  }

  /** A number shared by all changes reported in one task. */
  private currentTurn(): number {
    if (!this.turnOpen) {
      this.turnOpen = true;
      queueMicrotask(() => {
        this.turnOpen = false;
        this.turn++;
      });
    }
    return this.turn;
  }
}
