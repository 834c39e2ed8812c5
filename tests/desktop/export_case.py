"""The export and print case: the files that the File menu's exports and
printout write through the native dialogs."""
import io
import json
import os
import re
import socket
import subprocess
import zipfile

from harness import FILES, TIMEOUT, expect, expect_ok, dialogs, follow


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    expect(head[1:4] == b"PNG", f"{path} is not a PNG")
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def tool(*args):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          timeout=TIMEOUT).stdout


def case_export(c):
    # The test host answers the dialogs in order: three exports, a cancel, a
    # write refused by the system (a socket takes no file contents), a print,
    # the export of a large page.
    data = os.path.join(c.env["XDG_DATA_HOME"], "com.tqorvane.app")
    out = os.path.join(c.tmp, "exports")
    os.makedirs(out)
    blocked = os.path.join(c.tmp, "blocked.png")
    sock = socket.socket(socket.AF_UNIX)
    sock.bind(blocked)
    sock.close()
    answers = c.dialog_answers([f"save {out}/diagram.png", f"save {out}/diagram.svg", f"save {out}/diagram.pdf",
                                "cancel", f"save {blocked}", f"print {data}/printed.pdf", f"save {out}/large.png"])
    # Six dialogs, rasterising and printing: more time than the other cases.
    status, lines = c.run("export.js", extra_env=answers, timeout=240)
    expect_ok(status, lines)

    def save_as(filter_name, name):
        return ("file", "save", "Save As", filter_name, name)

    shown = [(d["dialog"], d.get("action"), d.get("title"), ",".join(f["name"] for f in d.get("filters", [])),
              d.get("name", d.get("uri"))) for d in dialogs(lines)]
    expect(shown == [save_as("PNG image", "Test.png"), save_as("SVG", "Test.svg"), save_as("PDF", "Test.pdf"),
                     save_as("PNG image", "Test.png"), save_as("PNG image", "Test.png"),
                     ("replace", None, None, "", None), ("print", None, "Print", "", None),
                     ("print-to", None, None, "", f"file://{data}/printed.pdf"), save_as("PNG image", "Test.png")],
           f"dialogs were {shown}")
    statuses = [l for l in lines if l.startswith("STATUS ")]
    expect(statuses == ["STATUS file-export-png Exported diagram.png", "STATUS file-export-svg Exported diagram.svg",
                        "STATUS file-export-pdf Exported diagram.pdf", "STATUS file-export-png Exported diagram.pdf",
                        "STATUS file-export-png Could not export.", "STATUS file-print Could not export.",
                        "STATUS file-export-png Exported large.png"],
           f"statuses were {statuses}")
    expect(sorted(os.listdir(out)) == ["diagram.pdf", "diagram.png", "diagram.svg", "large.png"], f"exports {os.listdir(out)}")
    expect(png_size(os.path.join(out, "large.png")) == (12000, 8000), f"large PNG size {png_size(os.path.join(out, 'large.png'))}")

    # The status line says nothing of an export until its file is chosen: while the save dialog is
    # open it is blank, not the suggested name and not the previous export's message; a cancelled
    # export gives the previous message back. Then it names the chosen file only.
    texts = [json.loads(l.split(" ", 2)[2]) for l in lines if l.startswith("TEXTS ")]
    print("status texts:", [t if len(t) < 8 else t[:3] + ["…"] + t[-3:] for t in texts])
    expect([t[0] for t in texts[:5]] == ["", "", "", "", ""], f"the status line while the dialogs were open: {texts[:5]}")
    expect(texts[3] == ["", "Exported diagram.pdf"], f"the cancelled export: {texts[3]}")
    shown_names = {re.match(r"Exporting (.*?): ", t).group(1) for ts in texts for t in ts if t.startswith("Exporting ")}
    expect(shown_names == {"large.png"}, f"the progress named {shown_names}")
    # The large export reports its progress, step after step, until it ends.
    progress = [t for t in texts[6] if t.startswith("Exporting large.png: ")]
    expect(len(set(progress)) >= 3 and texts[6][-1] == "Exported large.png", f"the large export showed {texts[6]}")

    png = os.path.join(out, "diagram.png")
    expect(png_size(png) == (3200, 2200), f"PNG size {png_size(png)}")
    colours = int(tool("identify", "-format", "%k", png))
    expect(colours > 50, f"the PNG has {colours} colours")
    tool("xmllint", "--noout", os.path.join(out, "diagram.svg"))
    pdf = os.path.join(out, "diagram.pdf")
    tool("qpdf", "--check", pdf)
    info = tool("pdfinfo", pdf)
    expect("Pages:           1\n" in info and "Page size:       1600 x 1100 pts" in info, "PDF info:\n" + info)
    # The PDF's page rendered at 2 pixels per point matches the PNG.
    tool("pdftoppm", "-r", "144", "-png", "-singlefile", pdf, os.path.join(c.tmp, "pdfpage"))
    rendered = os.path.join(c.tmp, "pdfpage.png")
    expect(png_size(rendered) == (3200, 2200), f"rendered PDF size {png_size(rendered)}")
    diff = subprocess.run(["compare", "-metric", "RMSE", png, rendered, "null:"], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, timeout=TIMEOUT).stderr
    rmse = float(diff.split("(")[1].split(")")[0])
    print(f"PNG against the rendered PDF: RMSE {rmse:.4f}")
    expect(rmse < 0.02, f"the PDF differs from the PNG: {diff}")

    # The printout: one sheet, turned to the wide drawing, holding the drawing and not the interface.
    printed = os.path.join(data, "printed.pdf")
    info = tool("pdfinfo", printed)
    print(info)
    expect("Pages:           1\n" in info, "printed pages:\n" + info)
    width, height = map(float, re.search(r"Page size:\s+([\d.]+) x ([\d.]+) pts", info).groups())
    expect(width > height, f"printed on {width} x {height} pt")
    text = tool("pdftotext", printed, "-")
    for word in ["Plan the release", "Ready?", "Ship it", "Feedback", "draft"]:
        expect(word in text, f"{word!r} missing from the printout: {text!r}")
    for word in ["Exported", "Could not", "Layer 1", "Page 1"]:
        expect(word not in text, f"{word!r} of the interface printed: {text!r}")
    expect("SHEET landscape" in lines, "print sheet orientation")


