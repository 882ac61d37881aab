// Zoom in, zoom out, the zoom in percent (a click sets 100 %), fit view and the lock, in a column at the
// bottom left. Every tooltip and accessible name comes from the interface texts.
import { ControlButton, Controls, useReactFlow, useViewport } from '@xyflow/react';
import type { CanvasTextKey } from '../drawing/port';

function FitIcon() {
  return (
    <svg viewBox="0 0 32 32" aria-hidden="true">
      <path d="M2 11V2h9v3H5v6zm19-9h9v9h-3V5h-6zM2 21h3v6h6v3H2zm25 0h3v9h-9v-3h6z" />
    </svg>
  );
}

function PadlockIcon({ open }: { open: boolean }) {
  return (
    <svg viewBox="0 0 25 32" aria-hidden="true">
      {open ? (
        <path d="M21 10.7h-1.5V7.6A7.3 7.3 0 0 0 5.2 5.3l2.8 1a4.3 4.3 0 0 1 8.5 1.3v3.1H4a2.7 2.7 0 0 0-2.7 2.7v14.9A2.7 2.7 0 0 0 4 31h17a2.7 2.7 0 0 0 2.7-2.7V13.4a2.7 2.7 0 0 0-2.7-2.7zM12.5 25a3.3 3.3 0 1 1 0-6.6 3.3 3.3 0 0 1 0 6.6z" />
      ) : (
        <path d="M21 10.7h-1.5V7.6a7 7 0 1 0-14 0v3.1H4a2.7 2.7 0 0 0-2.7 2.7v14.9A2.7 2.7 0 0 0 4 31h17a2.7 2.7 0 0 0 2.7-2.7V13.4a2.7 2.7 0 0 0-2.7-2.7zM8.5 7.6a4 4 0 1 1 8 0v3.1h-8zM12.5 25a3.3 3.3 0 1 1 0-6.6 3.3 3.3 0 0 1 0 6.6z" />
      )}
    </svg>
  );
}

/** The zoom as the readout shows it: whole percent. */
export function zoomPercent(zoom: number): string {
  return `${Math.round(zoom * 100)}%`;
}

function ZoomReadout({ title }: { title: string }) {
  const { zoom } = useViewport();
  const { zoomTo } = useReactFlow();
  return (
    <ControlButton
      className="plotmarch-zoom-readout"
      title={title}
      aria-label={`${zoomPercent(zoom)}, ${title}`}
      onClick={() => void zoomTo(1)}
    >
      {zoomPercent(zoom)}
    </ControlButton>
  );
}

export function ZoomControls({
  locked,
  onToggleLock,
  onFitView,
  text,
}: {
  locked: boolean;
  onToggleLock(): void;
  onFitView(): void;
  text(key: CanvasTextKey): string;
}) {
  return (
    <Controls className="plotmarch-zoom-controls" showFitView={false} showInteractive={false}>
      <ZoomReadout title={text('zoomReset')} />
      <ControlButton
        className="react-flow__controls-fitview"
        title={text('fitView')}
        aria-label={text('fitView')}
        onClick={onFitView}
      >
        <FitIcon />
      </ControlButton>
      <ControlButton
        className="react-flow__controls-interactive"
        title={text('toggleInteractivity')}
        aria-label={text('toggleInteractivity')}
        aria-pressed={locked}
        onClick={onToggleLock}
      >
        <PadlockIcon open={!locked} />
      </ControlButton>
    </Controls>
  );
}
