"""The three windows as a screen reader meets them (AT-SPI on a private session bus) and used with
the keyboard alone (xdotool keys, no pointer).

    dbus-run-session -- /usr/bin/python3 accessible_test.py PROGRAM [unittest arguments]

PROGRAM is quorvex-e2e. Exits 77 (skipped) when the accessibility tools are missing."""
import os
import shutil
import sys
import tempfile
import unittest

try:
    import pyatspi  # noqa: F401
except ImportError:
    print("skipped: python3-pyatspi is not installed")
    sys.exit(77)
if not os.environ.get("DBUS_SESSION_BUS_ADDRESS") or not shutil.which("Xvfb"):
    print("skipped: needs a session bus (dbus-run-session) and Xvfb")
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_session import Program, XDisplay, dump, frame, states, tree, wait_for, windows  # noqa: E402

PROGRAM = sys.argv.pop(1)
TITLE = "Lumetra Online Backup Vulnerability Scanner"
CATEGORIES = ["Documents", "Images", "Music", "Video"]


def nodes_of(window):
    return [(role, name, description, st) for _, role, name, description, st, _ in tree(window)]


def find(window, role, name):
    for node in tree(window):
        if node[1] == role and node[2] == name:
            return node
    return None


def focused(window):
    for node in tree(window):
        if "focused" in node[4]:
            return node
    return None


class Session(unittest.TestCase):
    extra_env = {}

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quorvex-a11y-test-")
        # Two documents, one picture: the details window has rows to sort. The drive waits for the
        # gate, so the scan is seen running.
        self.root = os.path.join(self.dir, "drive.gated")
        os.makedirs(os.path.join(self.root, "b"))
        for name, size in (("zeta.doc", 3000), ("b/alpha.pdf", 10), ("photo.png", 700)):
            with open(os.path.join(self.root, name), "wb") as f:
                f.write(b"x" * size)
        self.gate = os.path.join(self.dir, "gate")
        self.display = XDisplay(self.extra_env)
        self.program = Program(PROGRAM, self.display, [self.root], {"QUORVEX_E2E_GATE": self.gate})
        self.app = self.program.application()
        self.main = frame(self.app, TITLE)
        ids = wait_for(lambda: self.display.xdo("search", "--onlyvisible", "--pid",
                                                str(self.program.process.pid)).split(), "the main window")
        self.display.xdo("windowactivate", "--sync", ids[-1])
        wait_for(lambda: focused(self.main) is not None and focused(self.main)[2] == "Start",
                 "Start to have the focus")

    def tearDown(self):
        self.program.close()
        self.display.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def shot(self, name):
        folder = os.environ.get("QUORVEX_A11Y_SHOTS")
        if folder:
            os.makedirs(folder, exist_ok=True)
            self.display.shot(os.path.join(folder, name + ".png"))

    def wait_node(self, window, role, name, what=None, having=None):
        def look():
            node = find(window, role, name)
            return node if node is not None and (having is None or having(node)) else None
        try:
            return wait_for(look, what or "%s %r" % (role, name))
        except AssertionError:
            raise AssertionError("%s %r not found; the tree:\n%s" % (role, name, dump(tree(window))))

    def other_window(self, *, having):
        def look():
            for window in windows(self.app):
                if window != self.main and having(window):
                    return window
            return None
        return wait_for(look, "a second window")

    def tab_to(self, window, name, limit=16):
        for _ in range(limit):
            node = focused(window)
            if node is not None and node[2] == name:
                return
            self.display.keys("Tab")
            wait_for(lambda: focused(window) is not None and focused(window) != node, "the focus to move")
        raise AssertionError("Tab never reached %r; the tree:\n%s" % (name, dump(tree(window))))


