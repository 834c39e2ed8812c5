"""Cases of real key presses and the native menu: keys between the page and
the menu, the menu's tree and keys, the editor's keys, the keys of its text
fields and its number fields, fast typing into a shape's text, and the
settings chosen from the menu kept over a restart."""
import os
import subprocess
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


def chrome_brightness(path):
    """The mean brightness (0 black to 1 white) of the stencil column at the window's
    left edge: interface chrome, which follows the appearance (the diagram does not)."""
    out = subprocess.run(["convert", path, "-gravity", "West", "-crop", "10%x50%+0+0", "+repage", "-colorspace", "Gray",
                          "-format", "%[fx:mean]", "info:"], check=True, capture_output=True, text=True, timeout=60)
    return float(out.stdout)


def case_settings_restart(c):
    os.makedirs(c.shots, exist_ok=True)
    shots = {name: os.path.join(c.shots, name + ".png") for name in ("light", "dark")}
    for path in shots.values():
        if os.path.exists(path):
            os.remove(path)
    script = c.compose("settings_restart.js", EDITOR, {"SHOTS": c.shots})
    for run in ("first", "second"):
        status, lines = run_with_keys(c, script)
        expect_ok(status, lines)
    with open(shots["light"], "rb") as light, open(shots["dark"], "rb") as dark:
        expect(light.read() != dark.read(), "the light and dark screenshots are the same")
    brightness = {name: chrome_brightness(path) for name, path in shots.items()}
    print(f"chrome brightness {brightness}; screenshots in {c.shots}")
    expect(brightness["light"] > 0.7, f"the light screenshot is not light: {brightness}")
    expect(brightness["dark"] < 0.3, f"the dark screenshot is not dark: {brightness}")


def case_editor_keys(c):
    status, lines = run_with_keys(c, "editor_keys.js", libs=EDITOR)
    expect_ok(status, lines)


def case_text_field_keys(c):
    status, lines = run_with_keys(c, "text_field_keys.js", extra_env=c.dialog_answers(["cancel"]), libs=EDITOR)
    expect_ok(status, lines)


def case_editor_menus(c):
    status, lines = run_with_keys(c, "editor_menus.js", libs=EDITOR)
    expect_ok(status, lines)


def case_format_number_fields(c):
    status, lines = run_with_keys(c, "format_number_fields.js", libs=EDITOR)
    expect_ok(status, lines)


def case_editor_typing(c):
    status, lines = run_with_keys(c, "editor_typing.js", libs=EDITOR)
    expect_ok(status, lines)
