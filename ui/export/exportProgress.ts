// An export's progress in the status line. Short exports show nothing; one
// that is still working after a second shows the step it has reached, in
// place of the status text, until its bytes are made. The line itself
// belongs to the export's flow, which ends it once the export's outcome is
// in the status text.

/** Reports the step an export has reached, in plain words ("drawing the page"). */
export type ExportStep = (words: string) => void;

/** A text shown in the status line while some work lasts. */
export interface ProgressLine {
  show(text: string): void;
  end(): void;
}

/** How long an export works before it shows its progress. */
export const PROGRESS_DELAY_MS = 1000;

export interface ExportProgress {
  step: ExportStep;
  end(): void;
}

/** The progress of exporting the file `name`, shown on `line` once the delay has passed, until `end`. */
export function exportProgress(name: string, line: ProgressLine | null, delayMs = PROGRESS_DELAY_MS): ExportProgress {
  let words = "preparing";
  let shown = false;
  const show = () => line?.show(`Exporting ${name}: ${words}…`);
  const timer = setTimeout(() => {
    shown = true;
    show();
  }, delayMs);
  return {
    step(next) {
      words = next;
      if (shown) show();
    },
    end() {
      clearTimeout(timer);
    },
  };
}
