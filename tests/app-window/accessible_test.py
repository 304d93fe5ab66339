"""The three windows as a screen reader meets them (AT-SPI on a private session bus) and used with
the keyboard alone (xdotool keys, no pointer).

    dbus-run-session -- /usr/bin/python3 accessible_test.py PROGRAM [unittest arguments]

PROGRAM is quorvex-e2e. Exits 77 (skipped) when the accessibility tools are missing."""
import os
import shutil
import subprocess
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


class DetailsTableTest(Session):
    """The details list as a table: headings with the sort, rows and cells as the list shows them,
    and the keyboard's row announced as it moves."""

    def setUp(self):
        super().setUp()
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        self.events = []

        def listener(event):
            try:
                descendant = event.type.startswith("object:active-descendant")
                self.events.append((event.type, 1 if descendant else event.detail1,
                                    event.source.name if event.source else None,
                                    event.any_data.name if descendant and event.any_data else None))
            except GLib.GError:
                pass  # an object of a window that has closed since
        self.listener = listener
        pyatspi.Registry.registerEventListener(self.listener, "object:state-changed:focused",
                                               "object:active-descendant-changed")

    def tearDown(self):
        pyatspi.Registry.deregisterEventListener(self.listener, "object:state-changed:focused",
                                                 "object:active-descendant-changed")
        super().tearDown()

    def pump(self):
        while self.context.iteration(False):
            pass

    def wait_event(self, kind, name):
        def seen():
            self.pump()
            return any(e[0] == kind and e[1] == 1 and name in (e[2], e[3]) for e in self.events)
        wait_for(seen, "%s on %r; events: %r" % (kind, name, self.events))

    def rows(self, table):
        t = table.queryTable()
        return [[t.getAccessibleAt(r, c).name for c in range(t.nColumns)] for r in range(t.nRows)]

    def headings(self, table):
        t = table.queryTable()
        out = []
        for c in range(t.nColumns):
            h = t.getColumnHeader(c)
            out.append((h.getRoleName(), h.name, h.description, dict(a.split(":", 1) for a in h.getAttributes())))
        return out

    def test_the_rows_are_a_table_of_cells_that_follow_the_sort_and_the_keyboard(self):
        open(self.gate, "w").close()
        self.display.keys("Return")  # Start
        result = self.other_window(having=lambda w: find(w, "label", "You have: 3 files") is not None)
        self.wait_node(result, "push button", "Close", having=lambda n: "focused" in n[4])
        self.display.keys("Escape")
        wait_for(lambda: self.program.saw("no dialog"), "the result dialog to close")
        self.tab_to(self.main, "Documents: get details")
        self.display.keys("Return")
        details = self.other_window(having=lambda w: find(w, "table", "2 files, sorted by Name, ascending"))
        table = find(details, "table", "2 files, sorted by Name, ascending")[5]
        print("details window:\n" + dump(tree(details)))

        t = table.queryTable()
        self.assertEqual((t.nRows, t.nColumns), (2, 5))
        # The headings, then the cells row by row.
        self.assertEqual(table.childCount, 5 + 2 * 5)
        names = ["Name", "Path", "Type", "Size", "Date Modified"]
        self.assertEqual([h[:2] for h in self.headings(table)], [("table column header", n) for n in names])
        self.assertEqual([t.getColumnDescription(c) for c in range(5)], names)
        self.assertEqual([(h[2], h[3]["sort"]) for h in self.headings(table)],
                         [("Sorted ascending", "ascending")] + [("", "none")] * 4)
        rows = self.rows(table)
        self.assertEqual([(r[0], r[1], r[3]) for r in rows],
                         [("alpha.pdf", os.path.join(self.root, "b") + "/", "10 B"),
                          ("zeta.doc", self.root + "/", "2.93 KB")])
        for r, row in enumerate(rows):
            self.assertTrue(all(row), row)  # type and date are shown for every file
            for c in range(5):
                cell = t.getAccessibleAt(r, c)
                self.assertEqual(cell.getRoleName(), "table cell")
                self.assertEqual(t.getIndexAt(r, c), 5 + r * 5 + c)
                self.assertEqual(table.getChildAtIndex(5 + r * 5 + c).name, row[c])
                self.assertEqual((t.getRowAtIndex(5 + r * 5 + c), t.getColumnAtIndex(5 + r * 5 + c)), (r, c))
                self.assertEqual(tuple(cell.queryTableCell().position)[-2:], (r, c))
                self.assertEqual(cell.getIndexInParent(), 5 + r * 5 + c)
                self.assertIn("showing", states(cell))
        # Where the cells are: the first row at the top left of the rows window, each cell beside
        # the one before it, each row below the one before it.
        extents = [[t.getAccessibleAt(r, c).queryComponent().getExtents(pyatspi.DESKTOP_COORDS) for c in range(5)]
                   for r in range(2)]
        rows_window = table.parent.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.assertEqual(table.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).width, rows_window.width)
        for r in range(2):
            self.assertGreater(extents[r][0].height, 0)
            for c in range(1, 5):
                self.assertEqual(extents[r][c].x, extents[r][c - 1].x + extents[r][c - 1].width)
                self.assertEqual(extents[r][c].y, extents[r][0].y)
        self.assertEqual(extents[1][0].y, extents[0][0].y + extents[0][0].height)
        self.assertEqual(table.getIndexInParent(), [table.parent.getChildAtIndex(i) for i in
                                                    range(table.parent.childCount)].index(table))

        # The keyboard: the list opens with the focus on its first row; each row's first cell is
        # announced as focused as the keyboard reaches it, and is selected.
        self.wait_event("object:state-changed:focused", "alpha.pdf")
        self.wait_event("object:active-descendant-changed", "alpha.pdf")
        self.assertIn("focused", states(t.getAccessibleAt(0, 0)))
        self.display.keys("Down")
        self.wait_event("object:state-changed:focused", "zeta.doc")
        self.wait_event("object:active-descendant-changed", "zeta.doc")
        wait_for(lambda: "focused" in states(t.getAccessibleAt(1, 0)), "the second row's cell to be focused")
        self.assertNotIn("focused", states(t.getAccessibleAt(0, 0)))
        self.assertEqual(list(t.getSelectedRows()), [1])
        self.assertTrue(t.isRowSelected(1))
        self.assertFalse(t.isRowSelected(0))
        self.assertIn("selected", states(t.getAccessibleAt(1, 2)))

        # A sort: the cells show the new order, the headings the new sort, the selection and the
        # focus stay with their file.
        for key, sort, order, column, direction in (
                ("ctrl+4", "Size, ascending", ["alpha.pdf", "zeta.doc"], 3, "ascending"),
                ("ctrl+4", "Size, descending", ["zeta.doc", "alpha.pdf"], 3, "descending"),
                ("ctrl+1", "Name, ascending", ["alpha.pdf", "zeta.doc"], 0, "ascending")):
            self.display.keys(key)
            table = self.wait_node(details, "table", "2 files, sorted by " + sort)[5]
            t = table.queryTable()
            self.assertEqual([r[0] for r in self.rows(table)], order, sort)
            self.assertEqual([h[3]["sort"] for h in self.headings(table)],
                             [direction if c == column else "none" for c in range(5)], sort)
            self.assertEqual(self.headings(table)[column][2], "Sorted " + direction)
            zeta = order.index("zeta.doc")
            self.assertEqual(list(t.getSelectedRows()), [zeta], sort)
            self.assertIn("focused", states(t.getAccessibleAt(zeta, 0)), sort)
        self.display.keys("Escape")
        wait_for(lambda: len(windows(self.app)) == 1, "the details window to close")
        # A table a reader kept of the closed window is gone or says so, and asking does no harm.
        from gi.repository import GLib
        try:
            self.assertIn("defunct", states(table))
            self.assertEqual(table.queryTable().nRows, 0)
        except GLib.GError:
            pass  # the object has left the bus
        self.assertEqual(frame(self.app, TITLE).name, TITLE)
        self.assertIsNone(self.program.process.poll())


