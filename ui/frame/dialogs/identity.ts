// The product identity shown by the About dialog and the tips.

export const PRODUCT_NAME = "TQ Orvane";

/** The About dialog's texts: who makes the product, its family and the maker's website. */
export const ABOUT_IDENTITY = {
  makerName: "Haldenor",
  familyName: "TQ Apps",
  copyright: "\u00A9 2025 Haldenor. All rights reserved.",
  website: { text: "haldenor.example", url: "https://haldenor.example/" },
} as const;

export const MADE_BY_LINE = `${PRODUCT_NAME} is made by ${ABOUT_IDENTITY.makerName}`;
export const FAMILY_LINE = `${PRODUCT_NAME} is part of ${ABOUT_IDENTITY.familyName}\u2122`;
