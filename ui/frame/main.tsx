// The page's boot: marks the root element as this application's and applies
// the platform, the stored appearance and the stored palette, then mounts the frame.
import { createRoot } from "react-dom/client";
import { EditorApp } from "./EditorApp";
import { bootPage } from "./appearance/bootPage";
import "../assets/orvane.css";
import "../assets/print.css";

bootPage();
createRoot(document.getElementById("root")!).render(<EditorApp />);
