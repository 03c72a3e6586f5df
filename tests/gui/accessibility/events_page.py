"""Reads the Events page over AT-SPI: every data row names all its actions,
each group row is one cell with the group's name (the practice code among
them), and the status row gives the practice code and the clinical system (the
demo knows both) in the panes' names.
Started by run.sh inside its own D-Bus session and X display."""
import os
import subprocess
import sys
import time

ACTIONS = ["Edit", "Browse", "Touch output file", "Trigger event", "Send test", "Send latest", "Delete"]

# The accessibility bus starts on first use; Qt finds it only once it runs.
subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                "org.a11y.Bus.GetAddress"], stdout=subprocess.DEVNULL, check=False)
import pyatspi  # noqa: E402  (after the bus is up)

program = subprocess.Popen([os.environ["K4_SUPPORT"]], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
failures = []


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "K4Support":
            return app
    return None


def wait_for(find, what, seconds=60):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if program.poll() is not None:
            sys.exit("K4Support ended early: " + program.stderr.read().decode(errors="replace")[-2000:])
        try:
            found = find()
            if found is not None:
                return found
        except Exception:  # the tree changes while it is read
            pass
        time.sleep(0.5)
    if os.environ.get("A11Y_DEBUG"):
        for node in walk(application()):
            print(node.getRoleName(), repr(node.name), node.childCount)
    sys.exit("not found over the accessibility bus: " + what)


def named(app, name, role=None):
    for node in walk(app):
        if node.name == name and (role is None or node.getRoleName() == role):
            return node
    return None


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return ""


def column_names(grid):
    names = []
    for c in range(grid.nColumns):
        header = grid.getColumnHeader(c)
        names.append(header.name if header is not None and header.name else grid.getColumnDescription(c))
    return names


def is_events_grid(node):
    # named as a person reads it: after its page
    if node.name != "Events" or node.getRoleName() not in ("tree", "tree table", "table") \
            or not node.getState().contains(pyatspi.STATE_SHOWING):
        return False
    return "Report" in column_names(node.queryTable())


try:
    app = wait_for(application, "the application K4Support")
    tab = wait_for(lambda: named(app, "Events", "page tab"), "the Events page tab")
    action = tab.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(next(i for i, n in enumerate(names) if n.lower() in ("press", "click", "switch")))
    table = wait_for(lambda: next((n for n in walk(app) if is_events_grid(n)), None), "the Events grid")
    grid = table.queryTable()
    columns = {name: c for c, name in enumerate(column_names(grid))}
    report = columns.get("Report")
    if report is None:
        failures.append("no column headed Report: %s" % sorted(columns))
    rows = 0
    groups = []
    for r in range(grid.nRows):
        cells = [grid.getAccessibleAt(r, c) for c in range(grid.nColumns)]
        names = [cell.name if cell is not None else "" for cell in cells]
        if cells[0] is not None and all(cell is None for cell in cells[1:]):
            groups.append(names[0])  # a group row: one cell, the group's name
            continue
        if report is None or not names[report]:
            failures.append("row %d is neither a group (one cell) nor an event: %r" % (r, names))
            continue
        rows += 1
        missing = [a for a in ACTIONS if a not in names]
        if missing:
            failures.append("row %r lacks %s" % (names[report], missing))
    if rows == 0:
        failures.append("no event rows were read")
    if not groups or not all(groups):
        failures.append("group rows: %r" % groups)

    for label in ("Practice code", "Clinical system"):
        pane = wait_for(lambda: next((n for n in walk(app) if n.name.startswith(label + " ") and
                                      n.getRoleName() == "label"), None), "the %s pane" % label)
        value = pane.name[len(label) + 1:]
        if not value or value == "Unknown" or text_of(pane) not in ("", value):
            failures.append("%s pane: name %r, text %r" % (label, pane.name, text_of(pane)))
        else:
            print("%s: %s" % (label, value))
        if label == "Practice code" and value not in groups:
            failures.append("no group row named %r: %r" % (value, groups))
    print("event rows read: %d, group rows: %s" % (rows, ", ".join(groups)))
finally:
    program.terminate()
    try:
        program.wait(10)
    except subprocess.TimeoutExpired:
        program.kill()

if failures:
    sys.exit("\n".join(failures))
