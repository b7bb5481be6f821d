#!/usr/bin/python3
"""What a screen reader gets of the program, through AT-SPI.

Run by a11y-check under Xvfb and a D-Bus session of its own:
    a11y-check.py QUENDLY_BINARY LOG_FILE [orca] [sandboxed]
Starts the program with Qt's accessibility bridge on, walks the tree in three
states (just started, code window shown, About shown), and does the whole job
with real key presses (xdotool), logging the focused node at each step.
Exits non-zero with the reasons when something a screen reader needs is
missing. With "orca", Orca listens and what it says is checked; with
"sandboxed", the page's processes must run in the engine's sandbox."""
import json
import os
import pty
import re
import subprocess
import sys
import tempfile
import threading
import time

import pyatspi

program, log_path = sys.argv[1], sys.argv[2]
options = set(sys.argv[3:])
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
        pump(0.2)
    failures.append("timed out waiting for " + what)
    say("FAILED: timed out waiting for " + what)
    return None


# What a reader is told, besides the tree: each notification that shows, as
# a reader receives it.
heard = []


def on_showing(event):
    try:
        if event.detail1 and event.source.getRoleName() == "notification":
            heard.append(event.source.name)
            order.append(("told", event.source.name))
    except Exception:
        pass


# And where each focus event puts the reader: the last one is where it stays.
focus_events = []
# Focus, text and notification events in the order they came: a reader
# that hears of a field's caret or selection before its focus speaks the
# text and not the field.
order = []


def on_focus(event):
    try:
        if event.detail1:
            focus_events.append((event.source.getRoleName(), event.source.name))
            order.append(("focus", event.source.name))
    except Exception:
        pass


def on_text(event):
    try:
        order.append(("text", event.source.name))
    except Exception:
        pass


pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
pyatspi.Registry.registerEventListener(on_text, "object:text-caret-moved", "object:text-selection-changed")


def pump(seconds):
    """Lets the events that arrived reach the listeners."""
    from gi.repository import GLib
    context = GLib.MainContext.default()
    deadline = time.time() + seconds
    while time.time() < deadline:
        while context.iteration(False):
            pass
        time.sleep(0.05)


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
        above = list(ancestors(node))
        in_page = any(a.getRoleName() == "document web" for a in above)
        if in_page:
            page_focus = node
        elif window_focus is None or window_focus in above:
            # A focused group's focused button is what has the keyboard.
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


def matches(name, expected):
    """A name ending in "…" stands for a caption followed by a list's chosen
    entry, whatever it is."""
    if expected.endswith("\u2026"):
        return name.startswith(expected[:-1]) and len(name) > len(expected) - 1
    return name == expected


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
os.mkdir(os.path.join(folder, "Documents"))
environment.update({"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "PATH": folder + ":" + environment.get("PATH", ""),
                    "XDG_CONFIG_HOME": folder, "XDG_CURRENT_DESKTOP": "X-Generic", "HOME": folder,
                    "XDG_DOCUMENTS_DIR": os.path.join(folder, "Documents")})


# With "orca", the screen reader runs as a user's would, started before the
# program, and what it says is checked after the walk. Its speech is off (no
# sound card here); it logs each utterance it would speak all the same, on a
# terminal, where it writes each line as it goes. A reader keeps each
# utterance as it comes, without the voice Orca names after it.
utterances = []
orca_started = threading.Event()
orca = None
if "orca" in options:
    prefs = tempfile.mkdtemp()
    with open(os.path.join(prefs, "user-settings.conf"), "w") as settings:
        json.dump({"general": {"enableSpeech": False, "enableBraille": False, "enableKeyEcho": False,
                               "enableSound": False},
                   "profiles": {"default": {"profile": ["Default", "default"], "pronunciations": {}, "keybindings": {}}},
                   "pronunciations": {}, "keybindings": {}}, settings)
    terminal, orca_side = pty.openpty()
    speech = re.compile(r" - SPEECH OUTPUT: '(.*)' ?(\{.*\})?$")

    def read_orca():
        rest = b""
        while True:
            try:
                chunk = os.read(terminal, 65536)
            except OSError:
                return
            if not chunk:
                return
            *lines, rest = (rest + chunk).split(b"\n")
            for raw in lines:
                line = raw.decode("utf-8", "replace").rstrip("\r")
                if "ORCA: Starting registry" in line:
                    orca_started.set()
                found = speech.search(line)
                if found:
                    utterances.append(found.group(1))

    threading.Thread(target=read_orca, daemon=True).start()
    # Orca refuses to start beside another Orca of the same user, and says so.
    with open(os.path.join(prefs, "output"), "w+") as orca_output:
        orca = subprocess.Popen(["orca", "-u", prefs, "--debug-file=" + os.ttyname(orca_side)],
                                env=dict(environment, HOME=prefs), stdout=orca_output, stderr=subprocess.STDOUT)
        wait_for(lambda: orca.poll() is not None or orca_started.is_set(), "Orca to start")
        if orca.poll() is not None:
            orca_output.seek(0)
            check(False, "Orca did not start: %r" % orca_output.read().strip())
            raise SystemExit(1)


