"""A screen reader's view of a11y_test_app, through libatspi (pyatspi).

Started by run_atspi.sh inside a private session bus: starts the program with accessibility
forced on, finds it on the desktop, walks its tree, operates its controls and checks the
events it sends. Exits non-zero at the first failed check.
"""
import os
import subprocess
import sys
import time

os.environ["NO_AT_BRIDGE"] = "1"
import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

APP_NAME = "veltrin-a11y-test"
events = []


def on_event(event):
    try:
        name = event.source.name
        role = event.source.getRole()
    except Exception:  # the source may be gone already
        name, role = None, None
    events.append((event.type, name, role, event.detail1, event.detail2, event.any_data))


def pump(until=None, seconds=3.0):
    """Dispatches events until `until()` is true (or for `seconds` without a condition)."""
    context = GLib.MainContext.default()
    end = time.time() + seconds
    while time.time() < end:
        while context.iteration(False):
            pass
        if until is not None and until():
            return True
        time.sleep(0.005)
    return until() if until is not None else True


def check(condition, what):
    if not condition:
        print("FAILED:", what, file=sys.stderr)
        print("events:", events[-20:], file=sys.stderr)
        sys.exit(1)
    print("ok:", what)


def saw(kind, name=None, role=None, detail1=None, any_data=None):
    def match():
        for e in events:
            if not str(e[0]).startswith(kind):
                continue
            if name is not None and e[1] != name:
                continue
            if role is not None and e[2] != role:
                continue
            if detail1 is not None and e[3] != detail1:
                continue
            if any_data is not None and e[5] != any_data:
                continue
            return True
        return False
    return match


def find(root, name, role):
    return pyatspi.findDescendant(root, lambda a: a.name == name and a.getRole() == role)


def main():
    app_path = sys.argv[1]
    env = dict(os.environ, VELTRIN_ACCESSIBILITY="1")
    program = subprocess.Popen([app_path], env=env)
    try:
        run(program)
    finally:
        if program.poll() is None:
            program.kill()
        program.wait()


