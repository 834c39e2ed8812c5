// The product's name as a wordmark: the short "TQ" prefix set apart from the rest.

export interface WordmarkProps {
  name: string;
  size?: "title" | "about";
}

/** Splits "TQ <rest>" into the prefix and the rest; other names stay whole. */
export function splitWordmark(name: string): { prefix: string | null; rest: string } {
  const m = /^TQ\s+(.+)$/s.exec(name);
  return m ? { prefix: "TQ", rest: m[1] } : { prefix: null, rest: name };
}

export function Wordmark({ name, size = "title" }: WordmarkProps) {
  const { prefix, rest } = splitWordmark(name);
  return (
    <span className={`wordmark wordmark-${size}`} aria-label={name}>
      {prefix !== null && (
        <>
          <span className="wordmark-in">{prefix}</span>{" "}
        </>
      )}
      <span className="wordmark-rest">{rest}</span>
    </span>
  );
}
