import { useId, useState } from "react";
import { PRODUCT_NAME } from "./identity";
import { DialogShell } from "./DialogShell";
import { markTipsSeen, TIPS } from "./tips";

export interface TipsDialogProps {
  onClose: () => void;
}

/** The first-run tips, one at a time from the first; every way out marks them seen. */
export function TipsDialog({ onClose }: TipsDialogProps) {
  const headingId = useId();
  const [index, setIndex] = useState(0);
  const tip = TIPS[index];
  const last = index === TIPS.length - 1;

  const finish = () => {
    markTipsSeen();
    onClose();
  };

  return (
    <DialogShell className="unsaved-dialog tips-dialog" labelledBy={headingId} onBackdrop={finish}>
      <p className="tips-kicker">Welcome to {PRODUCT_NAME}</p>
      <h2 id={headingId}>{tip.title}</h2>
      <p>{tip.body}</p>
      <p className="tips-count">
        {`${index + 1} of ${TIPS.length}`}
      </p>
      <div className="unsaved-actions">
        <button type="button" className="text-btn" onClick={finish}>
          Close
        </button>
        {last ? (
          <button type="button" className="primary-btn" onClick={finish}>
            Get started
          </button>
        ) : (
          <button type="button" className="primary-btn" onClick={() => setIndex((i) => Math.min(i + 1, TIPS.length - 1))}>
            Next
          </button>
        )}
      </div>
    </DialogShell>
  );
}
