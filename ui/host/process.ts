// The unsaved state mirrored to the host, the permission to end the process,
// and the restart after an update.
import { invoke, isNativeHost } from "./bridge";

/** Mirrors the unsaved state to the host; does nothing outside it and never fails. */
export async function setDocumentDirty(dirty: boolean): Promise<void> {
  if (!isNativeHost()) return;
  try {
    await invoke<null>("set_document_dirty", { dirty });
  } catch {
    // The host keeps its previous value.
  }
}

/** Allows the host to end the process; does nothing outside the host. */
export async function permitExit(): Promise<void> {
  if (!isNativeHost()) return;
  await invoke<null>("permit_exit");
}

/** Allows the host to end the process and asks it to end; does nothing outside the host. */
export async function allowAppExit(): Promise<void> {
  if (!isNativeHost()) return;
  await invoke<null>("allow_app_exit");
}

/** Restarts the application; the host lets it through even with unsaved changes. */
export async function restartApp(): Promise<void> {
  await invoke<null>("plugin:process|restart");
}
