/** The product's web page, a build setting (PLOTMARCH_PRODUCT_URL). */
declare const __PRODUCT_URL__: string;

/** The bridge the host injects into the page before any script runs. */
interface PlotmarchHostBridge {
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  setTitle(text: string): void;
}

interface Window {
  plotmarchHost?: PlotmarchHostBridge;
}
