#!/usr/bin/python3
"""The running application's shown objects over AT-SPI (start it with
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1).

  shown_texts.py             prints the name (a label's text) of every shown object, one a line
  shown_texts.py press NAME  does the first action of the shown object called NAME (a click)
  shown_texts.py focus NAME  gives the keyboard focus to the shown object called NAME
  shown_texts.py click NAME  clicks the middle of the shown object called NAME (xdotool)
"""
import subprocess
import sys

import pyatspi


def shown(node, depth=0):
    if depth > 60:
        return
    try:
        if not node.getState().contains(pyatspi.STATE_SHOWING):
            return
        yield node
    except Exception:  # an object that went away while we read it
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from shown(child, depth + 1)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "Orvi":
            return app
    sys.exit("no application called Orvi on the accessibility bus")


def named(name):
    for node in shown(application()):
        if node.name == name:
            return node
    sys.exit(f"nothing shown is called {name!r}")


if len(sys.argv) == 1:
    for node in shown(application()):
        if node.name:
            print(node.name)
elif len(sys.argv) == 3 and sys.argv[1] == "press":
    named(sys.argv[2]).queryAction().doAction(0)
elif len(sys.argv) == 3 and sys.argv[1] == "focus":
    named(sys.argv[2]).queryComponent().grabFocus()
elif len(sys.argv) == 3 and sys.argv[1] == "click":
    box = named(sys.argv[2]).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                    "click", "1"], check=True)
else:
    sys.exit(__doc__)
