// Work under way, shown in the status line in place of its text while it
// lasts (an export's progress). The status text itself stays as the flows
// set it: when the work ends, the line shows that text again. Of several
// pieces of work at once, the line shows the one that spoke last.
import { useSyncExternalStore } from "react";

export interface StatusActivity {
  show(text: string): void;
  end(): void;
}

export class StatusActivities {
  private readonly texts = new Map<number, string>();
  private readonly listeners = new Set<() => void>();
  private next = 0;
  private text: string | null = null;

  /** A new piece of work; it shows nothing until it says so. */
  begin(): StatusActivity {
    const id = this.next++;
    return {
      show: (text) => {
        // Re-inserted, so that it counts as the latest.
        this.texts.delete(id);
        this.texts.set(id, text);
        this.changed();
      },
      end: () => {
        if (this.texts.delete(id)) this.changed();
      },
    };
  }

  /** The text to show in place of the status, or nothing. */
  current = (): string | null => this.text;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private changed(): void {
    let last: string | null = null;
    for (const text of this.texts.values()) last = text;
    this.text = last;
    for (const listener of this.listeners) listener();
  }
}

/** The activity's current text, re-rendering only the component that shows it. */
export function useStatusActivity(activities: StatusActivities): string | null {
  return useSyncExternalStore(activities.subscribe, activities.current);
}
