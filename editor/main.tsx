import { createRoot } from 'react-dom/client';
import '../assets/global.css';
import { pageTextEnv } from './layout_export/pageView';
import { App, commandContext } from './shell/App';
import { createEditorCommands } from './shell/commands';
import { DrawingGuard } from './shell/DrawingGuard';
import { firstPictureLayer, handOverFirstPicture, keepSettingsCopy } from './shell/firstPicture';
import { createDrawingServices } from './shell/drawingServices';
import { sessionHost } from './shell/hostCommands';
import { installMermaidPaste, type Arrange } from './shell/mermaidTransfer';
import { EditorProvider, EditorStore } from './shell/store';
import { installSessionListeners, installSettling, installWindowListeners } from './shell/windowListeners';

// Asked before anything is drawn: a window started for a file shows that file first, never the sample.
const startup = await sessionHost.startupState().catch(() => ({ file: null, crashed: false }));
// Shapes that size themselves to their text measure it as the canvas and the export do.
const store = new EditorStore({ textMetrics: pageTextEnv, blank: startup.file !== null });
store.start();
const drawing = createDrawingServices(store);
const arrange: Arrange = (nodes, edges) => drawing.arrange(nodes, edges);
store.setArranger(arrange);
const settingsRead = store.loadSettings().catch(() => undefined);
keepSettingsCopy(store, settingsRead, storageOrNull());
// The start-up questions come in the stored language.
void settingsRead
  .then(() => store.startUp(startup))
  .then(() => store.warmDocumentText())
  // Layout and export code load, and the layout engine starts, once the start-up work is done (and not
  // while the window draws its first picture), so that the first layout does not wait for them: soon
  // enough that the engine's warm-up runs are over before a layout asked for 2 s after start-up.
  .then(() => new Promise((resolve) => setTimeout(resolve, 250)))
  .then(() => drawing.warmUp())
  .catch(() => undefined);
const commands = createEditorCommands();
const context = commandContext(store, drawing);
installSettling(window, () => store.settleSlices());
installWindowListeners(window, {
  keyPressed: (event) => commands.runKeyPress(event, context),
  keyPressedEarly: (event) => commands.runKeyPress(event, context, true),
});
installSessionListeners(window, store);
installMermaidPaste(window, store, arrange);

// The picture of the start-up window shown before this script ran (index.html): the editor draws under it
// with the settings it shows, and it goes in the frame that draws the editor's own ready frame. A window
// started for a file never shows the sample, not even as a picture.
const picture = firstPictureLayer();
if (picture && startup.file !== null) picture.remove();
else if (picture) {
  await settingsRead;
  handOverFirstPicture(picture, {
    ready: new Promise((resolve) => window.addEventListener('plotmarch:ready', resolve, { once: true })),
    settingsRead,
    failed: new Promise((resolve) => {
      window.addEventListener('error', resolve, { once: true });
      // A start-up that never gets ready shows what it has rather than a picture that does nothing.
      setTimeout(resolve, 15_000);
    }),
  });
}

createRoot(document.getElementById('root')!).render(
  <EditorProvider store={store}>
    <DrawingGuard store={store}>
      <App commands={commands} drawing={drawing} />
    </DrawingGuard>
  </EditorProvider>,
);

function storageOrNull(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}
