// Configuration for the benchmark files under bench/ (kept apart from the unit
// tests, which live beside the code under ui/). Each benchmark prints its own
// figures; run one with
//   npx vitest run --config bench/vitest.bench.config.ts bench/<name>.bench.ts
import { defineConfig } from "vitest/config";
import { fileURLToPath } from "node:url";

export default defineConfig({
  test: {
    root: fileURLToPath(new URL("..", import.meta.url)),
    include: ["bench/**/*.bench.ts"],
    environment: "node",
    testTimeout: 600_000,
    // Figures go straight to the terminal, unbuffered and in order.
    disableConsoleIntercept: true,
  },
});
