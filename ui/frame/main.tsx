// The page's boot: marks the root element as this application's, then mounts the frame.
import { createRoot } from "react-dom/client";
import { EditorApp } from "./EditorApp";
import "../assets/editor.css";
import "../assets/frame.css";

document.documentElement.setAttribute("data-app", "tqorvane");
createRoot(document.getElementById("root")!).render(<EditorApp />);
