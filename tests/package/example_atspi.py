#!/usr/bin/python3
"""Reads the installed example (hello_dialog) through AT-SPI, as a screen reader does.

usage: example_atspi.py

Finds the application "hello_dialog", its frame "Hello, controls" with a panel, and the
three controls as push buttons with the action "click" and their names; then runs "click"
on "Close", which closes the dialog from code (closeDialog), so that the program ends.
Prints one line per check; exits 1 with "FAIL: ..." on the first that fails.
"""
import os
import sys

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from atspi_client import app, fail, wait_for, walk  # noqa: E402

a = wait_for("the application 'hello_dialog' is not on the accessibility bus",
             lambda: app("hello_dialog"), 20)
frame = wait_for("no frame 'Hello, controls'", lambda: next(
    (n for n in walk(a) if n.getRole() == pyatspi.ROLE_FRAME and n.name == "Hello, controls"),
    None), 20)
print("application:", a.name, "frame:", frame.name)
panel = frame[0] if frame.childCount else None
if panel is None or panel.getRole() != pyatspi.ROLE_PANEL:
    fail("the frame's child is not a panel")
buttons = {n.name: n for n in walk(panel) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON}
for name in ("Swap colour", "Click me", "Close"):
    if name not in buttons:
        fail(f"no push button '{name}' (push buttons: {sorted(buttons)})")
    action = buttons[name].queryAction()
    if action.nActions < 1 or action.getName(0) != "click":
        fail(f"'{name}' offers no action 'click'")
    print("push button:", name)
buttons["Close"].queryAction().doAction(0)
print("clicked: Close")
