// Undo and redo as whole-document snapshots.
//
// Two documents count as the same state when their compact JSON texts are equal.
// The texts are not built: `sameJson` walks both values and answers exactly what
// comparing their texts would, skipping every record the two documents share, so
// a push after an ordinary edit costs time in proportion to what the edit changed.
//
// Snapshots are the document values themselves, not deep copies. Documents are
// immutable in use (every edit builds new containers and shares the records it
// did not change), so a snapshot cannot be reached by later edits, and sharing
// keeps both the cost of a push and the memory of 80 steps proportional to what
// changed rather than to the size of the document. Development and test builds
// freeze every document that enters the history, so code that changes a record
// in place, which would corrupt an undo step, fails loudly there.

import type { DiagramDocument } from "./document";

/** The most undo steps kept; the oldest is dropped beyond it. */
export const HISTORY_LIMIT = 80;

export class History {
  /** Undo steps, oldest first; the last is what the next undo restores. */
  private past: DiagramDocument[] = [];
  /** Redo steps; the last is what the next redo restores. */
  private future: DiagramDocument[] = [];
  /** Records the document as it stands before an edit, unless it is already the newest step. */
  push(state: DiagramDocument): void {
    const newest = this.past[this.past.length - 1];
    if (newest !== undefined && sameJson(state, newest)) return;
    this.past.push(keep(state));
    if (this.past.length > HISTORY_LIMIT) this.past.shift();
    this.future = [];
  }

  /** Moves one step back: returns the document to show, or null when there is no undo step. */
  undo(current: DiagramDocument): DiagramDocument | null {
    const step = this.past.pop();
    if (step === undefined) return null;
    this.future.push(keep(current));
    return step;
  }

  /** Moves one step forward: returns the document to show, or null when there is no redo step. */
  redo(current: DiagramDocument): DiagramDocument | null {
    const step = this.future.pop();
    if (step === undefined) return null;
    this.past.push(keep(current));
    return step;
  }

  canUndo(): boolean {
    return this.past.length > 0;
  }

  canRedo(): boolean {
    return this.future.length > 0;
  }

  /** Forgets every step. */
  clear(): void {
    this.past = [];
    this.future = [];
  }
}

/** The document as a snapshot; frozen in development and test builds. */
function keep(doc: DiagramDocument): DiagramDocument {
  if (import.meta.env.DEV) deepFreeze(doc);
  return doc;
}

/**
 * Freezes a value and everything below it. Children are frozen before their
 * container, so a frozen container marks a finished subtree: records shared with
 * an earlier snapshot are skipped and each push visits only what is new.
 */
export function deepFreeze(value: unknown): void {
  if (typeof value !== "object" || value === null || Object.isFrozen(value)) return;
  if (Array.isArray(value)) {
    for (let i = 0; i < value.length; i++) deepFreeze(value[i]);
  } else {
    const record = value as Record<string, unknown>;
    for (const key in record) deepFreeze(record[key]);
  }
  Object.freeze(value);
}

// ---------------------------------------------------------------------------
// JSON-text equality without the texts

const NULL = 0; // null, or a number that is not finite (written as null)
const SKIP = 1; // undefined, a function or a symbol (no key in an object, null in an array)
const NUMBER = 2;
const STRING = 3;
const BOOLEAN = 4;
const ARRAY = 5;
const OBJECT = 6;

/**
 * The value the JSON writer puts in place of `value` when it is found under `key`:
 * the result of its `toJSON`, if it has one, and boxed primitives unwrapped.
 */
function written(value: unknown, key: string): unknown {
  if ((typeof value === "object" && value !== null) || typeof value === "bigint") {
    const toJSON = (value as { toJSON?: unknown }).toJSON;
    if (typeof toJSON === "function") value = toJSON.call(value, key);
  }
  if (typeof value === "object" && value !== null) {
    if (value instanceof Number) return Number(value);
    if (value instanceof String) return String(value);
    if (value instanceof Boolean) return value.valueOf();
  }
  return value;
}

/** The kind of text a value resolved by `written` produces. */
function jsonKind(value: unknown): number {
  switch (typeof value) {
    case "number":
      return Number.isFinite(value) ? NUMBER : NULL;
    case "string":
      return STRING;
    case "boolean":
      return BOOLEAN;
    case "object":
      if (value === null) return NULL;
      return Array.isArray(value) ? ARRAY : OBJECT;
    case "bigint":
      // The JSON writer cannot write it either.
      throw new TypeError("Do not know how to serialize a BigInt");
    default:
      // undefined, functions and symbols
      return SKIP;
  }
}

/** True exactly when JSON.stringify(a) === JSON.stringify(b); values that are the same object are not walked. */
export function sameJson(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  return same(written(a, ""), written(b, ""), false);
}

/** Compares two values already resolved by `written`. */
function same(a: unknown, b: unknown, inArray: boolean): boolean {
  if (a === b) return true;
  let ka = jsonKind(a);
  let kb = jsonKind(b);
  if (inArray) {
    if (ka === SKIP) ka = NULL;
    if (kb === SKIP) kb = NULL;
  }
  if (ka !== kb) return false;
  switch (ka) {
    case NULL:
    case SKIP:
      return true;
    case ARRAY: {
      const x = a as unknown[];
      const y = b as unknown[];
      if (x.length !== y.length) return false;
      for (let i = 0; i < x.length; i++) {
        if (x[i] === y[i]) continue;
        const key = String(i);
        if (!same(written(x[i], key), written(y[i], key), true)) return false;
      }
      return true;
    }
    case OBJECT:
      return sameFields(a as Record<string, unknown>, b as Record<string, unknown>);
    default:
      // Numbers, texts and booleans that are not === differ (0 and -0 are ===).
      return false;
  }
}

/** The written keys (those whose values are not skipped) agree in order and value. */
function sameFields(a: Record<string, unknown>, b: Record<string, unknown>): boolean {
  const keysA = Object.keys(a);
  const keysB = Object.keys(b);
  let i = 0;
  let j = 0;
  for (;;) {
    let va: unknown;
    let vb: unknown;
    for (; i < keysA.length; i++) {
      va = written(a[keysA[i]], keysA[i]);
      if (jsonKind(va) !== SKIP) break;
    }
    for (; j < keysB.length; j++) {
      vb = written(b[keysB[j]], keysB[j]);
      if (jsonKind(vb) !== SKIP) break;
    }
    if (i === keysA.length || j === keysB.length) return i === keysA.length && j === keysB.length;
    if (keysA[i] !== keysB[j] || !same(va, vb, false)) return false;
    i++;
    j++;
  }
}
