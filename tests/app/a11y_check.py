#!/usr/bin/python3
"""Reads the running application's accessibility tree over AT-SPI.

  a11y_check.py names [LABEL]   every shown control has a name; icons and images are named or ignored
  a11y_check.py focus           prints the focused object as "role|name"
  a11y_check.py walk [LABEL]    presses Tab (xdotool) until focus comes round; every shown control
                                that takes focus must have had it

Exits 1 with one line per fault; the label says which view was checked.
"""
import sys
import time

import pyatspi

# Controls a learner operates: each needs a name a screen reader can say.
NAMED = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_LINK, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM,
}
PICTURES = {pyatspi.ROLE_IMAGE, pyatspi.ROLE_ICON}


def application():
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "Orvi":
                return app
        time.sleep(0.1)
    sys.exit("a11y: the application is not on the accessibility bus")


def shown(node, path=()):
    """The shown objects under node, with their paths of names, outside hidden popups."""
    try:
        states = node.getState()
        role = node.getRole()
    except Exception:
        return
    if not states.contains(pyatspi.STATE_SHOWING) and role != pyatspi.ROLE_APPLICATION:
        return
    here = path + ("%s '%s'" % (node.getRoleName(), node.name or ""),)
    yield node, here
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from shown(child, here)


def describe(node):
    return "%s|%s" % (node.getRoleName(), node.name or "")


def names(label):
    faults = []
    for node, path in shown(application()):
        role = node.getRole()
        if (role in NAMED or role in PICTURES) and not (node.name or "").strip():
            faults.append("%s: unnamed %s at %s" % (label, node.getRoleName(), " > ".join(path[-4:])))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


def focus():
    for node, _ in shown(application()):
        if node.getState().contains(pyatspi.STATE_FOCUSED) and node.getRole() != pyatspi.ROLE_FRAME:
            print(describe(node))
            return 0
    print("none|")
    return 0


def controls():
    for node, _ in shown(application()):
        states = node.getState()
        if (node.getRole() in NAMED and states.contains(pyatspi.STATE_FOCUSABLE)
                and states.contains(pyatspi.STATE_ENABLED)):
            print(describe(node))
    return 0


def focused_path():
    for node, path in shown(application()):
        if node.getState().contains(pyatspi.STATE_FOCUSED) and node.getRole() != pyatspi.ROLE_FRAME:
            return " > ".join(path)
    return None


def walk(label):
    import subprocess
    wanted = {}
    for node, path in shown(application()):
        states = node.getState()
        if (node.getRole() in NAMED and states.contains(pyatspi.STATE_FOCUSABLE)
                and states.contains(pyatspi.STATE_ENABLED)):
            wanted[" > ".join(path)] = describe(node)
    reached = set()
    for _ in range(2 * len(wanted) + 10):
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        time.sleep(0.15)
        path = focused_path()
        if path is not None:
            reached.add(path)
        if set(wanted) <= reached:
            break
    faults = ["%s: Tab never reaches %s" % (label, wanted[p]) for p in wanted if p not in reached]
    for fault in sorted(faults):
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    command = sys.argv[1] if len(sys.argv) > 1 else "names"
    if command == "names":
        sys.exit(names(sys.argv[2] if len(sys.argv) > 2 else "view"))
    if command == "focus":
        sys.exit(focus())
    if command == "controls":
        sys.exit(controls())
    if command == "walk":
        sys.exit(walk(sys.argv[2] if len(sys.argv) > 2 else "view"))
    sys.exit("usage: a11y_check.py names [LABEL] | focus | controls | walk [LABEL]")
