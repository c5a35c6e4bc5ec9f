"""Brennik.exe under Wine on an X display, seen and driven from outside: real
clicks and keys through the X server, its boxes read back through the window
system by the probe, and screenshots read pixel by pixel.

Used by the end-to-end tests, tools/check-run and tools/screenshot. Needs
DISPLAY and WINEPREFIX in the environment (a Wine session of tools/lib/wine-session).
A probe that fails, or a window that does not answer, raises: a Brennik that
has died or hung never reads as a value.
"""
import os
import re
import shutil
import subprocess
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINE_RUN = os.path.join(ROOT, "tools", "bin", "wine-run")
# ImageMagick 7 names its converter magick and warns on the old name; 6 has only convert.
IMAGE_TOOL = "magick" if shutil.which("magick") else "convert"

BLACK, BLUE, GREEN = (0, 0, 0), (0, 0, 255), (0, 255, 0)



# The controls a test clicks or reads, by the names res/resource.h gives them; where each lies,
# Windows says of the running window (the probe's "controls").
APOGEE_BOX, PERIGEE_BOX, LAUNCH = "IDC_APOGEE", "IDC_PERIGEE", "IDC_LAUNCH"
SPEED_UP, SPEED_DOWN, ZOOM_IN, ZOOM_OUT = "IDC_SPEED_UP", "IDC_SPEED_DOWN", "IDC_ZOOM_IN", "IDC_ZOOM_OUT"
READOUTS = ("IDC_ALTITUDE", "IDC_VELOCITY", "IDC_PERIOD", "IDC_ORBITS")
READOUT_IDS = tuple(f"box{name}" for name in READOUTS)
READOUT = re.compile(r"-?[0-9]+(\.[0-9]+)?(e[+-][0-9]+)?|nan|-?inf")


class ProbeFailed(Exception):
    """The probe could not read what it was asked for: the window is gone or hung."""


class Probe:
    """The probe program, run under Wine in the current session."""

    NOT_FOUND = 1

    def __init__(self, exe):
        self.exe = exe

    def __call__(self, *args, missing_ok=False):
        """The probe's output; None when missing_ok and it found nothing. Any other failure raises."""
        try:
            done = subprocess.run([WINE_RUN, self.exe, *args], stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
        except subprocess.TimeoutExpired:
            raise ProbeFailed(f"probe {' '.join(args)}: no answer in 120 s") from None
        if done.returncode == self.NOT_FOUND and missing_ok:
            return None
        if done.returncode != 0:
            raise ProbeFailed(f"probe {' '.join(args)}: exit {done.returncode}")
        return done.stdout.decode("latin-1").replace("\r\n", "\n")

    def main_windows(self):
        """Every Brennik main window, as (handle, pid) texts: found by the class the program names."""
        out = self("main", missing_ok=True) or ""
        return [line.split()[0] for line in out.splitlines()]

    def find(self, class_name):
        """The handles of every top-level window of that class."""
        out = self("find", class_name, missing_ok=True) or ""
        return [line.split()[0] for line in out.splitlines() if line.strip()]

    def window_count(self):
        return int(self("windows").split()[1])


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=30)
    time.sleep(0.15)


def wait_for(condition, seconds=10.0, step=0.1):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return condition()


def capture_screen(path):
    subprocess.run(["import", "-window", "root", path], check=True, timeout=30)
    return Screenshot(path)


class Screenshot:
    def __init__(self, path):
        # Eight bits a channel whatever the PNG holds: ImageMagick 7 writes fewer when it can.
        ppm = subprocess.run([IMAGE_TOOL, path, "+set", "comment", "-depth", "8", "ppm:-"], check=True,
                             stdout=subprocess.PIPE).stdout
        fields = ppm.split(maxsplit=4)
        assert fields[3] == b"255", f"{path}: a PPM with maximum {fields[3]}"
        self.path = path
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = fields[4]

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            return None
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])


