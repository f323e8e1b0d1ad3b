#!/usr/bin/env python3
"""The moc cache against a stand-in moc that counts its runs: a second run
with nothing changed takes the stored output, a change to any file moc read
runs it again, a failing moc stores nothing, and a trim keeps the cache
under its bound, dropping what was used longest ago."""
import os
import subprocess
import sys
import tempfile
import time
import types
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "moc-cache.py")

# Writes "-o OUT" from the header and every file it #includes (by name, from
# the same folder), and OUT.d naming them, as moc does; counts its runs.
FAKE_MOC = r'''#!/usr/bin/env python3
import os, re, sys
args = sys.argv[1:]
counter = os.environ["FAKE_MOC_RUNS"]
with open(counter, "a") as f:
    f.write("run\n")
if os.environ.get("FAKE_MOC_FAIL"):
    sys.exit(3)
out = args[args.index("-o") + 1]
header = [a for i, a in enumerate(args) if not a.startswith("-") and args[i - 1] != "-o"][0]
read = [header]
text = open(header).read()
for name in re.findall(r'#include "([^"]+)"', text):
    path = os.path.join(os.path.dirname(header), name)
    read.append(path)
    text += open(path).read()
open(out, "w").write("moc output of:\n" + text)
open(out + ".d", "w").write(out + ": " + " \\\n  ".join(read) + "\n")
'''


class MocCacheTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        root = self.folder.name
        self.cache = os.path.join(root, "cache")
        self.moc = os.path.join(root, "moc")
        with open(self.moc, "w") as f:
            f.write(FAKE_MOC)
        os.chmod(self.moc, 0o755)
        self.runs = os.path.join(root, "runs")
        self.header = os.path.join(root, "Window.h")
        self.included = os.path.join(root, "Base.h")
        self.write(self.header, '#include "Base.h"\nclass Window {};\n')
        self.write(self.included, "class Base {};\n")
        self.out = os.path.join(root, "out", "moc_Window.cpp")
        os.makedirs(os.path.dirname(self.out))

    def tearDown(self):
        self.folder.cleanup()

    @staticmethod
    def write(path, text):
        with open(path, "w") as f:
            f.write(text)

    def run_cached(self, fail=False):
        env = dict(os.environ, CV_MOC_CACHE_DIR=self.cache, FAKE_MOC_RUNS=self.runs)
        if fail:
            env["FAKE_MOC_FAIL"] = "1"
        return subprocess.call([sys.executable, SCRIPT, self.moc, "-o", self.out,
                                "--output-dep-file", self.header], env=env)

    def moc_runs(self):
        try:
            with open(self.runs) as f:
                return len(f.readlines())
        except FileNotFoundError:
            return 0

    @staticmethod
    def read(path):
        with open(path) as f:
            return f.read()

    def output(self):
        return self.read(self.out)

    def test_a_second_run_takes_the_stored_output_and_its_dependency_file(self):
        self.assertEqual(self.run_cached(), 0)
        first, first_dep = self.output(), self.read(self.out + ".d")
        os.remove(self.out)
        os.remove(self.out + ".d")
        self.assertEqual(self.run_cached(), 0)
        self.assertEqual(self.moc_runs(), 1)
        self.assertEqual(self.output(), first)
        self.assertEqual(self.read(self.out + ".d"), first_dep)

    def test_a_change_to_any_file_moc_read_runs_it_again(self):
        for path, text in ((self.included, "class Base { int x; };\n"),
                           (self.header, '#include "Base.h"\nclass Window2 {};\n')):
            with self.subTest(changed=os.path.basename(path)):
                self.run_cached()
                runs = self.moc_runs()
                self.write(path, text)
                self.run_cached()
                self.assertEqual(self.moc_runs(), runs + 1)
                self.assertIn(text.splitlines()[-1], self.output())

    def test_an_edit_taken_back_finds_the_earlier_output_again(self):
        self.run_cached()
        self.write(self.included, "class Base { int x; };\n")
        self.run_cached()
        self.write(self.included, "class Base {};\n")
        self.run_cached()
        self.assertEqual(self.moc_runs(), 2)
        self.assertIn("class Base {};", self.output())

    def test_a_failing_moc_passes_its_status_on_and_stores_nothing(self):
        self.assertEqual(self.run_cached(fail=True), 3)
        self.assertEqual(self.run_cached(), 0)
        self.assertEqual(self.moc_runs(), 2)

    def test_a_trim_keeps_the_cache_under_its_bound_dropping_the_oldest_first(self):
        module = types.ModuleType("moc_cache")  # not "__main__": the script does not run
        with open(SCRIPT) as f:
            exec(compile(f.read(), SCRIPT, "exec"), module.__dict__)
        module.CACHE = self.cache
        blobs = os.path.join(self.cache, "blobs")
        os.makedirs(blobs)
        now = time.time()
        for i in range(10):
            path = os.path.join(blobs, f"blob{i}")
            self.write(path, "x" * 1000)
            os.utime(path, (now - 100 + i, now - 100 + i))  # blob0 used longest ago
        module.trim(limit=5000)
        kept = sorted(os.listdir(blobs))
        self.assertLessEqual(len(kept) * 1000, 5000 * 3 // 4)
        self.assertEqual(kept, [f"blob{i}" for i in range(10 - len(kept), 10)])
        module.trim(limit=5000)
        self.assertEqual(sorted(os.listdir(blobs)), kept)  # under the bound: nothing more goes


if __name__ == "__main__":
    unittest.main()