class LargeTableTest(unittest.TestCase):
    """A million rows: the table has them all, answers for any of them, and follows a sort."""
    ROWS = 1000000

    def setUp(self):
        demo = os.environ.get("QUORVEX_UI_DEMO")
        if not demo:
            self.skipTest("QUORVEX_UI_DEMO (the demo program) is not given")
        self.display = XDisplay()
        self.out = tempfile.TemporaryFile("w+")
        self.process = subprocess.Popen([demo, "details", "--records", str(self.ROWS)], env=self.display.env,
                                        stdout=self.out, stderr=subprocess.DEVNULL)

    def tearDown(self):
        self.process.kill()
        self.process.wait()
        self.out.close()
        self.display.close()

    @staticmethod
    def find_table(window, name):
        # Not through tree(): it would visit all five million cells.
        pending = [window]
        while pending:
            node = pending.pop()
            if node.getRoleName() == "table":
                if node.name == name:
                    return node
                continue
            pending += [node.getChildAtIndex(i) for i in range(node.childCount)]
        return None

    def sorted_lines(self):
        self.out.seek(0)
        return [line.split() for line in self.out.read().splitlines() if line.startswith("sorted ")]

    def test_a_million_rows(self):
        app = Program.find_application(self.process.pid)
        window = frame(app)
        table = wait_for(lambda: self.find_table(window, "%d files, sorted by Name, ascending" % self.ROWS),
                         "the table")
        t = table.queryTable()
        self.assertEqual((t.nRows, t.nColumns), (self.ROWS, 5))
        self.assertEqual(table.childCount, 5 * (self.ROWS + 1))
        # The demo tells the first rows' names after each sort: the cells say the same.
        first = wait_for(self.sorted_lines, "the demo's order")[-1]
        shown = first[first.index("rows") + 2:]
        self.assertEqual([t.getAccessibleAt(r, 0).name for r in range(len(shown))], shown)
        last = t.getAccessibleAt(self.ROWS - 1, 0)
        self.assertTrue(last.name)
        self.assertEqual(tuple(last.queryTableCell().position)[-2:], (self.ROWS - 1, 0))
        self.assertEqual(last.getIndexInParent(), 5 * self.ROWS)
        self.assertIn("showing", states(t.getAccessibleAt(0, 0)))
        self.assertNotIn("showing", states(last))
        # A sort from the keyboard: the cells follow.
        ids = wait_for(lambda: self.display.xdo("search", "--onlyvisible", "--pid", str(self.process.pid)).split(),
                       "the window")
        self.display.xdo("windowactivate", "--sync", ids[-1])
        self.display.keys("ctrl+4")
        table = wait_for(lambda: self.find_table(window, "%d files, sorted by Size, ascending" % self.ROWS),
                         "the sorted table")
        t = table.queryTable()
        units = {"B": 1, "KB": 1024, "MB": 1024 ** 2, "GB": 1024 ** 3, "TB": 1024 ** 4}

        def size(row):
            number, unit = t.getAccessibleAt(row, 3).name.split()
            return float(number.replace(",", "")) * units[unit]
        top = [size(r) for r in range(30)]
        bottom = [size(r) for r in range(self.ROWS - 30, self.ROWS)]
        self.assertEqual(top, sorted(top))
        self.assertEqual(bottom, sorted(bottom))
        self.assertLess(top[-1], bottom[0])
        self.assertNotEqual([t.getAccessibleAt(r, 0).name for r in range(len(shown))], shown)
        self.assertEqual(t.getColumnHeader(3).description, "Sorted ascending")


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

    def test_the_details_window_opens_larger_with_the_desktop_text(self):
        open(self.gate, "w").close()
        self.display.keys("Return")  # Start
        result = self.other_window(having=lambda w: find(w, "label", "You have: 3 files") is not None)
        self.wait_node(result, "push button", "Close", having=lambda n: "focused" in n[4])
        self.display.keys("Escape")
        wait_for(lambda: len(list(windows(self.app))) == 1, "the result dialog to close")
        self.tab_to(self.main, "Documents: get details")
        self.display.keys("space")
        details = self.other_window(having=lambda w: find(w, "table", "2 files, sorted by Name, ascending"))
        table = find(details, "table", "2 files, sorted by Name, ascending")[5]
        width = table.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).width
        # At the standard scale the rows are 598 pixels wide (405 dialog units less the margins);
        # text half as large again gets a window half as large again, so the names keep their room.
        self.assertGreaterEqual(width, 598 * 1.4)
        name = table.queryTable().getAccessibleAt(0, 0)
        self.assertEqual(name.name, "alpha.pdf")
        self.assertGreaterEqual(name.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).width, 120)


if __name__ == "__main__":
    unittest.main(verbosity=2)
