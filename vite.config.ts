import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";

const here = (p: string) => fileURLToPath(new URL(p, import.meta.url));

// The page lives in ui/assets; the rest of ui/ is reached through relative imports.
// The build goes to build/ui, from where the native build embeds it.
export default defineConfig({
  root: here("./ui/assets"),
  base: "./",
  plugins: [react()],
  build: {
    outDir: here("./build/ui"),
    emptyOutDir: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4096,
  },
  server: { host: "127.0.0.1", port: 1424, strictPort: true, fs: { allow: [here("./ui"), here("./node_modules")] } },
  test: {
    root: here("."),
    include: ["ui/**/*.test.ts", "ui/**/*.test.tsx"],
    environment: "node",
    // A guard against hangs, not a speed check: the fuzz tests take seconds on a small machine.
    testTimeout: 30000,
  },
});
