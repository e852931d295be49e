#!/usr/bin/python3
"""Reads the gallery through AT-SPI, as a screen reader does, and drives it.

usage: atspi_check.py WINDOW-ID OUT-FILE STEP
  tree     the application, the frame, the panel and the nine controls: names, roles,
           states and extents (the client area's screen position comes from xwininfo)
  click    "click" on "Color": the background turns green, the caption's name follows
  box      "click" on "Active Text": an alert "Selected" with a button "OK", answered
           through the button's "click"
  keys     Tab, Tab, Tab, Space from xdotool: focus events, and the colour steps
Prints one line per check; exits 1 with "FAIL: ..." on the first that fails.
"""
import os
import subprocess
import sys

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from atspi_client import app as app_named, fail, find, wait_for  # noqa: E402

WIN, OUT, STEP = sys.argv[1], sys.argv[2], sys.argv[3]
SCALE = int(sys.argv[4]) if len(sys.argv) > 4 else 1
EVENTS = []


def app():
    return app_named("gallery")


def pixel(x, y):
    out = subprocess.run(["import", "-window", WIN, "-depth", "8", "-crop", f"1x1+{x}+{y}",
                          "txt:-"], capture_output=True, text=True).stdout.splitlines()
    if len(out) < 2:
        return None
    inner = out[1].split("(")[1].split(")")[0].split(",")
    return tuple(int(float(v)) for v in inner[:3])


def origin():
    info = subprocess.run(["xwininfo", "-id", WIN], capture_output=True, text=True).stdout
    x = int(info.split("Absolute upper-left X:")[1].split()[0])
    y = int(info.split("Absolute upper-left Y:")[1].split()[0])
    return x, y


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (e.x, e.y, e.width, e.height)


def states(node):
    s = node.getState()
    return {name for name, st in [("showing", pyatspi.STATE_SHOWING),
                                  ("visible", pyatspi.STATE_VISIBLE),
                                  ("focusable", pyatspi.STATE_FOCUSABLE),
                                  ("focused", pyatspi.STATE_FOCUSED),
                                  ("pressed", pyatspi.STATE_PRESSED)] if s.contains(st)}


LABELS = ["90 Degrees", "45 Degrees", "Normal", "Color  1"]
BUTTONS = ["Active Text", "Active Text 90", "Color", "From Name", "From Resource"]
# Fixed places in the gallery's pixels: x, y up from the drawing area's lower-left corner.
PLACES = {"Color": (200, 200, 100, 40), "From Name": (200, 50, 200, 100),
          "From Resource": (475, 50, 200, 100), "Color  1": (10, 50, 150, 150)}

a = wait_for("the application 'gallery' is not on the accessibility bus", app, 20)
frame = wait_for("no frame 'A Test In Normal Qv'",
                 lambda: find(a, "A Test In Normal Qv", pyatspi.ROLE_FRAME))

if STEP == "tree":
    print("application:", a.name, "children:", a.childCount)
    panel = frame[0] if frame.childCount else None
    if panel is None or panel.getRole() != pyatspi.ROLE_PANEL:
        fail("the frame's child is not a panel")
    ox, oy = origin()
    fx = extents(frame)
    if fx != (ox, oy, 800 * SCALE, 600 * SCALE):
        fail(f"frame extents {fx}, the window is at {(ox, oy)} 800x600 x{SCALE}")
    print("frame", fx, "panel", extents(panel))
    names = [c.name for c in panel]
    if sorted(names) != sorted(LABELS + BUTTONS):
        fail(f"the panel's children are {names}")
    for c in panel:
        role = pyatspi.ROLE_LABEL if c.name in LABELS else pyatspi.ROLE_PUSH_BUTTON
        if c.getRole() != role:
            fail(f"{c.name!r} has the role {c.getRoleName()}")
        st = states(c)
        if not {"showing", "visible"} <= st:
            fail(f"{c.name!r} states {st}")
        if role == pyatspi.ROLE_PUSH_BUTTON:
            act = c.queryAction()
            if act.nActions != 1 or act.getName(0) != "click":
                fail(f"{c.name!r} has no single action 'click'")
            if "focusable" not in st:
                fail(f"{c.name!r} is not focusable")
        x, y, w, h = extents(c)
        if w <= 0 or h <= 0 or x < ox or y < oy or x + w > ox + 800 * SCALE or y + h > oy + 600 * SCALE:
            fail(f"{c.name!r} extents {(x, y, w, h)} outside the window")
        if c.name in PLACES:
            px, py, pw, ph = PLACES[c.name]
            want = (ox + px * SCALE, oy + (600 - py - ph) * SCALE, pw * SCALE, ph * SCALE)
            if (x, y, w, h) != want:
                fail(f"{c.name!r} extents {(x, y, w, h)}, drawn at {want}")
        print(f"  {c.getRoleName():12} {c.name!r:18} {(x, y, w, h)} {sorted(st)}")
    print("tree: ok")

