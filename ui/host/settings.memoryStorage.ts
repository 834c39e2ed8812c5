// An in-memory Storage for tests, which run without a page.

/** A small in-memory Storage; `failing` makes every call throw. */
export class MemoryStorage implements Storage {
  private data = new Map<string, string>();
  constructor(private readonly failing = false) {}
  get length() {
    this.check();
    return this.data.size;
  }
  private check() {
    if (this.failing) throw new Error("storage unavailable");
  }
  clear() {
    this.check();
    this.data.clear();
  }
  getItem(key: string) {
    this.check();
    return this.data.has(key) ? this.data.get(key)! : null;
  }
  key(index: number) {
    this.check();
    return [...this.data.keys()][index] ?? null;
  }
  removeItem(key: string) {
    this.check();
    this.data.delete(key);
  }
  setItem(key: string, value: string) {
    this.check();
    this.data.set(key, String(value));
  }
}
