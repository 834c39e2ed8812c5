// Letting go of the many images an export draws a page from. Each image of an
// SVG text is a document of its own in the web view, and WebKit frees the
// images let go of only when the page next finishes loading something, all in
// one step: the few hundred of a page of many objects held the window for a
// few hundred milliseconds, at the start of the next export. Let go of a group
// at a time, each group followed by a small load, they are freed a group at a
// time, with pauses between.

/** Images let go of at a time: freeing one takes one to a few milliseconds. */
export const RELEASE_GROUP = 8;

/**
 * Releases the images in groups of `group`, in order. After each group, when
 * there are more than one, `settle` loads something small, so that the engine
 * frees that group then; `pause` lets the page answer between groups.
 */
export async function releaseInGroups<T>(
  images: readonly T[],
  release: (image: T) => void,
  settle: () => Promise<void>,
  pause: () => Promise<void>,
  group = RELEASE_GROUP,
): Promise<void> {
  if (images.length <= group) {
    for (const image of images) release(image);
    return;
  }
  for (let i = 0; i < images.length; i += group) {
    for (const image of images.slice(i, i + group)) release(image);
    await settle();
    await pause();
  }
}