elif STEP == "click":
    pyatspi.Registry.registerEventListener(lambda e: EVENTS.append(e),
                                           "object:property-change:accessible-name")
    color = find(frame, "Color", pyatspi.ROLE_PUSH_BUTTON)
    caption = find(frame, "Color  1", pyatspi.ROLE_LABEL)
    if color is None or caption is None:
        fail("no 'Color' button or 'Color  1' label")
    color.queryAction().doAction(0)
    wait_for("the background did not turn green after 'click' on Color",
             lambda: pixel(780, 10) == (0, 255, 0))
    wait_for("the caption's name did not become 'Color 2'", lambda: caption.name == "Color 2")
    wait_for("no name-changed event for the caption",
             lambda: any(e.source.name == "Color 2" for e in EVENTS))
    print("click: green, caption 'Color 2', name-changed event seen")

elif STEP == "box":
    active = find(frame, "Active Text", pyatspi.ROLE_PUSH_BUTTON)
    active.queryAction().doAction(0)
    alert = wait_for("no alert after 'click' on Active Text",
                     lambda: next((c for c in app() if c is not None and c.getRole() == pyatspi.ROLE_ALERT), None))
    label = find(alert, "Selected", pyatspi.ROLE_LABEL)
    ok = find(alert, "OK", pyatspi.ROLE_PUSH_BUTTON)
    if label is None or ok is None:
        fail(f"the alert holds {[(c.getRoleName(), c.name) for c in alert]}")
    if ok.queryAction().getName(0) != "click" or "focused" not in states(ok):
        fail(f"'OK' has states {states(ok)}")
    print(f"alert {alert.name!r}: label {label.name!r}, button {ok.name!r} {sorted(states(ok))}")
    ok.queryAction().doAction(0)
    wait_for("the alert stayed after 'click' on OK",
             lambda: not any(c is not None and c.getRole() == pyatspi.ROLE_ALERT for c in app()))
    wait_for("the box was not answered OK",
             lambda: "box: gallery | Selected | OK -> 1" in open(OUT).read())
    print("box: answered through 'click' on OK")

elif STEP == "keys":
    pyatspi.Registry.registerEventListener(lambda e: EVENTS.append(e),
                                           "object:state-changed:focused")
    before = pixel(780, 10)
    subprocess.run(["xdotool", "key", "--delay", "150", "Tab", "Tab", "Tab"], check=True)
    wait_for("no focus event for 'Color' after three Tabs",
             lambda: any(e.source.name == "Color" and e.detail1 == 1 for e in EVENTS))
    seen = [e.source.name for e in EVENTS if e.detail1 == 1]
    print("focus events:", seen)
    if seen[:3] != ["Active Text", "Active Text 90", "Color"]:
        fail(f"focus moved {seen}")
    subprocess.run(["xdotool", "key", "space"], check=True)
    wait_for("Space on 'Color' did not step the colour", lambda: pixel(780, 10) not in (None, before))
    print("keys: colour", before, "->", pixel(780, 10))
else:
    fail("unknown step " + STEP)
