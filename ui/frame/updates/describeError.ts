// The text the update prompt shows for a failed installation.

const FALLBACK = "The update could not be installed.";

function isBlank(text: string): boolean {
  return text.trim() === "";
}

/** The message of a failure, as the update prompt shows it (unchanged, untrimmed). */
export function describeError(error: unknown): string {
  if (error instanceof Error && typeof error.message === "string" && !isBlank(error.message)) return error.message;
  if (typeof error === "string") return isBlank(error) ? FALLBACK : error;
  if (error !== null && typeof error === "object") {
    const record = error as Record<string, unknown>;
    for (const field of ["message", "error", "msg", "reason"]) {
      const value = record[field];
      if (typeof value === "string" && !isBlank(value)) return value;
    }
    try {
      const json = JSON.stringify(error);
      if (typeof json === "string" && json !== "{}" && json !== "null") return json;
    } catch {
      // Cyclic or otherwise not serialisable: try its text form.
    }
    try {
      const text = String(error);
      if (text !== "[object Object]") return text;
    } catch {
      // No text form either.
    }
  }
  return FALLBACK;
}