def spoken():
    """What Orca has spoken so far, an utterance a line."""
    return list(utterances)


def orca_caught_up(since, name):
    """With Orca on, waits until it has spoken of `name` since its utterance
    `since`: Orca says nothing of a focus that moved on before it came to it,
    and a busy machine is no reason for the check to skip a step."""
    if orca is None or not name:
        return
    prefix = name[:-1] if name.endswith("\u2026") else name
    deadline = time.time() + 5
    while time.time() < deadline and not any(prefix in line for line in spoken()[since:]):
        pump(0.1)


process = subprocess.Popen([program], env=environment, stderr=subprocess.DEVNULL)


def parent_of(pid):
    with open("/proc/%d/stat" % pid) as stat:
        return int(stat.read().rsplit(")", 1)[1].split()[1])


def renderers_of(pid):
    """The seccomp mode of each of the engine's page processes that `pid`
    started, by process id."""
    found = {}
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            # The engine rewrites its processes' command lines as one line.
            with open("/proc/%s/cmdline" % entry, "rb") as cmdline:
                if not re.search(rb"(^|[\0 ])--type=renderer([\0 ]|$)", cmdline.read()):
                    continue
            with open("/proc/%s/status" % entry) as status:
                mode = re.search(r"^Seccomp:\s*(\d+)", status.read(), re.M)
            ancestor = int(entry)
            while ancestor > 1 and ancestor != pid:
                ancestor = parent_of(ancestor)
        except OSError:
            continue
        if ancestor == pid:
            found[int(entry)] = mode.group(1) if mode else None
    return found


def key(*names):
    subprocess.run(["xdotool", "key", "--delay", "60"] + list(names), check=True)
    pump(0.5)


def typed(text):
    subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)
    pump(0.4)


