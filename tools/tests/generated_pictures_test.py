#!/usr/bin/env python3
"""The generator scripts are the one source of the committed pictures and
icons: run in a scratch copy of their folders, they write every file of
Pendrel/res/png, Pendrel/res/icon and packaging/icons, byte for byte, and
nothing else."""

import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCRIPTS = ("make-pendrel-resources.py", "make-dictionary-icons.py", "make-desktop-icons.py")
FOLDERS = ("Pendrel/res/png", "Pendrel/res/icon", "packaging/icons")


def files_under(base, folder):
    found = set()
    for path, _, names in os.walk(os.path.join(base, folder)):
        for name in names:
            found.add(os.path.relpath(os.path.join(path, name), base))
    return found


class GeneratedPicturesTest(unittest.TestCase):
    def test_the_scripts_write_every_committed_picture(self):
        with tempfile.TemporaryDirectory() as scratch:
            os.makedirs(os.path.join(scratch, "tools"))
            for script in SCRIPTS:
                shutil.copy(os.path.join(ROOT, "tools", script), os.path.join(scratch, "tools"))
            # The folders as they stand, empty: the scripts make no folders.
            for folder in FOLDERS:
                for path, _, _ in os.walk(os.path.join(ROOT, folder)):
                    os.makedirs(os.path.join(scratch, os.path.relpath(path, ROOT)), exist_ok=True)
            for script in SCRIPTS:
                subprocess.run([sys.executable, os.path.join(scratch, "tools", script)], cwd=scratch,
                               check=True, stdout=subprocess.DEVNULL)
            committed = set().union(*(files_under(ROOT, folder) for folder in FOLDERS))
            written = set().union(*(files_under(scratch, folder) for folder in FOLDERS))
            self.assertEqual(sorted(committed - written), [], "committed, but made by no script")
            self.assertEqual(sorted(written - committed), [], "made by a script, but not committed")
            differing = [name for name in sorted(committed)
                         if not filecmp.cmp(os.path.join(ROOT, name), os.path.join(scratch, name), shallow=False)]
            self.assertEqual(differing, [], "the script draws them otherwise")


if __name__ == "__main__":
    unittest.main()
