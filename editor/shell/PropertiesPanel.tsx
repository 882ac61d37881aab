// The side panel's content: canvas settings, or the selected node, or the selected connection.
// It keeps no state: every control shows the editor's value and passes each change straight on.
import { Children, cloneElement, isValidElement, memo, useId, type CSSProperties, type ReactNode } from 'react';
import {
  BG_GAP_RANGE,
  BG_SIZE_RANGE,
  type BgVariant,
  type EdgeData,
  type FlowEdge,
  type FlowNode,
  type HandleStyle,
  type Language,
  type Theme,
  type NodeData,
} from '../model/records';
import { nodeData, PNG_SCALES, type PngScale } from '../model/records';
import { SHAPE_CHOICES } from '../kinds';
import {
  DEFAULT_BORDER,
  RING_ALPHA,
  bgVariants,
  borderStyles,
  chooserStartColor,
  colorControlPatch,
  colorControls,
  colorTooltip,
  edgeDataPatch,
  edgeMarkerTypes,
  edgePathTypes,
  edgeTypePatch,
  handleStyles,
  hexToRgba,
  isColorRinged,
  lineStyles,
  nodeCaption,
  pickedColorPatch,
  shapeSwitch,
  shownBorderStyle,
  shownEdgeType,
  shownLineStyle,
  shownMarker,
  shownShape,
  sharedValue,
  type ColorControl,
  type PanelView,
  type Shape,
} from './propertiesModel';
import './properties.css';

export type UiText = (key: string) => string;

export interface PropertiesPanelProps {
  /** The settings, or the selected node or connection (`panelView`). */
  view: PanelView;
  onUpdateNode(id: string, patch: NodeData, type?: string): void;
  onUpdateEdge(id: string, patch: Partial<FlowEdge>): void;
  /** One change for several selected records at once (one step). */
  onUpdateNodes(changes: { id: string; patch: NodeData; type?: string }[]): void;
  onUpdateEdges(changes: { id: string; patch: Partial<FlowEdge> }[]): void;
  bgVariant: BgVariant;
  bgGap: number;
  bgSize: number;
  handleStyleType: HandleStyle;
  language: Language;
  /** Absent: the panel shows no theme choice. */
  theme?: Theme;
  onThemeChange?(value: Theme): void;
  onBgVariantChange(value: BgVariant): void;
  onBgGapChange(value: number): void;
  onBgSizeChange(value: number): void;
  onHandleStyleChange(value: HandleStyle): void;
  onLanguageChange(value: Language): void;
  showWatermark: boolean;
  onShowWatermarkChange(value: boolean): void;
  pngScale: PngScale;
  onPngScaleChange(value: PngScale): void;
  transparentBackground: boolean;
  onTransparentBackgroundChange(value: boolean): void;
  onAbout(): void;
  t: UiText;
}

// Drawn again only when what it shows changes: a node being dragged changes its record on every frame.
export const PropertiesPanel = memo(function PropertiesPanel(props: PropertiesPanelProps) {
  const { view, t } = props;
  let body: ReactNode = null;
  if (view.kind === 'settings') body = <CanvasSettings {...props} />;
  else if (view.kind === 'node') body = <NodeProperties node={view.node} t={t} onUpdateNode={props.onUpdateNode} />;
  else if (view.kind === 'edge')
    body = <EdgeProperties edge={view.edge} ends={view.ends} t={t} onUpdateEdge={props.onUpdateEdge} />;
  else if (view.kind === 'nodes') body = <ManyNodes nodes={view.nodes} t={t} onUpdateNodes={props.onUpdateNodes} />;
  else if (view.kind === 'edges') body = <ManyEdges edges={view.edges} t={t} onUpdateEdges={props.onUpdateEdges} />;
  return <div className="pm-properties">{body}</div>;
});

/** The form controls a row's caption names (a row of swatches names each swatch by its own). */
const NAMED_CONTROLS = new Set<unknown>(['select', 'input', 'textarea']);