try:
    app = wait_for(lambda: next((a for a in pyatspi.Registry.getDesktop(0) if a and a.name == "Quendly"), None),
                   "the program on the accessibility bus")
    if app is None:
        raise SystemExit(1)
    frame = wait_for(lambda: next((c for c in app if c and c.getRoleName() == "frame" and c.name.startswith("Quendly")),
                                  None), "the main window as a frame")
    wait_for(lambda: next((n for n in nodes(app) if n.getRoleName() == "combo box"
                           and n.name == "Type of Store: Amazon Store"), None), "the builder page's fields")
    window = subprocess.run(["xdotool", "search", "--sync", "--name", "Quendly  \\(V:2.3\\)"], capture_output=True,
                            text=True).stdout.split()
    subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], check=True)
    time.sleep(0.5)

    # Just started.
    started = verify_named(app, "just started")
    if "sandboxed" in options:
        # Mode 2: the seccomp filter of the engine's sandbox.
        renderers = renderers_of(process.pid)
        say("the page's processes and their seccomp modes: %r" % renderers)
        check(renderers and set(renderers.values()) == {"2"},
              "the page's processes run outside the sandbox: %r" % renderers)
    # The page is written and left open, which the engine takes for a page
    # still loading; a reader is not told that it is busy once the program
    # has written it (which it finishes a moment after the fields show, later
    # with a reader asking the program much at the start).
    document = next((n for n in nodes(frame) if n.getRoleName() == "document web"), None)
    wait_for(lambda: document is not None and not document.getState().contains(pyatspi.STATE_BUSY),
             "the builder's document to say it is not busy", 10)
    # A list is named by its caption and its chosen entry, which is what a
    # reader speaks of it.
    for role, name in [("combo box", "Type of Store: Amazon Store"), ("text", "Primary Keyword:"),
                       ("combo box", "Ebay Country: \u2026"), ("text", "Ebay Campaign ID:"),
                       ("combo box", "Ebay Category: \u2026"), ("combo box", "Amazon Country: United States"),
                       ("text", "Amazon Associate ID:"), ("combo box", "Amazon Category: \u2026"),
                       ("push button", "Generate HTML Code"), ("push button", "Build a new Store"),
                       ("push button", "About"), ("push button", "Ready-Made Money Makers"),
                       ("push button", "Special Offer"),
                       ("link", "Quendly \u2014 Your online store on Facebook in minutes \u2014 eBay + Amazon")]:
        check(any(r == role and matches(n, name) for r, n in started), "just started: no %s named %r" % (role, name))
    # The page keeps one category list of each kind shown; the rest, and their
    # entries, are hidden from assistive technology too.
    for name in ("Ebay Category: \u2026", "Amazon Category: \u2026"):
        lists = [n for n in nodes(app) if n.getRoleName() == "combo box" and matches(n.name, name)]
        check(len(lists) == 1, "just started: %d lists named %r in the tree" % (len(lists), name))
    # Nor are the hidden lists' entries left behind on their own.
    strays = [n for n in nodes(app) if n.getRoleName() == "menu item"
              and not any(a.getRoleName() == "combo box" for a in ancestors(n))]
    check(not strays, "just started: %d entries of lists outside any list in the tree" % len(strays))
    banner = next(n for n in nodes(app) if n.getRoleName() == "link")
    actions = banner.queryAction()
    check("Press" in [actions.getName(i) for i in range(actions.nActions)], "the banner has no press action")

    # The whole job by keyboard.
    def step(what, expect_name=None, expect_role=None):
        # The focus may take a moment to settle where it goes.
        deadline = time.time() + 5
        node = focused_node(app)
        while expect_name is not None and time.time() < deadline and not (node and matches(node.name, expect_name)):
            pump(0.2)
            node = focused_node(app)
        if node is None:
            node = wait_for(lambda: focused_node(app), "a focused node after " + what, 10)
        name, role = (node.name, node.getRoleName()) if node else ("", "")
        say("%-44s -> %s %r" % (what, role, name))
        if expect_name is not None:
            check(matches(name, expect_name), "after %s the focus is on %r, not %r" % (what, name, expect_name))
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
        (["Tab"], "Tab into the page", "Type of Store: Amazon Store", "combo box"),
        (["Down"], "Down: another store type", "Type of Store: Ebay-Amazon Stores", None),
        (["Tab"], "Tab", "Primary Keyword:", "text"),
        # Generate with too short a keyword: the page alerts, then empties
        # and focuses the field.
        ("ab", "type a keyword too short", "Primary Keyword:", None),
        (["Tab"] * 7, "Tab to Generate", "Generate HTML Code", "push button"),
        (["Return"], "Return: Generate, an alert", "OK", "push button"),
        (["Return"], "Return: OK", "Primary Keyword:", "text"),
        ("silver ring", "type the keyword", "Primary Keyword:", None),
        (["Tab"], "Tab", "Ebay Country: \u2026", "combo box"),
        (["alt+Down", "Down", "Down", "Return"], "an open list: Down, Down, Return", "Ebay Country: \u2026", None),
        (["Tab"], "Tab", "Ebay Campaign ID:", "text"),
        ("5550001111", "type the campaign ID", "Ebay Campaign ID:", None),
        (["Tab"], "Tab", "Ebay Category: \u2026", "combo box"),
        (["Down"], "Down: a category", "Ebay Category: \u2026", None),
        (["Tab"], "Tab", "Amazon Country: United States", "combo box"),
        (["Tab"], "Tab", "Amazon Associate ID:", "text"),
        ("mystore-21", "type the associate ID", "Amazon Associate ID:", None),
        (["Tab"], "Tab", "Amazon Category: \u2026", "combo box"),
        (["Down"], "Down: a category", "Amazon Category: \u2026", None),
        (["Tab"], "Tab", "Generate HTML Code", "push button"),
        (["Return"], "Return: Generate", "Generated HTML code", "text"),
        (["Tab"], "Tab", "Copy this Code", "push button"),
        # The page selects the code it copied.
        (["Return"], "Return: Copy", "Generated HTML code", None),
        (["Tab"], "Tab", "Copy this Code", "push button"),
        (["Tab"], "Tab", "Preview", "push button"),
        (["Return"], "Return: Preview", None, None),
        (["Tab"], "Tab", "Save as web page\u2026", "push button"),
        (["Return"], "Return: Save", None, None),
        (["Tab"], "Tab", "Close", "push button"),
        (["Tab"], "Tab", "Plain links where a widget shows nothing", "check box"),
        (["space"], "Space: plain links on", "Plain links where a widget shows nothing", "check box"),
        (["Tab"], "Tab", "Affiliate disclosure", "check box"),
        (["Escape"], "Escape: the code window closes", "Generate HTML Code", "push button"),
        (["Tab"], "Tab out of the page", BANNER, "link"),
        (["Tab"], "Tab", "Build a new Store", None),
        (["Tab"], "Tab", "About", None),
        (["Return"], "Return: About", "Close About", "push button"),
        (["Return"], "Return: X", "About", "push button"),
        (["shift+Tab"], "Shift+Tab", "Build a new Store", None),
        (["shift+Tab"], "Shift+Tab", BANNER, "link"),
    ]

    def text_of(node):
        try:
            text = node.queryText()
            return text.getText(0, text.characterCount)
        except Exception:
            return ""

    def cut_short(node, offsets):
        """The offsets whose run of text attributes does not hold them. A
        reader joins the runs of a line into what it speaks, and an offset
        left out of its run is a character left unspoken."""
        text = node.queryText()
        runs = [(offset, text.getAttributeRun(offset, False)[1:]) for offset in offsets]
        return [(offset, run) for offset, run in runs if not run[0] <= offset < run[1]]

    previous = None
    for keys, what, name, role in walk:
        told, moved, came, uttered = len(heard), len(focus_events), len(order), len(spoken())
        if isinstance(keys, str):
            key("ctrl+a")
            typed(keys)
        elif keys:
            for name_of_key in keys:
                before, said_before = len(heard), len(spoken())
                key(name_of_key)
                if orca is not None and what.startswith("an open list"):
                    # A listener hears each entry before the next key. Orca
                    # speaks an announcement's text as it is when it comes to
                    # it, and on a busy machine the next key may have changed
                    # it by then.
                    deadline = time.time() + 5
                    while time.time() < deadline and len(heard) == before:
                        pump(0.1)
                    if len(heard) > before:
                        orca_caught_up(said_before, "notification " + heard[-1])
        if what == "Return: Preview":
            # A window named after its store, with the focus in its page, so
            # that a reader starts reading the page.
            preview = wait_for(lambda: next((c for c in app if c and c.name == "Preview \u2014 silver ring"), None),
                               "a preview window named after its store")
            if preview is not None:
                check(preview.getRoleName() == "frame", "the preview window is a %s, not a frame" % preview.getRoleName())
                inside = wait_for(lambda: next((n for n in nodes(preview) if n.getRoleName() == "document web"
                                                and (n.getState().contains(pyatspi.STATE_FOCUSED)
                                                     or any(d.getState().contains(pyatspi.STATE_FOCUSED)
                                                            for d in nodes(n)))), None),
                                  "the focus in the preview's page")
                say("%-44s -> %s" % (what, "focus in the preview's page" if inside else "no focus in the page"))
                # The reader is told what became of the widgets (here, with no
                # way out to their hosts, that they cannot be reached), once;
                # Tab reaches each widget's box, then that line again.
                wait_for(lambda: heard[told:], "the widgets' outcome told", 20)
                if heard[told:]:
                    orca_caught_up(uttered, "notification " + heard[told])
                pump(1)
                say("%-44s -> told %r" % ("", heard[told:]))
                check(len(heard[told:]) == 1 and heard[told].startswith("eBay: ") and "Amazon (US): " in heard[told],
                      "the preview told %r" % (heard[told:],))
                reached = []
                for _ in range(3):
                    moved = len(focus_events)
                    key("Tab")
                    pump(0.3)
                    reached += focus_events[moved:]
                say("%-44s -> %r" % ("Tab, Tab, Tab in the preview", reached))
                for widget in ("eBay listing widget", "Amazon search widget"):
                    check(any(r == "comment" and n.startswith("The %s cannot be shown" % widget) for r, n in reached),
                          "Tab in the preview does not reach the %s's box" % widget)
                check(heard[told:] and ("label", heard[told]) in reached, "Tab does not reach the preview's summary")
            # Closed from the keyboard, the builder has it back, and the reader
            # is told where the focus is, with no window manager to help.
            moved, uttered = len(focus_events), len(spoken())
            key("ctrl+w")
            wait_for(lambda: focus_events[moved:] and focus_events[-1] == ("push button", "Preview"),
                     "the focus told on Preview after the preview closed", 5)
            # A listener hears where the keyboard is before pressing on: the
            # next preview's window would cut Orca short.
            orca_caught_up(uttered, "Preview push button")
            say("%-44s -> told %r" % ("Ctrl+W: the preview closes", focus_events[moved:]))
            # Again and again, as a user looking at one store after another:
            # each Return on Preview opens a window, each Ctrl+W closes it,
            # while its page loads or after, and the keyboard is back on
            # Preview each time.
            def preview_window():
                return next((c for c in app if c and c.name == "Preview \u2014 silver ring"), None)
            opened = 0
            for round in range(8):
                moved = len(focus_events)
                key("Return")
                if wait_for(preview_window, "preview window %d of 8" % (round + 1), 15) is None:
                    break
                opened += 1
                if round % 2:
                    pump(1.5)
                key("ctrl+w")
                wait_for(lambda: preview_window() is None, "preview window %d of 8 to close" % (round + 1), 10)
                wait_for(lambda: focus_events[moved:] and focus_events[-1] == ("push button", "Preview"),
                         "the focus back on Preview after preview %d of 8" % (round + 1), 5)
            say("%-44s -> %d of 8 opened and closed" % ("Return, Ctrl+W, eight times", opened))
            continue
        if what == "Return: Save":
            # The file dialog, named, with the keyboard in its file name,
            # which the keyword suggests; Return saves, and the reader is
            # told so back in the code window.
            dialog = wait_for(lambda: next((c for c in app if c and c.name == "Save as web page"), None),
                              "the save dialog")
            field = step("the save dialog", "File name:", "text") if dialog is not None else None
            check(field is not None and text_of(field).endswith("silver-ring.html"),
                  "the save dialog suggests %r" % (text_of(field) if field else None,))
            key("Return")
            saved = os.path.join(folder, "Documents", "silver-ring.html")
            wait_for(lambda: os.path.exists(saved), "the store saved as " + saved, 10)
            wait_for(lambda: any(h.startswith("The store was saved as ") for h in heard[told:]),
                     "the save told to the reader", 5)
            say("%-44s -> told %r" % ("Return: saved", heard[told:]))
            step("the dialog gone", "Save as web page\u2026", "push button")
            # A listener hears the message, and where the keyboard is, before
            # pressing on.
            orca_caught_up(uttered, "notification The store was saved as ")
            orca_caught_up(uttered, "Save as web page\u2026 push button")
            # Told once the keyboard is back where Save was pressed: a reader
            # still busy with the dialog's closing drops what does not come
            # from its focus.
            back = [i for i, (kind, source) in enumerate(order[came:])
                    if kind == "focus" and source == "Save as web page\u2026"]
            saying = [i for i, (kind, source) in enumerate(order[came:])
                      if kind == "told" and source.startswith("The store was saved as ")]
            check(back and saying and back[0] < saying[0],
                  "the save was told before the keyboard was back on Save: %r" % (order[came:],))
            continue
        node = step(what, name, role)
        orca_caught_up(uttered, name)
        if what == "Space: plain links on" and node is not None:
            check(node.getState().contains(pyatspi.STATE_CHECKED), "the plain links box is not checked after Space")
            code = next((n for n in nodes(app) if n.getRoleName() == "text" and n.name == "Generated HTML code"), None)
            check(code is not None and "data-store-links" in text_of(code),
                  "the code window's code has no plain links after Space")
        if what == "Tab into the page":
            # The engine reports its document's focus after the control's,
            # though the document says it has none: a reader would stop on
            # it. The reader is told of the control, and last.
            pump(1)
            since = focus_events[moved:]
            say("%-44s -> told %r" % ("", since))
            check(since[-1:] == [("combo box", "Type of Store: Amazon Store")] and
                  not [f for f in since if f[0] == "document web"],
                  "Tab into the page tells the reader %r" % (since,))
        if role == "text" and what != "Return: Generate":
            # The reader is told of the field, and before anything of its text.
            wait_for(lambda: ("focus", name) in order[came:], "the focus told on %r" % name, 3)
            about = [kind for kind, source in order[came:] if source == name]
            check(about[:1] == ["focus"], "%s: told of %r as %r" % (what, name, about))
            if what == "Return: OK":
                pump(0.5)
                check(focus_events[-1:] == [("text", name)], "after the alert the reader is left on %r" % (focus_events[-1:],))
        if isinstance(keys, str) and node is not None:
            check(text_of(node) == keys, "%s: the field holds %r" % (what, text_of(node)))
            check(not cut_short(node, range(len(keys))), "%s: runs cut short %r" % (what, cut_short(node, range(len(keys)))))
        if what.startswith("an open list") and node is not None and previous is not None:
            # The engine reports nothing while a list is open: the entry it
            # opens at is told, then each entry moved to, then the one chosen.
            entries = [item.name for item in nodes(node) if item.getRoleName() == "menu item"]
            at = entries.index(previous.split(": ", 1)[1]) if ": " in previous else -1
            expected = entries[at:at + 3] + entries[at + 2:at + 3]
            wait_for(lambda: len(heard[told:]) >= len(expected), "the entries told in an open list", 5)
            pump(0.5)
            say("%-44s -> told %r" % ("", heard[told:]))
            check(at >= 0 and len(expected) == 4 and heard[told:] == expected,
                  "%s: told %r, not %r" % (what, heard[told:], expected))
            check(node.name == previous.split(": ")[0] + ": " + expected[-1], "%s: the list is named %r" % (what, node.name))
        if what.startswith("Down") and node is not None and previous is not None:
            # The engine sends nothing when a closed list changes, and a
            # reader does not speak a list's new name: the new entry is told
            # once, as a notification.
            check(node.name != previous, "%s: the list's name stayed %r" % (what, node.name))
            entry = node.name[len(previous.split(": ")[0]) + 2:]
            wait_for(lambda: heard[told:], "the new entry told after " + what, 5)
            say("%-44s -> told %r" % ("", heard[told:]))
            check(heard[told:] == [entry], "%s: told %r, not once %r" % (what, heard[told:], entry))
        if heard[told:]:
            # What a step told (a list's new entry, the code copied) is heard
            # before the next key, as a listener would wait to hear it.
            orca_caught_up(uttered, "notification " + heard[-1])
        previous = node.name if node is not None else None
        if what == "Return: Generate":
            dialogs = [a for a in ancestors(node) if a.getRoleName() == "dialog"] if node else []
            check(bool(dialogs) and dialogs[0].name == "HTML Code Generated Successfully",
                  "the code window is not a dialog named by its heading around the focus")
            instruction = "Copy and Paste the following code into Facebook"
            check(node is not None and node.description.startswith(instruction),
                  "the code is not described by the instruction: %r" % (node.description if node else None))
            # Each line of the code is heard to its end.
            code = text_of(node) if node else ""
            ends = [i - 1 for i, c in enumerate(code) if c == "\n" and i > 0] + [len(code) - 1]
            check(len(code) > 100 and not cut_short(node, ends),
                  "the code's lines are cut short: %r" % (cut_short(node, ends)[:3] if node else None))
            if dialogs:
                again = [n for n in nodes(dialogs[0]) if n is not node and instruction in n.name + text_of(n)]
                check(not again, "the instruction is in the dialog's text too, and would be read twice")
                # A modal window is all a reader finds of the page: what
                # lies outside it, under it or beside it, is not in the tree.
                page = next((a for a in ancestors(dialogs[0]) if a.getRoleName() == "document web"), None)
                holding = list(ancestors(dialogs[0]))
                left = []

                def outside(n, depth=0):
                    for child in (list(n) if n is not None and depth < 60 else []):
                        if child == dialogs[0]:
                            continue
                        if child in holding:
                            outside(child, depth + 1)
                        else:
                            left.append("%s %r" % (child.getRoleName(), child.name or text_of(child)[:30]))
                outside(page)
                check(page is not None and not left, "beside the open code window a reader finds %d: %s" % (len(left), left[:40]))
            verify_named(app, "code window shown")
        elif what == "Return: Copy":
            # The page shows nothing when it copies: a reader is told.
            wait_for(lambda: heard[told:], "a message that the code was copied", 5)
            say("%-44s -> told %r" % ("", heard[told:]))
            check(heard[told:] == ["The code was copied."], "Return: Copy told %r" % (heard[told:],))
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
    # Every question a reader may ask of a field's text, at every offset,
    # its very end included, is answered, and the program answers on.
    field = next((n for n in nodes(app) if n.getRoleName() == "text" and n.name == "Amazon Associate ID:"), None)
    text = field.queryText()
    count = text.characterCount
    check(text.getText(0, count) == "mystore-21", "the field's text is %r" % text.getText(0, count))
    questions = [("at", text.getTextAtOffset), ("before", text.getTextBeforeOffset),
                 ("after", text.getTextAfterOffset)]
    slowest, unanswered = 0.0, []
    for offset in range(count + 1):
        for boundary in range(7):
            for what, ask in questions:
                started = time.time()
                try:
                    ask(offset, boundary)
                except Exception as error:
                    unanswered.append((what, offset, boundary, str(error)[:60]))
                slowest = max(slowest, time.time() - started)
            if unanswered:
                break
        if unanswered:
            break
    say("text questions at offsets 0-%d: slowest answer %.3f s, unanswered %r" % (count, slowest, unanswered[:3]))
    check(not unanswered, "a text question got no answer: %r" % (unanswered[:3],))
    check(text.getTextAtOffset(count, pyatspi.TEXT_BOUNDARY_WORD_START) == ("", count, count),
          "the word at the field's end is %r" % (text.getTextAtOffset(count, pyatspi.TEXT_BOUNDARY_WORD_START),))

    key("Return")
    opened = wait_for(lambda: os.path.exists(opened_file) and open(opened_file).read().split(), "the banner's link")
    say("Return: banner -> opened %s" % (opened,))
    check(opened == ["http://banner.example.com"], "Return on the banner opened %r" % (opened,))