class AccessibleTreeTest(Session):
    def test_every_control_has_its_role_and_name_and_follows_the_scan(self):
        m = self.main
        # Before a scan.
        expected = [("push button", c + ": get details") for c in CATEGORIES] + [
            ("push button", "Start"), ("push button", "Stop"), ("push button", "Close"),
            ("link", "Start backing up now"), ("progress bar", "Scanning")]
        for c in CATEGORIES + ["Total"]:
            expected += [("label", c + ", files: -"), ("label", c + ", size: -")]
        expected += [("link", c) for c in CATEGORIES]
        for role, name in expected:
            self.wait_node(m, role, name)
        print("main window before a scan:\n" + dump(tree(m)))
        self.assertIn("sensitive", find(m, "push button", "Start")[4])
        self.assertNotIn("sensitive", find(m, "push button", "Stop")[4])
        self.assertEqual(find(m, "link", "Start backing up now")[3],
                         "Protect your data from viruses, crashes, theft and natural disasters.")
        self.assertEqual(find(m, "link", "Music")[3],
                         "*.mp3; *.wav; *.wma; *.aac; *.mpa; *.m4a; *.aiff; *.aif; *.aifc")
        self.assertEqual(find(m, "push button", "Documents: get details")[3], "Get Details")
        self.assertNotIn("busy", find(m, "progress bar", "Scanning")[4])
        # No object of the window is left without a name but its containers.
        unnamed = [(role, st) for role, name, _, st in nodes_of(m) if not name and role not in ("filler", "panel")]
        self.assertEqual(unnamed, [], dump(tree(m)))

        # A running scan: Start is Pause, the bar is busy.
        self.display.keys("Return")
        self.wait_node(m, "push button", "Pause")
        self.wait_node(m, "progress bar", "Scanning", having=lambda n: "busy" in n[4])
        self.assertIn("sensitive", find(m, "push button", "Stop")[4])
        print("main window while a scan runs:\n" + dump(tree(m)))
        self.display.keys("Return")
        self.wait_node(m, "push button", "Resume")
        self.display.keys("Return")
        self.wait_node(m, "push button", "Pause")
        open(self.gate, "w").close()

        # The result dialog.
        result = self.other_window(having=lambda w: find(w, "label", "You have: 3 files") is not None)
        self.wait_node(result, "label", "Total: 3.62 KB")
        self.wait_node(result, "push button", "Close", having=lambda n: "focused" in n[4])
        self.wait_node(result, "link", "Start backing up now")
        self.assertTrue(result.description.startswith(
            "Warning! These files are at risk of deletion, virus attack or corruption."), result.description)
        print("result dialog:\n" + dump(tree(result)))
        self.shot("result")
        self.display.keys("Escape")
        wait_for(lambda: self.program.saw("no dialog"), "the result dialog to close")

        # The figures carry the totals; Start is back and the bar is no longer busy.
        for role, name in [("label", "Documents, files: 2"), ("label", "Documents, size: 2.94 KB"),
                           ("label", "Images, files: 1"), ("label", "Images, size: 700 B"),
                           ("label", "Music, files: -"), ("label", "Total, files: 3"),
                           ("label", "Total, size: 3.62 KB"), ("push button", "Start")]:
            self.wait_node(m, role, name)
        self.assertNotIn("busy", find(m, "progress bar", "Scanning")[4])
        self.assertIn("sensitive", find(m, "push button", "Documents: get details")[4])
        self.assertNotIn("sensitive", find(m, "push button", "Music: get details")[4])
        print("main window after the scan:\n" + dump(tree(m)))
        self.shot("main")

        # The details window: the table of rows and its header with the sort.
        self.tab_to(m, "Documents: get details")
        self.display.keys("Return")
        details = self.other_window(having=lambda w: find(w, "table", "2 files, sorted by Name, ascending"))
        header = self.wait_node(details, "table column header", "Name, Path, Type, Size, Date Modified")
        self.assertEqual(header[3], "Sorted by Name, ascending")
        self.wait_node(details, "push button", "Close")
        print("details window:\n" + dump(tree(details)))
        self.shot("details")


class KeyboardOnlyTest(Session):
    def test_a_scan_its_details_a_sort_and_the_banners_need_no_mouse(self):
        m = self.main
        open(self.gate, "w").close()
        self.display.keys("Return")  # Start
        result = self.other_window(having=lambda w: find(w, "label", "You have: 3 files") is not None)
        self.wait_node(result, "push button", "Close", having=lambda n: "focused" in n[4])
        # The result dialog's banner: Tab reaches it, Enter opens the link and closes the dialog.
        self.tab_to(result, "Start backing up now")
        self.display.keys("Return")
        wait_for(lambda: len(self.program.opened_links()) == 1, "the result banner's link")
        wait_for(lambda: self.program.saw("no dialog"), "the result dialog to close")

        # Details of the documents, sorted from the keyboard.
        self.tab_to(m, "Documents: get details")
        self.display.keys("space")
        details = self.other_window(having=lambda w: find(w, "table", "2 files, sorted by Name, ascending"))
        for key, sort in (("ctrl+4", "Size, ascending"), ("ctrl+4", "Size, descending"),
                          ("ctrl+1", "Name, ascending")):
            self.display.keys(key)
            header = self.wait_node(details, "table column header", "Name, Path, Type, Size, Date Modified",
                                    having=lambda n, s=sort: n[3] == "Sorted by " + s)
            self.assertEqual(header[3], "Sorted by " + sort)
            self.wait_node(details, "table", "2 files, sorted by " + sort)
        # The focused row is told cell by cell.
        self.display.keys("Down")
        row = wait_for(lambda: (find(details, "table", "2 files, sorted by Name, ascending") or [None] * 4)[3],
                       "the focused row's description")
        self.assertTrue(row.startswith("Row "), row)
        self.assertIn("Name: ", row)
        self.display.keys("Escape")
        wait_for(lambda: len([w for w in windows(self.app)]) == 1, "the details window to close")

        # The main window's banner and hints are in the Tab order; Enter and Space click the banner.
        for hint in CATEGORIES:
            self.tab_to(m, hint)
        self.tab_to(m, "Start backing up now")
        self.display.keys("space")
        wait_for(lambda: len(self.program.opened_links()) == 2, "the main banner's link")
        self.display.keys("Return")
        wait_for(lambda: len(self.program.opened_links()) == 3, "the main banner's link once more")
        # Escape closes the program.
        self.display.keys("Escape")
        self.assertEqual(self.program.process.wait(timeout=120), 0)


def label_height(window, name):
    node = find(window, "label", name)
    return node[5].queryComponent().getExtents(pyatspi.DESKTOP_COORDS).height


class TextScaleTest(Session):
    """The figures follow the desktop's text scale as far as the skin leaves room."""
    extra_env = {"GDK_DPI_SCALE": "1.5"}

    def test_the_figures_grow_with_the_desktop_text(self):
        label = self.wait_node(self.main, "label", "Total, size: -")
        # 13 pixels at the standard resolution: the label grows with its larger font.
        self.assertGreater(label_height(self.main, "Total, size: -"), 13)
        # Still clear of the next row.
        files = find(self.main, "label", "Documents, files: -")[5].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        size = find(self.main, "label", "Documents, size: -")[5].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.assertLessEqual(files.y + files.height, size.y)
        self.assertIsNotNone(label)


if __name__ == "__main__":
    unittest.main(verbosity=2)