class MessageBox:
    """A message box as the probe read it: its text, its owner's handle, whether it
    shows an icon, the ids of its buttons, and whether it is system-modal or above
    every other window."""

    def __init__(self, out):
        # The text may run over several lines; the OK button's line follows it.
        text, _, rest = out.partition("\nok ")
        fields = parse_state("ok " + rest)
        self.text = text[len("text "):]
        self.owner = fields["owner"]
        self.icon = fields["icon"] == "1"
        self.buttons = [int(button) for button in fields["buttons"].split()]
        self.system_modal = bool(int(fields["style"], 16) & 0x2)  # DS_SYSMODAL
        self.topmost = bool(int(fields["exstyle"], 16) & 0x8)  # WS_EX_TOPMOST


def parse_state(out):
    return dict(line.split(" ", 1) if " " in line else (line, "") for line in out.splitlines())


class Window:
    """Brennik's main window, named by its handle, and where the X screen shows it."""

    def __init__(self, probe, handle):
        self.probe = probe
        self.handle = handle
        state = self.state()
        self.shift = self.x_shift(state)
        client = (int(v) for v in state["client"].split()[:2])
        self.origin = tuple(v + s for v, s in zip(client, self.shift))
        self.places = self.control_places()

    def control_places(self):
        """{name: (left, top, right, bottom)} of each named control, in the client area, where Windows put it."""
        places = {}
        for line in self.probe("controls", self.handle).splitlines():
            name, *edges = line.split()
            places[name] = tuple(int(edge) for edge in edges)
        return places

    def left_panel_end(self):
        """The first client column right of every control on the left: where the canvas begins."""
        return max(right for name, (_, _, right, _) in self.places.items() if name not in READOUTS)

    def right_panel_start(self):
        """The first client column of the readouts on the right: where the canvas ends."""
        return min(left for name, (left, _, _, _) in self.places.items() if name in READOUTS)

    @staticmethod
    def x_shift(state):
        """How far the X screen shows the window from where Windows places it.

        Maximised, the window lies at (-5, -5) with its frame off the screen.
        Wine 8 puts its X window there too; Wine 10 keeps the X window on the
        screen at (0, 0), so everything shows 5 pixels right of and below the
        window system's own coordinates. The X window's position tells which."""
        left, top = (int(v) for v in state["window"].split()[:2])
        def one_shown():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Brennik$"],
                                   stdout=subprocess.PIPE, timeout=30).stdout.split()
            return found if len(found) == 1 else None
        found = wait_for(one_shown, 10) or []
        if len(found) != 1:
            raise ProbeFailed(f"{len(found)} X windows named Brennik, not one")
        shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", found[0]],
                               stdout=subprocess.PIPE, timeout=30, check=True).stdout.decode()
        geometry = dict(line.split("=", 1) for line in shell.split())
        return (int(geometry["X"]) - left, int(geometry["Y"]) - top)

    def state(self):
        return parse_state(self.probe("state", self.handle))

    def readouts(self):
        """Altitude, velocity, period and orbits, each a text the program can show."""
        state = self.state()
        values = tuple(state[key] for key in READOUT_IDS)
        for key, value in zip(READOUT_IDS, values):
            if not READOUT.fullmatch(value):
                raise ProbeFailed(f"readout {key} reads {value!r}")
        return values

    def answers(self):
        return self.probe("alive", self.handle, missing_ok=True) is not None

    def click(self, control, times=1):
        """Clicks the middle of a control, named as res/resource.h names it, times times in quick succession."""
        left, top, right, bottom = self.places[control]
        x, y = self.origin[0] + (left + right) // 2, self.origin[1] + (top + bottom) // 2
        xdotool("mousemove", str(x), str(y), "click", "--repeat", str(times), "--delay", "15", "1")

    def key(self, *keys):
        xdotool("key", "--delay", "60", *keys)

    def set_box(self, control, text):
        self.click(control)
        self.key("End", "shift+Home", "BackSpace")
        xdotool("type", "--delay", "40", text)

    def launch(self, apogee, perigee):
        self.set_box(APOGEE_BOX, apogee)
        self.set_box(PERIGEE_BOX, perigee)
        self.click(LAUNCH)

    def at(self, shot, x, y):
        return shot.pixel(self.origin[0] + x, self.origin[1] + y)

    def disc_left_edge(self, shot, row):
        """First blue client column on a canvas row, or None."""
        for x in range(0, shot.width - self.origin[0]):
            if self.at(shot, x, row) == BLUE:
                return x
        return None

    def dot_centre(self, shot):
        """Centre of the green dot on the canvas between the two panels, or None."""
        xs, ys = [], []
        right = min(self.right_panel_start(), shot.width - self.origin[0])
        for y in range(0, shot.height - self.origin[1]):
            for x in range(self.left_panel_end(), right):
                if self.at(shot, x, y) == GREEN:
                    xs.append(x)
                    ys.append(y)
        return (sum(xs) / len(xs), sum(ys) / len(ys)) if xs else None

    def message_box(self, caption, seconds=10):
        """This window's process's box with that caption (a MessageBox), or None if none appears."""
        def found():
            out = self.probe("box", caption, self.handle, missing_ok=True)
            return out and MessageBox(out)
        return wait_for(found, seconds)

    def other_windows(self):
        """Every other visible top-level window of this window's process, a line each."""
        return (self.probe("others", self.handle, missing_ok=True) or "").splitlines()

    def has_box(self, caption):
        return self.probe("box", caption, self.handle, missing_ok=True) is not None

    def menu_titles(self, shot):
        """Screen x ranges of the words on the menu bar, found on a screenshot."""
        height = int(self.state()["menubar"])
        top, bottom = self.origin[1] - height, self.origin[1]
        inked = [x for x in range(self.origin[0], self.origin[0] + 300)
                 if any(max(shot.pixel(x, y) or (255,)) < 100 for y in range(top, bottom))]
        words = []
        for x in inked:
            if words and x - words[-1][1] <= 6:
                words[-1][1] = x
            else:
                words.append([x, x])
        return [(left, right, (top + bottom) // 2) for left, right in words]

    def menu(self, shot, index, downs):
        """Clicks a title on the menu bar, then picks an item of its pop-up with the keys."""
        left, right, y = self.menu_titles(shot)[index]
        xdotool("mousemove", str((left + right) // 2), str(y), "click", "1")
        self.key(*(["Down"] * downs), "Return")

    def changing(self, seconds=1.0):
        """Whether the readouts change within the given time."""
        first = self.readouts()
        return wait_for(lambda: self.readouts() != first, seconds, 0.05)

    def close(self):
        """Asks the window to close; raises if it is still there."""
        self.probe("close", self.handle)


def start_brennik(probe, exe, cwd=None, launcher=(), arguments=(), environment=None, seconds=60):
    """Starts Brennik.exe and waits for its window: (process, Window).

    No other main window may be open before, so the one that appears is this
    program's own; a program that ends first, or a window that never shows,
    raises."""
    before = probe.main_windows()
    if before:
        raise ProbeFailed(f"a Brennik window is already open before the start: {before}")
    process = subprocess.Popen([WINE_RUN, *launcher, exe, *arguments], cwd=cwd or os.path.dirname(exe),
                               env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    # A launcher such as "start" ends at once; Brennik itself must not.
    ended = (lambda: False) if launcher else (lambda: process.poll() is not None)

    def shown():
        found = probe.main_windows()
        return len(found) == 1 and parse_state(probe("state", found[0])).get("visible") == "1" and found[0]
    try:
        handle = wait_for(lambda: ended() or shown(), seconds)
        if ended():
            raise ProbeFailed(f"Brennik ended with {process.returncode} before its window appeared")
        if not handle:
            raise ProbeFailed(f"Brennik's window did not appear: {probe.main_windows()}")
        time.sleep(0.5)
        return process, Window(probe, handle)
    except BaseException:
        if process.poll() is None:
            process.kill()
            process.wait(10)
        raise
