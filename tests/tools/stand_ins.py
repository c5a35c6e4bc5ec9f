"""Stand-ins for the programs the tools drive (Wine, Xvfb, xdotool, CMake and
ctest), so that a tool's own work (what it prepares, mounts, runs, ends and
removes) is seen without a Wine session or a build. Each stand-in writes its
name, its folder and its arguments into the log BRENNIK_STAND_IN_LOG names; ctest fails,
exit 8, when its arguments hold the text BRENNIK_STAND_IN_FAIL names.
"""
import os

from scratch_tree import copy_tracked

LOGGED = 'printf "%s\\t%s\\t%s\\n" "${0##*/}" "$PWD" "$*" >>"$BRENNIK_STAND_IN_LOG"\n'
PROGRAMS = {
    # Xvfb names a display and waits.
    "Xvfb": "echo 99 >&3\nexec sleep 600\n",
    # Brennik (or any program but Wine's own) runs until it is ended.
    "wine": 'case "$1" in --version) echo wine-stand-in; exit 0 ;; cmd.exe | reg) exit 0 ;; esac\nexec sleep 600\n',
    # Waiting for the server to end takes a while, as Wine's own does.
    "wineserver": 'case "$1" in -w) sleep 0.5 ;; esac\n',
    "wineboot": 'mkdir -p "$WINEPREFIX/drive_c/windows/Fonts" && : >"$WINEPREFIX/system.reg"\n',
    "xdotool": "exit 0\n",
    "cmake": "mkdir -p build/native build/win32 build/fuzz\n",
    # A filter the shell left is written down; BRENNIK_STAND_IN_SKIP says a check was skipped, as one
    # that needs root says it; BRENNIK_STAND_IN_SLOW makes each run take that long.
    "ctest": 'case "$*" in *"${BRENNIK_STAND_IN_FAIL:-never}"*) exit 8 ;; esac\n'
             '[ -z "${GTEST_FILTER:-}${BRENNIK_E2E_TESTS:-}" ] || '
             'echo "${GTEST_FILTER:-}${BRENNIK_E2E_TESTS:-}" >>"$BRENNIK_STAND_IN_LOG.filters"\n'
             '[ -z "${BRENNIK_STAND_IN_SKIP:-}" ] || echo "StandIn: needs root, to stand in" >>"$BRENNIK_SKIPPED"\n'
             '[ -z "${BRENNIK_STAND_IN_SLOW:-}" ] || exec sleep "$BRENNIK_STAND_IN_SLOW"\n',
}


# The tools a tool under test calls, standing in its scratch copy of the checkout.
# tools/build fails, exit 3, when its arguments hold the text BRENNIK_STAND_IN_BUILD_FAIL names.
TOOLS = {"tools/setup": "exit 0\n",
         "tools/build": 'case "$*" in *"${BRENNIK_STAND_IN_BUILD_FAIL:-never}"*) exit 3 ;; esac\n'
                        'mkdir -p build/native build/win32 build/fuzz\n'}


def slow_removal(pattern):
    """A stand-in rm that, given arguments the shell pattern matches, first makes the file
    $BRENNIK_SIGNAL_ROW/removing and takes half a second, so that a signal can be sent while it removes."""
    return f'case "$*" in {pattern}) : >"$BRENNIK_SIGNAL_ROW/removing"; sleep 0.5 ;; esac\nexec /bin/rm "$@"\n'


def write_program(path, body):
    with open(path, "w") as out:
        out.write("#!/bin/sh\n" + LOGGED + body)
    os.chmod(path, 0o755)


def stand_in_tree(source, scratch):
    """A copy of the checkout in scratch/tree whose set-up and build do nothing, and the environment
    that puts the stand-ins first on PATH, logging to scratch/calls.log; returns (tree, environment)."""
    tree = os.path.join(scratch, "tree")
    copy_tracked(source, tree)
    for name, body in TOOLS.items():
        write_program(os.path.join(tree, name), body)
    programs = os.path.join(scratch, "stand-ins")
    os.makedirs(programs, exist_ok=True)
    for name, body in PROGRAMS.items():
        write_program(os.path.join(programs, name), body)
    environment = dict(os.environ, PATH=f"{programs}:{os.environ['PATH']}",
                       BRENNIK_STAND_IN_LOG=os.path.join(scratch, "calls.log"))
    return tree, environment


def calls(scratch, program):
    """(folder, arguments) of each call of the stand-in for program, in order."""
    try:
        with open(os.path.join(scratch, "calls.log")) as log:
            lines = [line.rstrip("\n").split("\t") for line in log]
    except FileNotFoundError:
        return []
    return [(folder, arguments) for name, folder, arguments in lines if name == program]
