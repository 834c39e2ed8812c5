#!/usr/bin/env python3
"""Runs one desktop case: the real window with a script in its page.

Usage: drive.py CASE HOST_EXE APP_EXE CASES_DIR
Run it under a virtual display and a private session bus, in a home of its own:
    tests/support/in_own_home.sh dbus-run-session -- xvfb-run -a python3 drive.py ...
Each case gets a fresh HOME and XDG folders and ends within a bounded time.
The cases are the case_* functions of the *_cases modules beside this file.
"""
import sys

import account_cases
import bridge_cases
import export_case
import file_cases
import folder_cases
import keys_menu_cases
import layout_case
import save_cases
import update_cases
import window_cases
from harness import Case

CASES = {name[len("case_"):]: fn
         for module in (window_cases, keys_menu_cases, account_cases, bridge_cases, export_case, layout_case,
                        file_cases, save_cases, update_cases, folder_cases)
         for name, fn in vars(module).items() if name.startswith("case_")}

if __name__ == "__main__":
    if len(sys.argv) != 5 or sys.argv[1] not in CASES:
        print(__doc__ + "\ncases: " + ", ".join(sorted(CASES)))
        sys.exit(2)
    CASES[sys.argv[1]](Case(*sys.argv[2:5]))
    print("PASS")