def run(program):
    for kind in ["object:state-changed", "focus:", "object:text-changed", "object:text-caret-moved",
                 "object:property-change", "object:children-changed", "object:selection-changed",
                 "window:activate", "object:announcement"]:
        pyatspi.Registry.registerEventListener(on_event, kind)

    started = time.time()
    app = None
    while app is None and time.time() - started < 15:
        desktop = pyatspi.Registry.getDesktop(0)
        for candidate in desktop:
            if candidate is not None and candidate.name == APP_NAME:
                app = candidate
        if app is None:
            check(program.poll() is None, "test program running (exit %s)" % program.poll())
            pump(seconds=0.05)
    check(app is not None, "application on the desktop")
    print("found after %.0f ms" % ((time.time() - started) * 1000))

    # ---- Roles and names ---------------------------------------------------------------
    check(app.getRole() == pyatspi.ROLE_APPLICATION, "application role")
    frame = app[0]
    check(frame.getRole() == pyatspi.ROLE_FRAME and frame.name == "Accessibility test", "frame")
    save = find(app, "Save", pyatspi.ROLE_PUSH_BUTTON)
    bold = find(app, "Bold", pyatspi.ROLE_CHECK_BOX)
    volume = find(app, "Volume", pyatspi.ROLE_SLIDER)
    name = find(app, "Name", pyatspi.ROLE_ENTRY)
    lst = pyatspi.findDescendant(app, lambda a: a.getRole() == pyatspi.ROLE_LIST)
    tree = pyatspi.findDescendant(app, lambda a: a.getRole() == pyatspi.ROLE_TREE)
    status = find(app, "Ready", pyatspi.ROLE_LABEL)
    for widget, what in [(save, "Save button"), (bold, "Bold check box"), (volume, "Volume slider"),
                         (name, "Name entry"), (lst, "list"), (tree, "tree"), (status, "status")]:
        check(widget is not None, what + " found")
    check([item.name for item in lst] == ["One", "Two", "Three"], "list items")
    check(all(item.getRole() == pyatspi.ROLE_LIST_ITEM for item in lst), "list item roles")
    check([item.name for item in tree] == ["Docs", "a.txt"], "tree rows")
    check(tree[1].getAttributes() and "level:2" in tree[1].getAttributes(), "tree level")
    labelled = [r for r in volume.getRelationSet()
                if r.getRelationType() == pyatspi.RELATION_LABELLED_BY]
    check(labelled and labelled[0].getTarget(0).name == "Volume", "slider labelled by its label")

    # ---- Tab order focus ----------------------------------------------------------------
    tab = find(app, "Press Tab", pyatspi.ROLE_PUSH_BUTTON)
    tab.queryAction().doAction(0)
    check(pump(saw("object:state-changed:focused", name="Save", detail1=1)),
          "Tab focuses the first control")
    tab.queryAction().doAction(0)
    check(pump(saw("object:state-changed:focused", name="Bold", detail1=1)),
          "Tab moves the focus on")
    check(bold.getState().contains(pyatspi.STATE_FOCUSED), "focused state")

    # ---- Actions ------------------------------------------------------------------------
    check(save.queryAction().getName(0) == "click", "button action name")
    check(save.queryAction().doAction(0), "doAction on the button")
    check(pump(saw("object:property-change:accessible-name", name="Saved")),
          "the button's callback ran (label renamed)")
    check(not bold.getState().contains(pyatspi.STATE_CHECKED), "check box starts unchecked")
    check(bold.queryAction().doAction(0), "doAction on the check box")
    check(pump(saw("object:state-changed:checked", name="Bold", detail1=1)), "checked event")
    check(bold.getState().contains(pyatspi.STATE_CHECKED), "check box checked")

    # ---- Value --------------------------------------------------------------------------
    value = volume.queryValue()
    check(value.maximumValue == 10 and value.minimumIncrement == 0.5, "slider range and step")
    value.currentValue = 99
    check(pump(saw("object:property-change:accessible-value", name="Volume")), "value event")
    check(value.currentValue == 10, "slider clamped to its maximum")
    value.currentValue = 3.26
    pump(seconds=0.05)
    check(value.currentValue == 3.5, "slider snapped to its step")

    # ---- Text ---------------------------------------------------------------------------
    text = name.queryText()
    check(text.getText(0, -1) == "héllo" and text.characterCount == 5, "text content")
    editable = name.queryEditableText()
    check(editable.insertText(5, "漢字", len("漢字".encode())), "insert CJK text")
    check(pump(saw("object:text-changed:insert", name="Name", detail1=5, any_data="漢字")),
          "insert event in characters")
    check(text.getText(0, -1) == "héllo漢字", "text after insertion")
    check(text.caretOffset == 7, "caret after the insertion")
    check(editable.deleteText(1, 2), "delete é")
    check(pump(saw("object:text-changed:delete", name="Name", detail1=1, any_data="é")),
          "delete event")
    check(text.getText(0, -1) == "hllo漢字", "text after deletion")
    text.setCaretOffset(2)
    check(pump(lambda: text.caretOffset == 2), "caret moved")
    check(text.getText(4, 6) == "漢字", "text range by characters")
    check(text.getTextAtOffset(1, pyatspi.TEXT_BOUNDARY_WORD_START) == ("hllo", 0, 4),
          "word at an offset")
    check(text.getTextAfterOffset(1, pyatspi.TEXT_BOUNDARY_WORD_START) == ("漢", 4, 5),
          "an ideograph is a word")
    check(text.getStringAtOffset(5, pyatspi.TEXT_GRANULARITY_WORD) == ("字", 5, 6),
          "word by granularity")
    check(text.getTextAtOffset(2, pyatspi.TEXT_BOUNDARY_LINE_START) == ("hllo漢字", 0, 6),
          "line at an offset")

    # ---- Selection ----------------------------------------------------------------------
    check(lst.querySelection().selectChild(2), "select a list item")
    check(pump(saw("object:selection-changed", role=pyatspi.ROLE_LIST)), "list selection event")
    check(lst[2].getState().contains(pyatspi.STATE_SELECTED), "list item selected")
    check(lst.querySelection().nSelectedChildren == 1, "one selected list item")
    check(tree.querySelection().selectChild(1), "select a tree row")
    check(pump(lambda: tree[1].getState().contains(pyatspi.STATE_SELECTED)), "tree row selected")
    check(tree.querySelection().getSelectedChild(0).name == "a.txt", "tree selection")

    # ---- Modal dialog and notification -----------------------------------------------------
    find(app, "Open dialog", pyatspi.ROLE_PUSH_BUTTON).queryAction().doAction(0)
    check(pump(saw("window:activate", name="Confirm", role=pyatspi.ROLE_ALERT)),
          "modal dialog announced")
    dialog = find(app, "Confirm", pyatspi.ROLE_ALERT)
    check(dialog is not None and dialog.getState().contains(pyatspi.STATE_MODAL), "dialog is modal")
    check(dialog.description == "Really delete?", "dialog message")
    find(app, "Notify", pyatspi.ROLE_PUSH_BUTTON).queryAction().doAction(0)
    check(pump(saw("object:announcement", any_data="Saved: All files written")),
          "notification announced")
    check(find(app, "Saved", pyatspi.ROLE_NOTIFICATION) is not None, "notification in the tree")

    find(app, "Quit", pyatspi.ROLE_PUSH_BUTTON).queryAction().doAction(0)
    program.wait(10)
    check(program.returncode == 0, "test program ended cleanly")
    print("atspi client test passed in %.2f s" % (time.time() - started))


if __name__ == "__main__":
    main()
