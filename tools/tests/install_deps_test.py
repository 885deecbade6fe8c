#!/usr/bin/env python3
"""Tests of tools/install-deps.sh while another install holds apt's lock: it
waits for the lock instead of failing, up to its time-out, and fails at once
on any other failure. The script runs from a copy with a package list of one
missing package and an apt-get of the test's own, which takes a lock file of
the test's as the real one takes apt's lock (the real apt-get's lock message
is checked against it where apt-get is installed)."""

import fcntl
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "install-deps.sh")
MISSING = "kvx-test-package-that-is-not-installed"

# apt-get as the real one behaves towards its lock: while another process
# holds it, it says so and ends with 100; else it notes its arguments (or
# fails as FAKE_APT_FAILURE says).
FAKE_APT_GET = r'''#!/usr/bin/env python3
import fcntl, os, sys
lock = os.environ["FAKE_APT_LOCK"]
fd = os.open(lock, os.O_RDWR | os.O_CREAT, 0o640)
try:
    fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
except OSError:
    sys.stderr.write("E: Could not get lock %s. It is held by process 1 (apt-get)\n" % lock)
    sys.stderr.write("E: Unable to lock directory %s\n" % os.path.dirname(lock))
    sys.exit(100)
args = [a for a in sys.argv[1:] if not a.startswith("DPkg::Lock::Timeout") and a != "-o"]
with open(os.environ["FAKE_APT_LOG"], "a") as log:
    log.write(" ".join(args) + "\n")
failure = os.environ.get("FAKE_APT_FAILURE")
if failure:
    sys.stderr.write(failure + "\n")
    sys.exit(100)
'''

FAKE_SUDO = '#!/bin/sh\nexec "$@"\n'


class LockedInstallTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        tools = os.path.join(self.root, "tools")
        os.makedirs(tools)
        shutil.copy(SCRIPT, tools)
        with open(os.path.join(tools, "packages.txt"), "w") as out:
            out.write(MISSING + "  # never installed\n")
        bin_dir = os.path.join(self.root, "bin")
        os.makedirs(bin_dir)
        for name, text in (("apt-get", FAKE_APT_GET), ("sudo", FAKE_SUDO)):
            path = os.path.join(bin_dir, name)
            with open(path, "w") as out:
                out.write(text)
            os.chmod(path, 0o755)
        os.makedirs(os.path.join(self.root, "lists"))
        self.lock = os.path.join(self.root, "lists", "lock")
        self.log = os.path.join(self.root, "apt.log")
        self.env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"], FAKE_APT_LOCK=self.lock,
                        FAKE_APT_LOG=self.log)

    def tearDown(self):
        shutil.rmtree(self.root)

    def hold_lock(self):
        fd = os.open(self.lock, os.O_RDWR | os.O_CREAT, 0o640)
        fcntl.lockf(fd, fcntl.LOCK_EX)
        return fd

    def start(self, **env):
        return subprocess.Popen(["bash", os.path.join(self.root, "tools", "install-deps.sh")],
                                env=dict(self.env, **env), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True)

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as log:
            return log.read().splitlines()

    def test_waits_for_the_lock_of_another_install(self):
        held = self.hold_lock()
        script = self.start()
        try:
            # The script says it waits; nothing ran past the lock meanwhile.
            line = script.stderr.readline()
            self.assertIn("another install holds apt's lock; waiting", line)
            self.assertEqual(self.calls(), [])
        except AssertionError:
            script.kill()
            script.communicate()
            raise
        finally:
            os.close(held)
        out, err = script.communicate(timeout=60)
        self.assertEqual(script.returncode, 0, err)
        self.assertEqual(self.calls(), ["update -qq", "install -y -qq --no-install-recommends " + MISSING])
        self.assertNotIn("Could not get lock", err)

    def test_gives_up_after_its_time_out_and_says_why(self):
        held = self.hold_lock()
        try:
            script = self.start(KVX_APT_LOCK_WAIT="1")
            out, err = script.communicate(timeout=60)
        finally:
            os.close(held)
        self.assertEqual(script.returncode, 100)
        self.assertIn("E: Could not get lock " + self.lock, err)
        self.assertEqual(self.calls(), [])

    def test_other_failures_end_it_at_once(self):
        script = self.start(FAKE_APT_FAILURE="E: Unable to locate package " + MISSING)
        out, err = script.communicate(timeout=60)
        self.assertEqual(script.returncode, 100)
        self.assertIn("E: Unable to locate package", err)
        self.assertNotIn("waiting", err)
        self.assertEqual(self.calls(), ["update -qq"])

    def test_the_real_apt_get_says_what_the_script_waits_for(self):
        apt_get = shutil.which("apt-get", path=os.defpath + os.pathsep + "/usr/bin")
        if not apt_get:
            self.skipTest("apt-get is not installed")
        held = self.hold_lock()
        try:
            real = subprocess.run([apt_get, "update", "-qq", "-o", "Dir::State::Lists=" + os.path.dirname(self.lock)],
                                  env=dict(os.environ, LC_ALL="C"), capture_output=True, text=True, timeout=60)
        finally:
            os.close(held)
        self.assertEqual(real.returncode, 100, real.stderr)
        self.assertIn("E: Could not get lock " + self.lock, real.stderr)


class PackageListTest(unittest.TestCase):
    """The programs open files and their help with the desktop's opener:
    the package that the code names for it is one that the script
    installs."""

    def test_the_openers_package_is_installed(self):
        root = os.path.join(HERE, "..", "..")
        with open(os.path.join(root, "utility", "Posix", "Shell.cpp")) as source:
            package = re.search(r'kOpenerPackage\[\] = "([^"]+)"', source.read())
        self.assertIsNotNone(package)
        with open(os.path.join(HERE, "..", "packages.txt")) as listed:
            names = [line.split("#")[0].split()[0] for line in listed if line.split("#")[0].strip()]
        self.assertIn(package.group(1), names)


if __name__ == "__main__":
    unittest.main(verbosity=2)
