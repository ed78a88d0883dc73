#!/usr/bin/python3
# Reads and drives the program's controls over the accessibility bus, for the window tests:
#   a11y_tool.py shortcut ITEM     prints the shortcut of the menu item named ITEM
#   a11y_tool.py activate ITEM     runs the menu item named ITEM
#   a11y_tool.py press BUTTON      presses the push button named BUTTON (its mnemonic taken
#                                  away) in any of the program's windows
#   a11y_tool.py focus WINDOW N    gives the focus to the Nth (from 1) text field of the
#                                  window named WINDOW
# The first match in the program named "zub" counts; the status is 1 when there is none.
import sys

import pyatspi

ROLES_OF = {
    "item": ("menu item", "check menu item", "radio menu item"),
    "button": ("push button",),
}


def find(node, roles, name, depth=0):
    if node is None or depth > 12:
        return None
    try:
        if node.getRoleName() in roles and node.name.replace("_", "") == name:
            return node
        for child in node:
            found = find(child, roles, name, depth + 1)
            if found is not None:
                return found
    except Exception:
        pass
    return None


def program():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "zub":
            yield app


def text_fields(node, out, depth=0):
    if node is None or depth > 12:
        return out
    try:
        if node.getRoleName() == "text":
            out.append(node)
        for child in node:
            text_fields(child, out, depth + 1)
    except Exception:
        pass
    return out


def focus(window, n):
    for app in program():
        for top in app:
            if top is not None and top.name == window:
                fields = text_fields(top, [])
                if len(fields) >= n:
                    return 0 if fields[n - 1].queryComponent().grabFocus() else 1
    print("no text field %d in %r" % (n, window), file=sys.stderr)
    return 1


def main():
    command, name = sys.argv[1], sys.argv[2]
    if command == "focus":
        return focus(name, int(sys.argv[3]))
    roles = ROLES_OF["button" if command == "press" else "item"]
    for app in program():
        node = find(app, roles, name)
        if node is None:
            continue
        action = node.queryAction()
        if command == "shortcut":
            # "mnemonic;path;accelerator"
            print(action.getKeyBinding(0).split(";")[-1])
        else:
            action.doAction(0)
        return 0
    print("no %s named %r" % ("button" if command == "press" else "menu item", name),
          file=sys.stderr)
    return 1


sys.exit(main())
