// The account service's origin: a build setting (VITE_ACCOUNT_ORIGIN in the
// build's environment), an HTTPS origin by default.

const configured: unknown = import.meta.env.VITE_ACCOUNT_ORIGIN;

export const ACCOUNT_ORIGIN: string =
  typeof configured === "string" && configured !== "" ? configured.replace(/\/+$/, "") : "https://account.haldenor.example";
