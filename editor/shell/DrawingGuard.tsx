// Keeps a drawing error from leaving a blank window: the editor goes back to the document it last drew
// and says why; when even that cannot be drawn, a message stays on screen instead of nothing.
import { Component, useEffect, type ErrorInfo, type ReactNode } from 'react';
import { openFailText } from './strings';
import { useEditorSnapshot, useEditorStore, type EditorStore } from './store';

/** Tells the store, once a frame has shown them, that the current lists were drawn without error. */
function DrawnProbe() {
  const store = useEditorStore();
  const nodes = useEditorSnapshot((s) => s.nodes);
  const edges = useEditorSnapshot((s) => s.edges);
  useEffect(() => {
    // An error in the canvas's own effects comes within the same frame; wait past it.
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => {
        const s = store.getSnapshot();
        if (s.nodes === nodes && s.edges === edges) store.markDrawn();
      });
    });
    return () => cancelAnimationFrame(frame);
  }, [store, nodes, edges]);
  return null;
}

interface GuardState {
  failure: string | null;
}

export class DrawingGuard extends Component<{ store: EditorStore; children?: ReactNode }, GuardState> {
  state: GuardState = { failure: null };

  static getDerivedStateFromError(error: unknown): GuardState {
    return { failure: error instanceof Error ? error.message : String(error) };
  }

  componentDidCatch(error: unknown, _info: ErrorInfo): void {
    console.error('Drawing failed:', error);
    // Back to the last drawn document, then draw again; if there is none, the message stays.
    const message = this.props.store.drawingFailed(error);
    if (message === null) return;
    this.setState({ failure: null });
    window.alert(message);
  }

  render() {
    const { failure } = this.state;
    if (failure === null) {
      return (
        <>
          {this.props.children}
          <DrawnProbe />
        </>
      );
    }
    const language = this.props.store.getSnapshot().settings.language;
    return (
      <div className="pm-drawing-failed" role="alert" style={{ padding: 24, font: '14px sans-serif' }}>
        <p>{openFailText(language, null)}</p>
        <p>{failure}</p>
        <button type="button" onClick={() => this.setState({ failure: null })}>
          ↻
        </button>
      </div>
    );
  }
}
