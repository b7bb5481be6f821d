#!/usr/bin/python3
"""What a screen reader gets of the program, through AT-SPI.

Run by a11y-check under Xvfb and a D-Bus session of its own:
    a11y-check.py QUENDLY_BINARY LOG_FILE
Starts the program with Qt's accessibility bridge on, walks the tree in three
states (just started, code window shown, About shown), and does the whole job
with real key presses (xdotool), logging the focused node at each step.
Exits non-zero with the reasons when something a screen reader needs is
missing."""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

program, log_path = sys.argv[1], sys.argv[2]
failures = []
log = open(log_path, "w")


def say(line):
    print(line)
    log.write(line + "\n")
    log.flush()


def check(holds, what):
    if not holds:
        failures.append(what)
        say("FAILED: " + what)


def wait_for(find, what, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            found = find()
        except Exception:
            found = None
        if found:
            return found
        time.sleep(0.2)
    failures.append("timed out waiting for " + what)
    say("FAILED: timed out waiting for " + what)
    return None


def nodes(node, depth=0):
    if node is None or depth > 60:
        return
    yield node
    try:
        children = list(node)
    except Exception:
        children = []
    for child in children:
        yield from nodes(child, depth + 1)


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def focused_node(app):
    """What has the keyboard: a control of the window, or, while the page has
    it, the page's innermost focused element."""
    window_focus, page_focus = None, None
    for node in nodes(app):
        try:
            if not node.getState().contains(pyatspi.STATE_FOCUSED) or node.getRoleName() in ("frame", "document web"):
                continue
        except Exception:
            continue
        in_page = any(a.getRoleName() == "document web" for a in ancestors(node))
        if in_page:
            page_focus = node
        elif window_focus is None:
            window_focus = node
    if window_focus is not None and window_focus.name == "Store builder":
        return page_focus
    return window_focus


def ancestors(node):
    while node is not None:
        node = node.parent
        if node is not None:
            yield node


CONTROLS = {"push button", "combo box", "text", "entry", "password text", "link", "check box", "radio button"}


def verify_named(app, state):
    """Every visible control has a role and a name."""
    seen = []
    for node in nodes(app):
        role = node.getRoleName()
        if role in CONTROLS and showing(node):
            seen.append((role, node.name))
            check(bool(node.name and node.name.strip()), "%s: a showing %s has no name" % (state, role))
    say("%s: %d visible controls: %s" % (state, len(seen), "; ".join("%s %r" % s for s in seen)))
    return seen


# A stand-in for the desktop's opener, which records what it is asked to open.
folder = tempfile.mkdtemp()
opened_file = os.path.join(folder, "opened")
with open(os.path.join(folder, "xdg-open"), "w") as opener:
    opener.write("#!/bin/sh\necho \"$1\" >> '%s'\n" % opened_file)
os.chmod(os.path.join(folder, "xdg-open"), 0o755)

environment = dict(os.environ)
environment.pop("QT_QPA_PLATFORM", None)
environment.pop("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", None)
environment.update({"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "PATH": folder + ":" + environment.get("PATH", ""),
                    "XDG_CONFIG_HOME": folder, "XDG_CURRENT_DESKTOP": "X-Generic"})
process = subprocess.Popen([program], env=environment, stderr=subprocess.DEVNULL)


def key(*names):
    subprocess.run(["xdotool", "key", "--delay", "60"] + list(names), check=True)
    time.sleep(0.5)


def typed(text):
    subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)
    time.sleep(0.4)


