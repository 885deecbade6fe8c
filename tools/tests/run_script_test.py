#!/usr/bin/env python3
"""Tests of tools/run.sh: it builds both programs and everything they load
(the keyboard-hook library and the SFTP agent among them), so that the
keyboard can be started from build/bin after it, then starts the main
program with its arguments. The script runs from a copy whose install script
does nothing, with a cmake of the test's own that notes its arguments and
leaves a main program that notes its own."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SCRIPT = os.path.join(ROOT, "tools", "run.sh")

# What the two programs are and load from build/bin, by target: the
# programs, the keyboard-hook library that the keyboard loads and the SFTP
# agent that the online-services library starts.
NEEDED = {
    "Quenzel": ("Quenzel/CMakeLists.txt", r"add_executable\(Quenzel\b"),
    "Keyboard": ("Keyboard/CMakeLists.txt", r"add_executable\(Keyboard\b"),
    "Fenmarl": ("External/Fenmarl/CMakeLists.txt", r"add_library\(Fenmarl SHARED\b"),
    "SFtp": ("External/SFtp/CMakeLists.txt", r"add_executable\(SFtp\b"),
}

FAKE_CMAKE = r'''#!/usr/bin/env python3
import os, sys
args = sys.argv[1:]
with open(os.environ["FAKE_CMAKE_LOG"], "a") as log:
    log.write("\t".join(args) + "\n")
if "-B" in args:
    build = args[args.index("-B") + 1]
    os.makedirs(build, exist_ok=True)
    open(os.path.join(build, "CMakeCache.txt"), "w").close()
elif args[:1] == ["--build"]:
    bin_dir = os.path.join(args[1], "bin")
    os.makedirs(bin_dir, exist_ok=True)
    program = os.path.join(bin_dir, "Quenzel")
    with open(program, "w") as out:
        out.write('#!/bin/sh\necho "started $*" >> "$FAKE_CMAKE_LOG"\n')
    os.chmod(program, 0o755)
'''


class RunScriptTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        tools = os.path.join(self.root, "tools")
        os.makedirs(tools)
        shutil.copy(SCRIPT, tools)
        with open(os.path.join(tools, "install-deps.sh"), "w") as out:
            out.write("exit 0\n")
        bin_dir = os.path.join(self.root, "fake-bin")
        os.makedirs(bin_dir)
        cmake = os.path.join(bin_dir, "cmake")
        with open(cmake, "w") as out:
            out.write(FAKE_CMAKE)
        os.chmod(cmake, 0o755)
        self.log = os.path.join(self.root, "cmake.log")
        self.env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"], FAKE_CMAKE_LOG=self.log)

    def tearDown(self):
        shutil.rmtree(self.root)

    def test_the_needed_targets_are_the_builds(self):
        for target, (lists, pattern) in NEEDED.items():
            with open(os.path.join(ROOT, lists)) as text:
                self.assertRegex(text.read(), pattern, target)

    def test_builds_both_programs_and_what_they_load_then_starts_the_main_program(self):
        result = subprocess.run(["bash", os.path.join(self.root, "tools", "run.sh"), "--a", "b c"], env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.log) as log:
            calls = [line.rstrip("\n").split("\t") for line in log]
        builds = [call for call in calls if call[:1] == ["--build"]]
        self.assertEqual(len(builds), 1, calls)
        build = builds[0]
        self.assertEqual(build[1], os.path.join(self.root, "build"))
        # No --target builds everything; else each needed target is named.
        if "--target" in build:
            targets = set(build[build.index("--target") + 1:])
            self.assertLessEqual(set(NEEDED), targets)
        self.assertEqual(calls[-1], ["started --a b c"])


if __name__ == "__main__":
    unittest.main()
