// The page's boot: the root element's marker, platform, appearance and
// palette first, then the frame.
import { createRoot } from "react-dom/client";
import { EditorApp } from "./EditorApp";
import { bootPage } from "./appearance/bootPage";
import "../assets/orvane.css";
import "../assets/frame.css";

bootPage();
createRoot(document.getElementById("root")!).render(<EditorApp />);