function Row({ label, className, children }: { label: ReactNode; className?: string; children: ReactNode }) {
  const id = useId();
  const named = Children.map(children, (child) =>
    isValidElement<{ 'aria-labelledby'?: string }>(child) &&
    (NAMED_CONTROLS.has(child.type) || child.type === LabelField)
      ? cloneElement(child, { 'aria-labelledby': id })
      : child,
  );
  return (
    <div className={className ? `pm-row ${className}` : 'pm-row'}>
      <div className="pm-row-label" id={id}>
        {label}
      </div>
      {named}
    </div>
  );
}

function CheckRow({ checked, onChange, text }: { checked: boolean; onChange(v: boolean): void; text: string }) {
  return (
    <div className="pm-row">
      <label className="pm-check">
        <input type="checkbox" checked={checked} onChange={(e) => onChange(e.currentTarget.checked)} />
        {text}
      </label>
    </div>
  );
}

function CanvasSettings(p: PropertiesPanelProps) {
  const { t } = p;
  return (
    <>
      <h3 className="pm-heading pm-heading-muted">{t('background')}</h3>
      <Row label={t('pattern')}>
        <select
          className="pm-field"
          value={p.bgVariant}
          onChange={(e) => p.onBgVariantChange(e.currentTarget.value as BgVariant)}
        >
          {bgVariants.map((v) => (
            <option key={v} value={v}>
              {t(v)}
            </option>
          ))}
        </select>
      </Row>
      {p.bgVariant !== 'none' && (
        <>
          <Row label={t('gap')}>
            <input
              className="pm-slider"
              type="range"
              min={BG_GAP_RANGE.min}
              max={BG_GAP_RANGE.max}
              step={BG_GAP_RANGE.step}
              value={p.bgGap}
              onChange={(e) => p.onBgGapChange(Number(e.currentTarget.value))}
            />
            <div className="pm-slider-value">{`${p.bgGap}px`}</div>
          </Row>
          <Row label={t('size')}>
            <input
              className="pm-slider"
              type="range"
              min={BG_SIZE_RANGE.min}
              max={BG_SIZE_RANGE.max}
              step={BG_SIZE_RANGE.step}
              value={p.bgSize}
              onChange={(e) => p.onBgSizeChange(Number(e.currentTarget.value))}
            />
            <div className="pm-slider-value">{String(p.bgSize)}</div>
          </Row>
        </>
      )}
      <Row label={t('nodeHandleStyle')} className="pm-row-spaced">
        <div className="pm-choice-row pm-choice-row-3">
          {handleStyles.map((h) => (
            <button
              key={h.value}
              type="button"
              className={h.value === p.handleStyleType ? 'pm-choice pm-choice-active' : 'pm-choice'}
              aria-pressed={h.value === p.handleStyleType}
              onClick={() => p.onHandleStyleChange(h.value)}
            >
              <span className="pm-handle-swatch" style={{ background: h.fill, borderColor: h.border }} />
              <span className="pm-handle-caption">{t(h.key)}</span>
            </button>
          ))}
        </div>
      </Row>
      <Row label={t('language')} className="pm-row-spaced">
        <div className="pm-choice-row pm-choice-row-2">
          {(
            [
              ['en', 'English'],
              ['zh', '中文'],
            ] as const
          ).map(([value, caption]) => (
            <button
              key={value}
              type="button"
              className={value === p.language ? 'pm-choice pm-choice-active' : 'pm-choice'}
              aria-pressed={value === p.language}
              onClick={() => p.onLanguageChange(value)}
            >
              <span className="pm-language-caption">{caption}</span>
            </button>
          ))}
        </div>
      </Row>
      {p.theme && (
        <Row label={t('theme')} className="pm-row-spaced">
          <div className="pm-choice-row pm-choice-row-3">
            {(
              [
                ['system', 'themeSystem'],
                ['light', 'themeLight'],
                ['dark', 'themeDark'],
              ] as const
            ).map(([value, key]) => (
              <button
                key={value}
                type="button"
                className={value === p.theme ? 'pm-choice pm-choice-active' : 'pm-choice'}
                aria-pressed={value === p.theme}
                onClick={() => p.onThemeChange?.(value)}
              >
                <span className="pm-theme-caption">{t(key)}</span>
              </button>
            ))}
          </div>
        </Row>
      )}
      <CheckRow checked={p.showWatermark} onChange={p.onShowWatermarkChange} text={t('exportWatermark')} />
      <Row label={t('pngScale')}>
        <div className="pm-choice-row pm-choice-row-3" role="group" aria-label={t('pngScale')}>
          {PNG_SCALES.map((value) => (
            <button
              key={value}
              type="button"
              className={value === p.pngScale ? 'pm-choice pm-choice-active' : 'pm-choice'}
              aria-pressed={value === p.pngScale}
              onClick={() => p.onPngScaleChange(value)}
            >
              <span className="pm-scale-caption">{`${value}×`}</span>
            </button>
          ))}
        </div>
      </Row>
      <CheckRow
        checked={p.transparentBackground}
        onChange={p.onTransparentBackgroundChange}
        text={t('transparentBackground')}
      />
      <div className="pm-foot">
        <a
          className="pm-panel-about"
          href={__PRODUCT_URL__}
          onAuxClick={(e) => e.preventDefault()}
          onClick={(e) => {
            e.preventDefault();
            p.onAbout();
          }}
        >
          {t('aboutUs')}
        </a>
      </div>
    </>
  );
}

