#!/usr/bin/env python3
"""Two runs of a Wine tool at once, in one checkout, never meet: two
tools/screenshot --check side by side each take their picture in a session of
their own and pass. (What a session leaves is tool_refusals' and
run_session's to check: another run in this checkout may hold sessions of its
own beside these.)

    check_side_by_side.py SOURCE_DIR BUILD_DIR BRENNIK_EXE PROBE_EXE
"""
import os
import subprocess
import sys

source, build, exe, probe = sys.argv[1:5]
command = [os.path.join(source, "tools", "screenshot"), "--check", "--exe", exe, "--probe", probe,
           "--template", os.path.join(build, "wineprefix")]
runs = [subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        for _ in range(2)]
results = [(run.communicate(timeout=600)[0].decode(errors="replace"), run.returncode) for run in runs]
for number, (said, code) in enumerate(results):
    print(f"---- screenshot {number}: exit {code}\n{said}")
if any(code != 0 for _, code in results):
    sys.exit(f"two screenshots side by side: exits {[code for _, code in results]}")
print("two screenshots side by side both passed")
