#!/usr/bin/env python3
"""A full run, as CI runs it, holds every test: every label the Windows build
gives its tests is run by one of the full run's stages (tools/test --plan says
which labels each takes), and the native and fuzz builds run whole.

    check_plan.py SOURCE_DIR WIN32_BUILD_DIR
"""
import re
import subprocess
import sys

source, build = sys.argv[1], sys.argv[2]
plan = subprocess.run([f"{source}/tools/test", "--plan"], stdout=subprocess.PIPE, text=True, check=True).stdout
stages = dict(line.split(": ", 1) for line in plan.splitlines())
taken = [re.search(r"labelled (\S+),", stages.get(stage, "")) for stage in ("windows", "beside")]
if None in taken:
    sys.exit(f"tools/test --plan names no labels for the Windows build's stages:\n{plan}")
listed = subprocess.run(["ctest", "--print-labels"], cwd=build, stdout=subprocess.PIPE, text=True, check=True).stdout
labels = [line.strip() for line in listed.split("All Labels:", 1)[-1].splitlines() if line.strip()]
missed = [label for label in labels if not any(re.search(found.group(1), label) for found in taken)]
whole = [stage for stage in ("core", "fuzz") if not stages.get(stage, "").startswith("every test of build/")]
if not labels or missed or whole:
    sys.exit(f"a full run leaves out the labels {missed} of {labels}, or does not run {whole} whole:\n{plan}")
print(f"a full run takes every label of the Windows build ({', '.join(labels)}) and the native and fuzz builds whole")