interface NodePropertiesProps {
  node: FlowNode;
  t: UiText;
  onUpdateNode: PropertiesPanelProps['onUpdateNode'];
}

/** The node's fields show its id, type and data only: a move (a new record, the same data) is no change. */
function sameShownNode(a: NodePropertiesProps, b: NodePropertiesProps): boolean {
  return (
    a.t === b.t &&
    a.onUpdateNode === b.onUpdateNode &&
    a.node.id === b.node.id &&
    a.node.type === b.node.type &&
    a.node.data === b.node.data
  );
}

/** A label may hold several lines: the field grows by a row for each. */
function LabelField({
  value,
  onChange,
  ...named
}: {
  value: string;
  onChange(text: string): void;
  'aria-labelledby'?: string;
}) {
  return (
    <textarea
      {...named}
      className="pm-field pm-label-field"
      rows={value.split('\n').length}
      value={value}
      onChange={(e) => onChange(e.currentTarget.value)}
    />
  );
}

const NodeProperties = memo(function NodeProperties({ node, t, onUpdateNode }: NodePropertiesProps) {
  const data = nodeData(node);
  const label = typeof data.label === 'string' ? data.label : '';
  const update = (patch: NodeData, type?: string) => onUpdateNode(node.id, patch, type);
  return (
    <>
      <h3 className="pm-heading">{t('nodeProperties')}</h3>
      <Row label={t('label')}>
        <LabelField value={label} onChange={(text) => update({ label: text })} />
      </Row>
      <Row label={t('shape')}>
        <select
          className="pm-field"
          value={shownShape(node)}
          onChange={(e) => {
            const { patch, type } = shapeSwitch(node, e.currentTarget.value as Shape);
            update(patch, type);
          }}
        >
          {SHAPE_CHOICES.map((choice) => (
            <option key={choice.shape} value={choice.shape}>
              {t(`kind.shape.${choice.shape}`)}
            </option>
          ))}
        </select>
      </Row>
      <Row label={t('borderStyle')}>
        <select
          className="pm-field"
          value={shownBorderStyle(node)}
          onChange={(e) => update({ borderStyle: e.currentTarget.value })}
        >
          {borderStyles.map((v) => (
            <option key={v} value={v}>
              {t(v)}
            </option>
          ))}
        </select>
      </Row>
      <Row label={t('color')}>
        <div className="pm-colors">
          {colorControls.map((control, i) => (
            <ColorSwatch key={i} control={control} tip={colorTooltip(control, t)} data={data} onPatch={update} />
          ))}
        </div>
      </Row>
    </>
  );
}, sameShownNode);

const CONIC = 'conic-gradient(from 180deg, #E11D48, #F59E0B, #10B981, #3B82F6, #8B5CF6, #E11D48)';