try:
    app = wait_for(lambda: next((a for a in pyatspi.Registry.getDesktop(0) if a and a.name == "Quendly"), None),
                   "the program on the accessibility bus")
    if app is None:
        raise SystemExit(1)
    frame = wait_for(lambda: next((c for c in app if c and c.getRoleName() == "frame" and c.name.startswith("Quendly")),
                                  None), "the main window as a frame")
    wait_for(lambda: next((n for n in nodes(app) if n.getRoleName() == "combo box" and n.name == "Type of Store:"),
                          None), "the builder page's fields")
    window = subprocess.run(["xdotool", "search", "--sync", "--name", "Quendly  \\(V:2.3\\)"], capture_output=True,
                            text=True).stdout.split()
    subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], check=True)
    time.sleep(0.5)

    # Just started.
    started = verify_named(app, "just started")
    for role, name in [("combo box", "Type of Store:"), ("text", "Primary Keyword:"), ("combo box", "Ebay Country:"),
                       ("text", "Ebay Campaign ID:"), ("combo box", "Ebay Category:"), ("combo box", "Amazon Country:"),
                       ("text", "Amazon Associate ID:"), ("combo box", "Amazon Category:"),
                       ("push button", "Generate HTML Code"), ("push button", "Build a new Store"),
                       ("push button", "About"), ("push button", "Ready-Made Money Makers"),
                       ("push button", "Special Offer"),
                       ("link", "Quendly \u2014 Your online store on Facebook in minutes \u2014 eBay + Amazon")]:
        check((role, name) in started, "just started: no %s named %r" % (role, name))
    # The page keeps one category list of each kind shown; the rest, and their
    # entries, are hidden from assistive technology too.
    for name in ("Ebay Category:", "Amazon Category:"):
        lists = [n for n in nodes(app) if n.getRoleName() == "combo box" and n.name == name]
        check(len(lists) == 1, "just started: %d lists named %r in the tree" % (len(lists), name))
    banner = next(n for n in nodes(app) if n.getRoleName() == "link")
    actions = banner.queryAction()
    check("Press" in [actions.getName(i) for i in range(actions.nActions)], "the banner has no press action")

    # The whole job by keyboard.
    def step(what, expect_name=None, expect_role=None):
        node = wait_for(lambda: focused_node(app), "a focused node after " + what, 10)
        name, role = (node.name, node.getRoleName()) if node else ("", "")
        say("%-44s -> %s %r" % (what, role, name))
        if expect_name is not None:
            check(name == expect_name, "after %s the focus is on %r, not %r" % (what, name, expect_name))
        if expect_role is not None:
            check(role == expect_role, "after %s the focus is on a %s, not a %s" % (what, role, expect_role))
        return node

    BANNER = "Quendly \u2014 Your online store on Facebook in minutes \u2014 eBay + Amazon"
    # The whole job, a step a row: the keys pressed (or text typed after
    # selecting the field's text), what the step is, and where the focus must
    # then be (a name, and a role where it matters).
    walk = [
        ([], "start", "Build a new Store", "push button"),
        (["Tab"], "Tab", "About", None),
        (["Tab"], "Tab", "Ready-Made Money Makers", None),
        (["Tab"], "Tab", "Special Offer", None),
        (["Tab"], "Tab into the page", "Type of Store:", "combo box"),
        (["Down"], "Down: another store type", "Type of Store:", None),
        (["Tab"], "Tab", "Primary Keyword:", "text"),
        ("silver ring", "type the keyword", "Primary Keyword:", None),
        (["Tab"], "Tab", "Ebay Country:", "combo box"),
        (["Tab"], "Tab", "Ebay Campaign ID:", "text"),
        ("5550001111", "type the campaign ID", "Ebay Campaign ID:", None),
        (["Tab"], "Tab", "Ebay Category:", "combo box"),
        (["Down"], "Down: a category", "Ebay Category:", None),
        (["Tab"], "Tab", "Amazon Country:", "combo box"),
        (["Tab"], "Tab", "Amazon Associate ID:", "text"),
        ("mystore-21", "type the associate ID", "Amazon Associate ID:", None),
        (["Tab"], "Tab", "Amazon Category:", "combo box"),
        (["Down"], "Down: a category", "Amazon Category:", None),
        (["Tab"], "Tab", "Generate HTML Code", "push button"),
        (["Return"], "Return: Generate", "HTML Code Generated Successfully", None),
        (["Tab"], "Tab", "Copy this Code", "push button"),
        # The page selects the code it copied.
        (["Return"], "Return: Copy", "HTML Code Generated Successfully", None),
        (["Tab"], "Tab", "Copy this Code", "push button"),
        (["Tab"], "Tab", "Preview", "push button"),
        (["Tab"], "Tab", "Close", "push button"),
        (["Return"], "Return: Close", "Generate HTML Code", "push button"),
        (["Tab"], "Tab out of the page", BANNER, "link"),
        (["Tab"], "Tab", "Build a new Store", None),
        (["Tab"], "Tab", "About", None),
        (["Return"], "Return: About", "Close About", "push button"),
        (["Return"], "Return: X", "About", "push button"),
        (["shift+Tab"], "Shift+Tab", "Build a new Store", None),
        (["shift+Tab"], "Shift+Tab", BANNER, "link"),
    ]
    for keys, what, name, role in walk:
        if isinstance(keys, str):
            key("ctrl+a")
            typed(keys)
        elif keys:
            key(*keys)
        node = step(what, name, role)
        if what == "Return: Generate":
            dialogs = [a for a in ancestors(node) if a.getRoleName() == "dialog"] if node else []
            check(bool(dialogs) and dialogs[0].name == "HTML Code Generated Successfully",
                  "the code window is not a dialog named by its heading around the focus")
            verify_named(app, "code window shown")
        elif what == "Return: About":
            panel = next((n for n in nodes(app) if n.getRoleName() == "panel" and showing(n)), None)
            check(panel is not None and panel.name == "About this Software", "the About panel is not a named group")
            if panel is not None:
                texts = [c.name for c in panel if c.getRoleName() == "label"]
                check(any("This Software will help you" in t for t in texts), "the About panel's text cannot be read")
                check(all(t.strip() for t in texts)
                      and not [c for c in panel if c.getRoleName() in ("invalid", "separator")],
                      "the About panel shows empty labels or its rule")
            verify_named(app, "About shown")
    key("Return")
    opened = wait_for(lambda: os.path.exists(opened_file) and open(opened_file).read().split(), "the banner's link")
    say("Return: banner -> opened %s" % (opened,))
    check(opened == ["http://banner.example.com"], "Return on the banner opened %r" % (opened,))
finally:
    process.terminate()
    process.wait(10)

say("%d failed" % len(failures))
sys.exit(1 if failures else 0)
