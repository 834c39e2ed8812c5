import { createRoot } from "react-dom/client";
import { EditorApp } from "../editor/EditorApp";
import { bootPage } from "./appearance/bootPage";
import "../assets/orvane.css";

bootPage();
createRoot(document.getElementById("root")!).render(<EditorApp />);
