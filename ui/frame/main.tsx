import { createRoot } from "react-dom/client";
import { EditorApp } from "../editor/EditorApp";
import "../assets/editor.css";
import "../assets/print.css";

createRoot(document.getElementById("root")!).render(<EditorApp />);
