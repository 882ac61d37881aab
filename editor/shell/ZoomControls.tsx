// The zoom controls, in a column at the bottom left of the canvas: zoom in, zoom out, the zoom in percent
// (a click sets 100 %), fit view and the lock. Each is a command of the registry, which gives its name,
// picture, key and whether it is enabled or pressed; the canvas draws the column inside itself.
import { ControlButton, Controls, useViewport } from '@xyflow/react';
import type { CommandContext, CommandRegistry } from './commands';
import type { UiKey } from './strings';

/**
 * The column, top to bottom, by command id, with each button's class. Zoom In and Zoom Out are the canvas
 * library's own buttons (its pictures, greyed out at its zoom limits), named from the same texts as their
 * commands through the canvas's accessible-name table; the others are drawn here.
 */
export const ZOOM_CONTROLS: readonly { id: string; className: string; byCanvas?: true }[] = [
  { id: 'zoomIn', className: 'react-flow__controls-zoomin', byCanvas: true },
  { id: 'zoomOut', className: 'react-flow__controls-zoomout', byCanvas: true },
  { id: 'zoomReset', className: 'plotmarch-zoom-readout' },
  { id: 'fitView', className: 'react-flow__controls-fitview' },
  { id: 'toggleInteractivity', className: 'react-flow__controls-interactive' },
];

/** The zoom as the readout shows it: whole percent. */
export function zoomPercent(zoom: number): string {
  return `${Math.round(zoom * 100)}%`;
}

interface ControlProps {
  id: string;
  className: string;
  commands: CommandRegistry;
  context: CommandContext;
  t(key: UiKey): string;
}

/** The zoom in percent, which names itself by the zoom it shows first. */
function ZoomReadout({ id, className, commands, context, t }: ControlProps) {
  const { zoom } = useViewport();
  const title = commands.tooltipOf(id, t);
  return (
    <ControlButton
      className={className}
      title={title}
      aria-label={`${zoomPercent(zoom)}, ${title}`}
      disabled={!commands.isEnabled(id, context)}
      onClick={() => void commands.run(id, context)}
    >
      {zoomPercent(zoom)}
    </ControlButton>
  );
}

function CommandControl({ id, className, commands, context, t }: ControlProps) {
  const command = commands.get(id);
  const title = commands.tooltipOf(id, t);
  const pressed = commands.isPressed(id, context);
  const Icon = command.icon;
  return (
    <ControlButton
      className={className}
      title={title}
      aria-label={title}
      aria-pressed={command.pressed ? pressed : undefined}
      disabled={!commands.isEnabled(id, context)}
      onClick={() => void commands.run(id, context)}
    >
      {Icon && <Icon pressed={pressed} />}
    </ControlButton>
  );
}

export function ZoomControls({
  commands,
  context,
  t,
}: {
  commands: CommandRegistry;
  context: CommandContext;
  t(key: UiKey): string;
}) {
  return (
    <Controls className="plotmarch-zoom-controls" showFitView={false} showInteractive={false}>
      {ZOOM_CONTROLS.filter((c) => !c.byCanvas).map(({ id, className }) => {
        const Control = id === 'zoomReset' ? ZoomReadout : CommandControl;
        return <Control key={id} id={id} className={className} commands={commands} context={context} t={t} />;
      })}
    </Controls>
  );
}
