#!/usr/bin/python3
"""Reads the running application's accessibility tree over AT-SPI.

  a11y_check.py names LABEL      every shown control has a name; icons and images are named or ignored
  a11y_check.py walk LABEL       presses Tab, then Shift+Tab (xdotool) until each has come round;
                                 every shown control that takes focus must have had it both ways
  a11y_check.py view LABEL       both of the above
  a11y_check.py press NAME       focuses the shown button called NAME and presses Space
  a11y_check.py grab NAME        gives the keyboard focus to the shown control called NAME
  a11y_check.py grades LABEL     the review's grade buttons read "{label}, {hint}"
  a11y_check.py hidden TYPED     types TYPED into the focused password field: neither the field's
                                 text nor any text event on the bus may carry what was typed
  a11y_check.py focus            prints the path of names to the focused object

Exits 1 with one line per fault; the label says which view was checked.
"""
import os
import subprocess
import sys
import time

import pyatspi

TRACE = bool(os.environ.get("ORVI_E2E_TRACE"))

# Controls a learner operates: each needs a name a screen reader can say.
NAMED = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_LINK, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM,
}
PICTURES = {pyatspi.ROLE_IMAGE, pyatspi.ROLE_ICON}
# The review's answers in their order, each with the hint under its label (none for the last three).
GRADES = ["Quên, <10 phút", "Khó", "Ổn", "Dễ"]


class Node:
    """One shown object, read once: a walk asks only for its focus again."""

    def __init__(self, accessible, path, role, states):
        self.accessible = accessible
        self.path = path
        self.role = role
        self.name = accessible.name or ""
        self.role_name = accessible.getRoleName()
        self.focusable = (states.contains(pyatspi.STATE_FOCUSABLE)
                          and states.contains(pyatspi.STATE_ENABLED))

    def __str__(self):
        return "%s|%s" % (self.role_name, self.name)


def application():
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "Orvi":
                return app
        time.sleep(0.1)
    sys.exit("a11y: the application is not on the accessibility bus")


def shown(accessible=None, path=()):
    """The shown objects, in tree order, outside hidden popups and pages."""
    if accessible is None:
        accessible = application()
    try:
        states = accessible.getState()
        role = accessible.getRole()
    except Exception:
        return
    if not states.contains(pyatspi.STATE_SHOWING) and role != pyatspi.ROLE_APPLICATION:
        return
    node = Node(accessible, path + ("%s '%s'" % (accessible.getRoleName(), accessible.name or ""),),
                role, states)
    yield node
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            yield from shown(child, node.path)


def report(faults):
    for fault in faults:
        print(fault)
    return 1 if faults else 0


def spoken(node):
    # Qt gives a password field no name whatever the view sets (so that nothing typed is ever read
    # out as one); its label is its description, which screen readers say in its place.
    if node.role == pyatspi.ROLE_PASSWORD_TEXT and not node.name:
        return node.accessible.description or ""
    return node.name


def names(label):
    return report(["%s: unnamed %s at %s" % (label, n.role_name, " > ".join(n.path[-4:]))
                   for n in shown()
                   if (n.role in NAMED or n.role in PICTURES) and not spoken(n).strip()])


def live_path(accessible):
    """The names from the application down to accessible as they are now."""
    parts = []
    while accessible is not None:
        parts.append("%s '%s'" % (accessible.getRoleName(), accessible.name or ""))
        if accessible.getRole() == pyatspi.ROLE_APPLICATION:
            break
        accessible = accessible.parent
    return " > ".join(reversed(parts))


class Keys:
    """Presses keys and hears where the focus lands, from the application's own focus events."""

    def __init__(self):
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        self.landed = []
        pyatspi.Registry.registerEventListener(self.heard, "object:state-changed:focused")
        self.pump(0.3)  # the application learns that someone listens

    def heard(self, event):
        if event.detail1:
            self.landed.append(event.source)

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            while self.context.pending():
                self.context.iteration(False)
            time.sleep(0.003)

    def press(self, key):
        """The path of names to where the focus went, or None when it did not move."""
        self.landed.clear()
        subprocess.run(["xdotool", "key", key], check=True)
        end = time.monotonic() + 1.0
        while not self.landed and time.monotonic() < end:
            self.pump(0.01)
        self.pump(0.02)
        return live_path(self.landed[-1]) if self.landed else None


