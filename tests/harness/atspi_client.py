"""What the AT-SPI clients of the tests share: reading an application on the accessibility
bus as a screen reader does, waiting for what it should come to, and failing in one line.

A client puts this folder on sys.path and imports it:
    sys.path.insert(0, "<tree>/tests/harness")
    from atspi_client import app, fail, find, pump, wait_for, walk
"""
import sys
import time

import pyatspi
from gi.repository import GLib

CTX = GLib.MainContext.default()


def fail(what):
    print("FAIL: " + what, file=sys.stderr)
    sys.exit(1)


def pump(seconds):
    """Takes the bus's events for `seconds`."""
    end = time.time() + seconds
    while time.time() < end:
        while CTX.iteration(False):
            pass
        time.sleep(0.02)


def wait_for(what, predicate, seconds=10):
    """The predicate's first true value within `seconds`; else fails saying `what`."""
    end = time.time() + seconds
    while time.time() < end:
        value = predicate()
        if value:
            return value
        pump(0.1)
    fail(what)


def app(name):
    """The application `name` on the bus, or None."""
    for a in pyatspi.Registry.getDesktop(0):
        if a is not None and a.name == name:
            return a
    return None


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def find(root, name, role=None):
    for n in walk(root):
        if n.name == name and (role is None or n.getRole() == role):
            return n
    return None
