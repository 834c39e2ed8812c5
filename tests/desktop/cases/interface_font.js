// The interface font in the real window: the root element carries the stack as
// this machine draws it (EXPECTED, from fontconfig's own tool), and text set in
// it measures exactly as in the style sheet's whole stack (FULL), at the sizes
// and weights the frame uses.
const root = document.documentElement;
for (let i = 0; i < 200 && !document.querySelector(".orvane-canvas"); i++) await test.sleep(50);
const names = (value) => value.split(",").map((s) => s.trim().replace(/^["']|["']$/g, "")).filter(Boolean);
const fitted = names(getComputedStyle(root).getPropertyValue("--font-ui"));
if (JSON.stringify(fitted) !== JSON.stringify(EXPECTED)) {
  return "interface font " + JSON.stringify(fitted) + ", expected " + JSON.stringify(EXPECTED);
}
const differ = [];
for (const weight of [400, 500, 600, 700]) {
  for (const size of [10, 11, 12, 13, 15, 18]) {
    const [whole, narrowed] = [FULL, "var(--font-ui)"].map((family) => {
      const span = document.createElement("span");
      span.textContent = "Shapes, connectors & pages: Wy 0123456789 \u2014 \u2026";
      span.style.cssText = `position: absolute; white-space: pre; font: ${weight} ${size}px ${family}`;
      document.body.append(span);
      const width = span.getBoundingClientRect().width;
      span.remove();
      return width;
    });
    if (whole !== narrowed) differ.push(`${weight} ${size}px: ${whole} against ${narrowed}`);
  }
}
return differ.length ? "text measures otherwise: " + differ.join("; ") : "ok";
