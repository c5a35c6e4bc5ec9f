"""The processes a tool under test left running, found by what their
environment holds, as a session's WINEPREFIX or a test's own marker."""
import os
import time


def processes_with(name, value, command_start=""):
    """PIDs of processes whose environment holds NAME=VALUE and whose command line starts with command_start."""
    wanted = os.fsencode(f"{name}={value}") + b"\0"
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as environ, open(f"/proc/{pid}/cmdline", "rb") as line:
                if wanted in environ.read() + b"\0" and \
                        line.read().replace(b"\0", b" ").startswith(command_start.encode()):
                    found.append(int(pid))
        except OSError:
            pass  # ended meanwhile, or not ours to read
    return found


def command_lines(pids):
    """The command lines of those of pids still running, for a message."""
    lines = []
    for pid in pids:
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as line:
                lines.append(line.read().replace(b"\0", b" ").decode(errors="replace"))
        except OSError:
            pass
    return ", ".join(lines)


def still_running(pid):
    """Whether pid is a process that has not ended (a zombie has ended)."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rpartition(")")[2].split()[0] != "Z"
    except FileNotFoundError:
        return False


def send_signal(pid, number, times=1, to_group=True):
    """The signal sent to pid's whole process group, as a terminal and timeout send it, or to pid alone;
    times times in quick succession."""
    for _ in range(times):
        (os.killpg if to_group else os.kill)(pid, number)
        time.sleep(0.05)
