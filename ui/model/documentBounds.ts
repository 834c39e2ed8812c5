// How much a document may hold: the bounds that the file reader opens
// (files/documentLimits, which says why) and that every edit keeps
// (editor/editLimits), so that whatever the editor holds can be saved and
// opened again.

export const MAX_PAGES = 1000;
export const MAX_LAYERS_PER_PAGE = 1000;
/** Shapes and connectors of one page. */
export const MAX_OBJECTS_PER_PAGE = 25_000;
/** Shapes, connectors and layers of all pages together. */
export const MAX_RECORDS = 100_000;
/** UTF-16 code units of any one text: a shape's text, a label, a name, an identifier. */
export const MAX_TEXT_LENGTH = 1_000_000;
