// A file of `size` random bytes, written a few MiB at a time, for the benchmarks
// that move large files.
import { closeSync, openSync, writeSync } from "node:fs";
import { randomFillSync } from "node:crypto";

const MiB = 1024 * 1024;

export function makeRandomFile(path, size) {
  const fd = openSync(path, "w");
  const chunk = Buffer.alloc(Math.min(size, 4 * MiB));
  randomFillSync(chunk);
  for (let left = size; left > 0; left -= chunk.length) writeSync(fd, chunk, 0, Math.min(left, chunk.length));
  closeSync(fd);
}
