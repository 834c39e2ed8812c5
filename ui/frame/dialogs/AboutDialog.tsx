import { useEffect, useId } from "react";
import { APP_VERSION } from "../../model/document";
import { DialogShell } from "./DialogShell";
import { ABOUT_IDENTITY, FAMILY_LINE, MADE_BY_LINE, PRODUCT_NAME } from "./identity";
import { openWebsite } from "../../host/opener";
import { Wordmark } from "./Wordmark";

export interface AboutDialogProps {
  onClose: () => void;
}

/** The About dialog; closes on "Close", a click on the backdrop and Escape anywhere. */
export function AboutDialog({ onClose }: AboutDialogProps) {
  const headingId = useId();

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  return (
    <DialogShell labelledBy={headingId} onBackdrop={() => onClose()}>
      <img className="about-icon" src="/tqorvane-icon.png" width={48} height={48} alt="" />
      <h2 id={headingId} className="about-wordmark">
        <Wordmark name={PRODUCT_NAME} size="about" />
      </h2>
      <p className="about-version">Version {APP_VERSION}</p>
      <p>{MADE_BY_LINE}</p>
      <p className="about-copy">{ABOUT_IDENTITY.copyright}</p>
      <p className="about-trademark">{FAMILY_LINE}</p>
      <button type="button" className="link-btn" onClick={() => void openWebsite(ABOUT_IDENTITY.website.url)}>
        {ABOUT_IDENTITY.website.text}
      </button>
      <div>
        <button type="button" className="text-btn" onClick={() => onClose()}>
          Close
        </button>
      </div>
    </DialogShell>
  );
}
