"""Cases of real key presses and the native menu: keys between the page and
the menu, the menu's tree and keys, the editor's keys, fast typing into a
shape's text, and the settings chosen from the menu kept over a restart."""
import os
import time

from harness import TIMEOUT, EDITOR, expect, expect_ok, follow, press_keys, run_with_keys


def case_keys(c):
    keys = {"MARK blocking": ["ctrl+e"], "MARK passing": ["ctrl+e"], "MARK typing": ["a", "b", "BackSpace"]}

    def on_line(line):
        if line in keys:
            time.sleep(0.1)
            press_keys(keys[line])

    status, lines = follow(c.start("keys.js", exe=c.key_host), on_line, TIMEOUT, "keys.js")
    expect_ok(status, lines)


def case_menu_tree(c):
    status, lines = c.run("menu_tree.js")
    expect_ok(status, lines)


def case_menu_close(c):
    status, lines = run_with_keys(c, "menu_close.js")
    expect_ok(status, lines)
    expect(not any("UNEXPECTED" in l for l in lines), "closing through the menu asked to quit")


def case_menu_keys(c):
    status, lines = run_with_keys(c, "menu_keys.js")
    expect_ok(status, lines)


def case_settings_restart(c):
    for run in ("first", "second"):
        status, lines = run_with_keys(c, "settings_restart.js", libs=EDITOR)
        expect_ok(status, lines)
    for name in ("light", "dark"):
        path = os.path.join(c.shots, name + ".png")
        expect(os.path.getsize(path) > 10000, f"the screenshot {path} is missing or empty")
    print("screenshots in " + c.shots)


def case_editor_keys(c):
    status, lines = run_with_keys(c, "editor_keys.js", libs=EDITOR)
    expect_ok(status, lines)


def case_editor_typing(c):
    status, lines = run_with_keys(c, "editor_typing.js", libs=EDITOR)
    expect_ok(status, lines)
