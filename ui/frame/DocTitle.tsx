// The document's name in the title bar, with a dot while it has unsaved changes.

export interface DocTitleProps {
  name: string;
  dirty?: boolean;
}

export function DocTitle({ name, dirty = false }: DocTitleProps) {
  return (
    <span className={dirty ? "doc-title is-dirty" : "doc-title"} title={dirty ? `${name} \u2014 unsaved changes` : name}>
      <span className="doc-title-name">{name}</span>
      {dirty && <span className="doc-dirty" aria-label="Unsaved changes" />}
    </span>
  );
}
