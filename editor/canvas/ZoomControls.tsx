// Zoom in, zoom out, fit view and the lock, in a column at the bottom left.
import { ControlButton, Controls } from '@xyflow/react';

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

export function ZoomControls({
  locked,
  onToggleLock,
  onFitView,
}: {
  locked: boolean;
  onToggleLock(): void;
  onFitView(): void;
}) {
  return (
    <Controls className="plotmarch-zoom-controls" showFitView={false} showInteractive={false}>
      <ControlButton
        className="react-flow__controls-fitview"
        title="Fit View"
        aria-label="Fit View"
        onClick={onFitView}
      >
        <FitIcon />
      </ControlButton>
      <ControlButton
        className="react-flow__controls-interactive"
        title="Toggle Interactivity"
        aria-label="Toggle Interactivity"
        aria-pressed={locked}
        onClick={onToggleLock}
      >
        <PadlockIcon open={!locked} />
      </ControlButton>
    </Controls>
  );
}
