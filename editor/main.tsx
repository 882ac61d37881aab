import { createRoot } from 'react-dom/client';
import '../assets/global.css';
import { App, commandContext } from './shell/App';
import { createEditorCommands } from './shell/commands';
import { DrawingGuard } from './shell/DrawingGuard';
import { createDrawingServices } from './shell/drawingServices';
import { EditorProvider, EditorStore } from './shell/store';
import { installSessionListeners, installWindowListeners } from './shell/windowListeners';

const store = new EditorStore();
store.start();
const drawing = createDrawingServices(store);
// The start-up questions come in the stored language.
void store
  .loadSettings()
  .catch(() => undefined)
  .then(() => store.startUp())
  // Layout and export code load, and the layout engine starts, once the start-up work is done (and not
  // while the window draws its first picture), so that the first layout does not wait for them.
  .then(() => new Promise((resolve) => setTimeout(resolve, 1_000)))
  .then(() => drawing.warmUp())
  .catch(() => undefined);
const commands = createEditorCommands();
const context = commandContext(store, drawing);
installWindowListeners(window, {
  keyPressed: (event) => commands.runKeyPress(event, context),
  keyPressedEarly: (event) => commands.runKeyPress(event, context, true),
});
installSessionListeners(window, store);

createRoot(document.getElementById('root')!).render(
  <EditorProvider store={store}>
    <DrawingGuard store={store}>
      <App commands={commands} drawing={drawing} />
    </DrawingGuard>
  </EditorProvider>,
);
