/** The product's web page, a build setting (PLOTMARCH_PRODUCT_URL). */
declare const __PRODUCT_URL__: string;
/** The program's version, written once in the host's CMakeLists.txt (project VERSION). */
declare const __APP_VERSION__: string;

/** The bridge the host injects into the page before any script runs. */
interface PlotmarchHostBridge {
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  setTitle(text: string): void;
}

interface Window {
  plotmarchHost?: PlotmarchHostBridge;
}
