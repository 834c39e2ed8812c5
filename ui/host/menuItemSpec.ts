// The entries of a context menu, as the editor and the frame's features list them
// and the frame's context menu draws them.

/**
 * One entry of a context menu: a command, a separator line, or an entry that
 * opens a submenu. `id` keys the entry and, for a submenu, names it.
 */
export type MenuItemSpec =
  | { kind: "sep"; id?: string }
  | {
      kind: "item";
      id: string;
      label: string;
      /** Shortcut hint shown at the right. */
      shortcut?: string;
      /** Greyed and not choosable. */
      disabled?: boolean;
      /** Run when the item is chosen. */
      onSelect?: () => void;
    }
  | {
      kind: "sub";
      id: string;
      label: string;
      /** A disabled submenu does not open. */
      disabled?: boolean;
      children: MenuItemSpec[];
    };
