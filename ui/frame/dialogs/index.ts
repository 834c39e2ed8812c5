export { AboutDialog, type AboutDialogProps } from "./AboutDialog";
export { PromptDialog, type PromptDialogProps } from "./PromptDialog";
export { RecentFilesDialog, type RecentFilesDialogProps, type RecentFileEntry } from "./RecentFilesDialog";
export { TemplateDialog, type TemplateDialogProps } from "./TemplateDialog";
export { TipsDialog, type TipsDialogProps } from "./TipsDialog";
export { TIPS, TIPS_SEEN_KEY, markTipsSeen, tipsNotSeen, type Tip } from "./tips";
export { Wordmark, splitWordmark, type WordmarkProps } from "./Wordmark";
export { ABOUT_IDENTITY, FAMILY_LINE, MADE_BY_LINE, PRODUCT_NAME } from "./identity";
export { DialogShell, type DialogShellProps } from "./DialogShell";
