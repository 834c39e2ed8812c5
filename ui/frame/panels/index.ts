// The frame's panels and bars. All but the zoom bar are memoised: the frame renders again on every
// zoom and pan step, and a panel rendered again rewrites its inputs' attributes even when nothing
// changed, which makes a window painted without a GPU repaint the side column with the canvas.
export { DrawingToolbar, type DrawingToolbarProps } from "./DrawingToolbar";
export { FormatPanel, type FormatPanelProps } from "./FormatPanel";
export { LayersPanel, type LayersPanelProps } from "./LayersPanel";
export { PageTabs, type PageTabsProps } from "./PageTabs";
export { StencilPalette, type StencilPaletteProps } from "./StencilPalette";
export { ZoomBar, type ZoomBarProps, zoomPercent } from "./ZoomBar";
export { FILL_SWATCHES, LINE_SWATCHES, STENCIL_GROUPS, STENCILS, TOOLBAR_SHAPES, type Stencil, type ToolbarShape } from "./catalogue";