finally:
    process.terminate()
    process.wait(10)
    if orca is not None:
        orca.kill()
        orca.wait(10)

if orca is not None:
    said = spoken()
    # What a user hears on the way, in this order (other lines may come
    # between): each control with its caption, role and value, the alert,
    # each entry of a list, the code window as a dialog with the code and
    # what to do with it, what each command did, the preview's outcome.
    heard_in_order = [
        "Build a new Store push button.",
        "Quendly document web", "Type of Store: Amazon Store combo box.",
        "notification Ebay-Amazon Stores.",
        "Primary Keyword: text.", "diamond necklace selected.",
        "alert Quendly.", "Enter Primary Keyword.", "OK push button.",
        "Primary Keyword: text.",
        "notification United States.", "notification United Kingdom.", "notification Canada.",
        "Ebay Campaign ID: text.", "5336826487 selected.",
        "notification Antiques.",
        "Amazon Associate ID: text.", "zedovidizid00-20 selected.",
        "notification All.",
        "Generate HTML Code push button.",
        "HTML Code Generated Successfully dialog", "Generated HTML code text.",
        "Copy and Paste the following code into Facebook as specified in the video tutorial.",
        # The selection comes through the engine's accessibility tree, the
        # notification through the program's announcer: either may be first.
        "Copy this Code push button.", {"notification The code was copied.", "<html> selected."},
        "Preview push button.", "Preview \u2014 silver ring frame.",
        # The widgets' outcome may come before the page is read, or after.
        {re.compile(r"notification eBay: .+ Amazon \(US\): .+"), "Preview document web"},
        "HTML Code Generated Successfully dialog", "Preview push button.",
        "Save as web page\u2026 push button.",
        re.compile(r"notification The store was saved as .*/silver-ring\.html\."),
        "Close push button.",
        "Plain links where a widget shows nothing check box not checked.", "checked",
        "Affiliate disclosure check box not checked.",
        "Generate HTML Code push button.",
        "About this Software panel.", "Close About push button.",
    ]
    def heard(expected, at):
        return next((i for i in range(at, len(said)) if (expected.fullmatch(said[i]) if hasattr(expected, "fullmatch")
                                                         else said[i] == expected)), None)

    at = 0
    for expected in heard_in_order:
        # A set: each of its lines, in any order.
        lines = list(expected) if isinstance(expected, set) else [expected]
        found = [heard(line, at) for line in lines]
        if None in found:
            wanted = [getattr(line, "pattern", line) for line, where in zip(lines, found) if where is None]
            check(False, "Orca did not say %r after %r; then it said %r" % (wanted, said[at - 1:at], said[at:at + 8]))
            break
        at = max(found) + 1
    # After the verdict: a log cut short in the middle keeps its reason.
    say("Orca said:")
    for line in said:
        say("  " + line)

say("%d failed" % len(failures))
sys.exit(1 if failures else 0)