function ColorSwatch({
  control,
  tip,
  data,
  onPatch,
}: {
  control: ColorControl;
  tip: string;
  data: NodeData;
  onPatch(p: NodeData): void;
}) {
  const ring = isColorRinged(control, data)
    ? `0 0 0 2px ${hexToRgba(control.color || DEFAULT_BORDER, RING_ALPHA)}`
    : '';
  if (control.kind === 'custom-border' || control.kind === 'custom-color') {
    const kind = control.kind;
    const style: CSSProperties = { background: CONIC };
    return (
      <label className={`pm-swatch pm-swatch-${kind}`} title={tip} style={style}>
        <input
          type="color"
          className="pm-color-input"
          aria-label={tip}
          value={chooserStartColor(kind, data)}
          onChange={(e) => onPatch({ ...pickedColorPatch(kind, e.currentTarget.value) })}
        />
      </label>
    );
  }
  const patch = colorControlPatch(control);
  const hollow = control.kind !== 'solid';
  const style: CSSProperties = hollow
    ? { background: '#fff', boxShadow: [`inset 0 0 0 4px ${control.color}`, ring].filter(Boolean).join(', ') }
    : { background: control.color, boxShadow: ring || undefined };
  return (
    <button
      type="button"
      className={`pm-swatch pm-swatch-${control.kind}`}
      title={tip}
      aria-label={tip}
      aria-pressed={ring !== ''}
      style={style}
      onClick={() => patch && onPatch({ ...patch })}
    />
  );
}

function EdgeProperties({
  edge,
  ends,
  t,
  onUpdateEdge,
}: {
  edge: FlowEdge;
  /** The two nodes' labels ("Start → End"). */
  ends?: string;
  t: UiText;
  onUpdateEdge: PropertiesPanelProps['onUpdateEdge'];
}) {
  const update = (patch: Partial<FlowEdge>) => onUpdateEdge(edge.id, patch);
  const setData = (key: 'markerType' | 'lineStyle', value: string) =>
    update(edgeDataPatch(edge, key, value) as { data: EdgeData });
  return (
    <>
      <h3 className="pm-heading">{t('edgeProperties')}</h3>
      {ends && <div className="pm-ident">{ends}</div>}
      <Row label={t('label')}>
        <LabelField
          value={typeof edge.label === 'string' ? edge.label : ''}
          onChange={(text) => update({ label: text })}
        />
      </Row>
      <Row label={t('type')}>
        <select
          className="pm-field"
          value={shownEdgeType(edge)}
          onChange={(e) => {
            const patch = edgeTypePatch(edge, e.currentTarget.value);
            if (patch) update(patch);
          }}
        >
          {edgePathTypes.map((o) => (
            <option key={o.value} value={o.value}>
              {t(o.key)}
            </option>
          ))}
        </select>
      </Row>
      <Row label={t('arrow')}>
        <select
          className="pm-field"
          value={shownMarker(edge)}
          onChange={(e) => setData('markerType', e.currentTarget.value)}
        >
          {edgeMarkerTypes.map((o) => (
            <option key={o.value} value={o.value}>
              {t(o.key)}
            </option>
          ))}
        </select>
      </Row>
      <Row label={t('line')}>
        <select
          className="pm-field"
          value={shownLineStyle(edge)}
          onChange={(e) => setData('lineStyle', e.currentTarget.value)}
        >
          {lineStyles.map((v) => (
            <option key={v} value={v}>
              {t(v)}
            </option>
          ))}
        </select>
      </Row>
      <CheckRow checked={edge.animated === true} onChange={(v) => update({ animated: v })} text={t('animated')} />
    </>
  );
}

/** What a drop-down shows for several records: their common value, or an empty "—" entry when they differ. */
const MIXED = '';

function MixedOption({ value }: { value: string | null }) {
  return value === null ? (
    <option value={MIXED} disabled>
      —
    </option>
  ) : null;
}