def focus():
    deepest = None
    for n in shown():
        # Pre-order: a focus scope comes before the control inside it that is focused with it.
        if n.role != pyatspi.ROLE_FRAME and n.accessible.getState().contains(pyatspi.STATE_FOCUSED):
            deepest = n
    print(live_path(deepest.accessible) if deepest else "none")
    return 0


def walk(label):
    wanted = {" > ".join(n.path): n for n in shown() if n.role in NAMED and n.focusable}
    keys = Keys()
    faults = []
    for key, how in (("Tab", "Tab"), ("shift+Tab", "Shift+Tab")):
        reached, first = set(), None
        for _ in range(3 * len(wanted) + 10):
            path = keys.press(key)
            if TRACE:
                print("%s %s: %s" % (label, how, path), file=sys.stderr)
            if path is None:
                break
            if path == first:
                break  # came round
            first = first or path
            reached.add(path)
            if reached >= set(wanted):
                break
        faults += ["%s: %s never reaches %s" % (label, how, n) for p, n in wanted.items() if p not in reached]
    return report(sorted(faults))


def view(label):
    return names(label) | walk(label)


def grab(name):
    """Gives the keyboard focus to the shown control called name."""
    for n in shown():
        if n.role in NAMED and spoken(n) == name:
            n.accessible.queryComponent().grabFocus()
            time.sleep(0.2)
            return 0
    return report(["no shown control called %s" % name])


def press(name):
    """Focuses the shown button called name and presses Space on it."""
    for n in shown():
        if n.role == pyatspi.ROLE_PUSH_BUTTON and n.name == name:
            n.accessible.queryComponent().grabFocus()
            time.sleep(0.2)
            subprocess.run(["xdotool", "key", "space"], check=True)
            return 0
    return report(["no shown button called %s" % name])


def grades(label):
    end = time.monotonic() + 5
    while True:
        found = [n.name for n in shown() if n.role == pyatspi.ROLE_PUSH_BUTTON
                 and n.name.split(", ")[0] in [g.split(", ")[0] for g in GRADES]]
        if found == GRADES or time.monotonic() > end:
            break
        time.sleep(0.1)
    return 0 if found == GRADES else report(["%s: the grade buttons read %s, not %s" % (label, found, GRADES)])


def hidden(typed):
    keys = Keys()
    carried = []
    pyatspi.Registry.registerEventListener(lambda e: carried.append(str(e.any_data or "")),
                                           "object:text-changed")
    keys.pump(0.2)
    subprocess.run(["xdotool", "type", "--delay", "20", typed], check=True)
    keys.pump(1.0)
    faults, typed_into = [], 0
    for n in shown():
        if n.role != pyatspi.ROLE_PASSWORD_TEXT:
            continue
        text = n.accessible.queryText()
        read = text.getText(0, -1)
        if text.characterCount == len(typed):
            typed_into += 1
        if set(read) & set(typed):
            faults.append("password field '%s' reads out %r" % (spoken(n), read))
    if not typed_into:
        faults.append("no password field holds the %d characters typed" % len(typed))
    faults += ["a text event carried %r" % c for c in carried if set(c) & set(typed)]
    return report(faults)


if __name__ == "__main__":
    commands = {"names": names, "walk": walk, "view": view, "press": press, "grab": grab, "grades": grades,
                "hidden": hidden}
    if len(sys.argv) == 2 and sys.argv[1] == "focus":
        sys.exit(focus())
    if len(sys.argv) != 3 or sys.argv[1] not in commands:
        sys.exit("usage: a11y_check.py names|walk|view|grades LABEL | press|grab NAME | hidden TYPED | focus")
    sys.exit(commands[sys.argv[1]](sys.argv[2]))
