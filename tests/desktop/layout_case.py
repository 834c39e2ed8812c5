"""The automatic layout case: layouts chosen from the native Arrange menu, of a
document whose ids are JavaScript's own names (then exported from the File
menu), of shapes too large to place, and of a page at the reader's bounds."""
import os
import subprocess

from harness import EDITOR, TIMEOUT, expect, expect_ok


def case_layout(c):
    out = os.path.join(c.tmp, "exports")
    os.makedirs(out)
    names = ["names.svg", "names.png", "names.pdf", "plain.pdf"]
    answers = c.dialog_answers([f"save {out}/{name}" for name in names])
    # Four exports and a layout of 25,000 objects: more time than most cases.
    status, lines = c.run("layout.js", extra_env=answers, timeout=300, libs=EDITOR)
    expect_ok(status, lines)
    statuses = [l for l in lines if l.startswith("STATUS ")]
    expect(statuses == [f"STATUS {name} Exported {name}" for name in names] +
           ["STATUS refused Could not lay out the shapes: they are too large or too far apart."],
           f"statuses were {statuses}")
    expect(sorted(os.listdir(out)) == sorted(names), f"exports {os.listdir(out)}")
    with open(os.path.join(out, "names.png"), "rb") as f:
        expect(f.read(4) == b"\x89PNG", "names.png is not a PNG")
    subprocess.run(["xmllint", "--noout", os.path.join(out, "names.svg")], check=True, timeout=TIMEOUT)
    for pdf in ["names.pdf", "plain.pdf"]:
        info = subprocess.run(["pdfinfo", os.path.join(out, pdf)], check=True, stdout=subprocess.PIPE, text=True,
                              timeout=TIMEOUT).stdout
        expect("Pages:           1\n" in info, f"{pdf}:\n{info}")
