// The page's boot: marks the root element as this application's and applies
// the platform, the stored appearance and the stored palette, waits (in the
// desktop host) for the interface font to be fitted to the machine, since the
// first layout is what pays for the families it lacks, then mounts the frame.
import { interfaceFontFitted } from "./interfaceFontAsk";
import { createRoot } from "react-dom/client";
import { EditorApp } from "./EditorApp";
import { bootPage } from "./appearance/bootPage";
import "../assets/orvane.css";
import "../assets/print.css";

/** How long the first render waits for the shell's answer on the interface font. */
const FONT_ANSWER_WAIT_MS = 250;

bootPage();
// A promise chain rather than a top-level await: a module that awaits at its
// top level keeps the bundler from folding the shared framework code into this
// script, and the web view then fetches those pieces only once this script is
// parsed (its memory cache is off, so the preloaded copies are not reused).
void interfaceFontFitted(FONT_ANSWER_WAIT_MS).then(() => {
  createRoot(document.getElementById("root")!).render(<EditorApp />);
});