def diagram(path, boxes):
    """A ".tqorvane" file of one page holding rectangles at (x, y, w, h)."""
    objects = [{"type": "shape", "id": f"s_{i}", "kind": "rect", "x": x, "y": y, "w": w, "h": h, "text": f"Box {i}"}
               for i, (x, y, w, h) in enumerate(boxes)]
    doc = {"format": "tqorvane", "version": 1, "currentPageId": "p_1",
           "pages": [{"id": "p_1", "name": "Page 1", "width": 2000, "height": 2000,
                      "layers": [{"id": "l_1", "name": "Layer 1", "visible": True, "locked": False, "objects": objects}]}]}
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("document.json", json.dumps(doc))
        z.writestr("mimetype", "application/vnd.tqorvane.diagram")
    with open(path, "wb") as f:
        f.write(out.getvalue())


def case_print_orientation(c):
    """The print dialog opens with the paper turned as the page rule says, and printing to a file
    proposes the document's name as a PDF in the document's folder (in the home folder for a
    document without one)."""
    home = c.env["HOME"]
    docs = os.path.join(c.tmp, "docs")
    os.makedirs(docs)
    diagram(os.path.join(docs, "wide.tqorvane"), [(100 + 300 * i, 100, 200, 100) for i in range(5)])
    diagram(os.path.join(docs, "tall.tqorvane"), [(100, 100 + 300 * i, 200, 100) for i in range(5)])
    # The new document at start (a blank page prints landscape), then the wide and the tall diagram.
    prints = [(None, f"{home}/Untitled.pdf", "landscape"), ("wide.tqorvane", f"{docs}/wide.pdf", "landscape"),
              ("tall.tqorvane", f"{docs}/tall.pdf", "portrait")]
    answers = []
    for open_name, _, _ in prints:
        if open_name:
            answers.append(f"open {docs}/{open_name}")
        answers.append("print-proposed")
    consts = {"CASES": [{"open": o, "pdf": pdf} for o, pdf, _ in prints]}
    env = dict(c.env, TQ_TEST_SCRIPT=c.compose("print_orientation.js", FILES, consts), **c.dialog_answers(answers))
    proc = subprocess.Popen([c.host], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    status, lines = follow(proc, timeout=TIMEOUT * 2, name="print_orientation.js")
    expect_ok(status, lines)
    shown = [(d["dialog"], d.get("orientation", d.get("uri"))) for d in dialogs(lines) if d["dialog"] != "file"]
    want = [x for _, pdf, turn in prints for x in (("print", turn), ("print-to", "file://" + pdf))]
    expect(shown == want, f"print dialogs {shown}")
    papers = set()
    for open_name, pdf, turn in prints:
        expect(f"PRINTED {pdf} {turn}" in lines, f"{pdf}: print sheet")
        info = subprocess.run(["pdfinfo", pdf], check=True, stdout=subprocess.PIPE, text=True, timeout=TIMEOUT).stdout
        print(info, flush=True)
        size = re.search(r"Page size:\s+([\d.]+) x ([\d.]+) pts", info)
        expect(size and "Pages:           1\n" in info, f"{pdf}: " + info)
        width, height = float(size[1]), float(size[2])
        expect((width > height) == (turn == "landscape"), f"{pdf}: {width} x {height} pt, expected {turn}")
        papers.add((min(width, height), max(width, height)))
        if open_name:
            text = subprocess.run(["pdftotext", pdf, "-"], check=True, stdout=subprocess.PIPE, text=True,
                                  timeout=TIMEOUT).stdout
            expect(all(f"Box {i}" in text for i in range(5)), f"{pdf}: the drawing is missing: {text!r}")
    # One paper, the default, turned each time.
    expect(len(papers) == 1, f"papers {papers}")