/** The fields several selected nodes share; each change applies to all of them as one step. */
function ManyNodes({
  nodes,
  t,
  onUpdateNodes,
}: {
  nodes: readonly FlowNode[];
  t: UiText;
  onUpdateNodes: PropertiesPanelProps['onUpdateNodes'];
}) {
  const shape = sharedValue(nodes, shownShape);
  const border = sharedValue(nodes, shownBorderStyle);
  const all = (patch: NodeData) => onUpdateNodes(nodes.map((n) => ({ id: n.id, patch: { ...patch } })));
  return (
    <>
      <h3 className="pm-heading">{t('nodeProperties')}</h3>
      {/* The nodes by their text: ids appear nowhere in the interface. */}
      <div className="pm-ident">{nodes.map((n) => nodeCaption(n)).join(', ')}</div>
      <Row label={t('shape')}>
        <select
          className="pm-field"
          value={shape ?? MIXED}
          onChange={(e) => {
            const chosen = e.currentTarget.value as Shape;
            onUpdateNodes(nodes.map((n) => ({ id: n.id, ...shapeSwitch(n, chosen) })));
          }}
        >
          <MixedOption value={shape} />
          {SHAPE_CHOICES.map((choice) => (
            <option key={choice.shape} value={choice.shape}>
              {t(`kind.shape.${choice.shape}`)}
            </option>
          ))}
        </select>
      </Row>
      <Row label={t('borderStyle')}>
        <select
          className="pm-field"
          value={border ?? MIXED}
          onChange={(e) => all({ borderStyle: e.currentTarget.value })}
        >
          <MixedOption value={border} />
          {borderStyles.map((v) => (
            <option key={v} value={v}>
              {t(v)}
            </option>
          ))}
        </select>
      </Row>
      <Row label={t('color')}>
        <div className="pm-colors">
          {colorControls.map((control, i) => (
            <ColorSwatch
              key={i}
              control={control}
              tip={colorTooltip(control, t)}
              // A ring only when every node wears it; a chooser opens at the first node's colour.
              data={nodes.every((n) => isColorRinged(control, nodeData(n))) ? nodeData(nodes[0]!) : {}}
              onPatch={all}
            />
          ))}
        </div>
      </Row>
    </>
  );
}

/** The fields several selected connections share; each change applies to all of them as one step. */
function ManyEdges({
  edges,
  t,
  onUpdateEdges,
}: {
  edges: readonly FlowEdge[];
  t: UiText;
  onUpdateEdges: PropertiesPanelProps['onUpdateEdges'];
}) {
  const type = sharedValue(edges, shownEdgeType);
  const marker = sharedValue(edges, shownMarker);
  const line = sharedValue(edges, shownLineStyle);
  const animated = sharedValue(edges, (e) => e.animated === true);
  const setData = (key: 'markerType' | 'lineStyle', value: string) =>
    onUpdateEdges(edges.map((e) => ({ id: e.id, patch: edgeDataPatch(e, key, value) as { data: EdgeData } })));
  return (
    <>
      <h3 className="pm-heading">{t('edgeProperties')}</h3>
      {/* The connections by their labels ("—" for one without): ids appear nowhere in the interface. */}
      <div className="pm-ident">
        {edges.map((e) => (typeof e.label === 'string' && e.label.trim() !== '' ? e.label : '—')).join(', ')}
      </div>
      <Row label={t('type')}>
        <select
          className="pm-field"
          value={type ?? MIXED}
          onChange={(e) => {
            const value = e.currentTarget.value;
            const changes = edges.flatMap((edge) => {
              const patch = edgeTypePatch(edge, value);
              return patch ? [{ id: edge.id, patch }] : [];
            });
            if (changes.length > 0) onUpdateEdges(changes);
          }}
        >
          <MixedOption value={type} />
          {edgePathTypes.map((o) => (
            <option key={o.value} value={o.value}>
              {t(o.key)}
            </option>
          ))}
        </select>
      </Row>
      <Row label={t('arrow')}>
        <select
          className="pm-field"
          value={marker ?? MIXED}
          onChange={(e) => setData('markerType', e.currentTarget.value)}
        >
          <MixedOption value={marker} />
          {edgeMarkerTypes.map((o) => (
            <option key={o.value} value={o.value}>
              {t(o.key)}
            </option>
          ))}
        </select>
      </Row>
      <Row label={t('line')}>
        <select
          className="pm-field"
          value={line ?? MIXED}
          onChange={(e) => setData('lineStyle', e.currentTarget.value)}
        >
          <MixedOption value={line} />
          {lineStyles.map((v) => (
            <option key={v} value={v}>
              {t(v)}
            </option>
          ))}
        </select>
      </Row>
      <CheckRow
        checked={animated === true}
        onChange={(v) => onUpdateEdges(edges.map((e) => ({ id: e.id, patch: { animated: v } })))}
        text={t('animated')}
      />
    </>
  );
}
