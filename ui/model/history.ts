// Undo and redo as whole-document snapshots.
//
// Each snapshot is a deep copy taken when it entered the history, so nothing done
// to the document in edit afterwards can reach it. Two documents count as the same
// state when their compact JSON texts are equal; the text of the newest undo step
// is kept so that a push serialises only the state it is given.

import { deepCopy, type DiagramDocument } from "./document";

/** The most undo steps kept; the oldest is dropped beyond it. */
export const HISTORY_LIMIT = 80;

export class History {
  /** Undo steps, oldest first; the last is what the next undo restores. */
  private past: DiagramDocument[] = [];
  /** Redo steps; the last is what the next redo restores. */
  private future: DiagramDocument[] = [];
  /** JSON text of the last element of `past`, or null when `past` is empty. */
  private last: string | null = null;

  /** Records the document as it stands before an edit, unless it is already the newest step. */
  push(state: DiagramDocument): void {
    const text = JSON.stringify(state);
    if (this.past.length > 0 && text === this.last) return;
    this.past.push(deepCopy(state));
    if (this.past.length > HISTORY_LIMIT) this.past.shift();
    this.future = [];
    this.last = text;
  }

  /** Moves one step back: returns the document to show, or null when there is no undo step. */
  undo(current: DiagramDocument): DiagramDocument | null {
    const step = this.past.pop();
    if (step === undefined) return null;
    this.future.push(deepCopy(current));
    const newest = this.past[this.past.length - 1];
    this.last = newest === undefined ? null : JSON.stringify(newest);
    return step;
  }

  /** Moves one step forward: returns the document to show, or null when there is no redo step. */
  redo(current: DiagramDocument): DiagramDocument | null {
    const step = this.future.pop();
    if (step === undefined) return null;
    this.past.push(deepCopy(current));
    this.last = JSON.stringify(current);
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
    this.last = null;
  }
}
