import { createRoot } from "react-dom/client";

function Placeholder() {
  return <div id="tq-app">TQ Orvane</div>;
}

createRoot(document.getElementById("root")!).render(<Placeholder />);
