#!/usr/bin/env python3
"""Makes the README's picture of Brennik mid-flight, docs/brennik.png, from the
real Brennik.exe under Wine, or checks that the committed one still shows what
the program draws.

Brennik runs in a Wine session of its own on a 1280x800 virtual display: one
zoom in, the view panned back to the middle, the speed doubled ten times and an
orbit of 12000 by 400 km launched; the screen is taken once the dot is well
past the perigee, between a third and two fifths of an orbit.

The check (--check, run by tools/test) takes such a picture anew and compares
it with the committed one in the window's client coordinates, so that it holds
under Wine 8 and 10 alike: the canvas between the two panels pixel for pixel
except where either picture has its dot; the dot's shape; and the rows and
columns that the controls of both panels cover. The texts in the controls,
whose fonts differ between Wine versions, and the dot's place on its orbit,
which depends on the moment, are not compared.
"""
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from lib.arguments import ArgumentParser  # noqa: E402
from lib.desktop import (BLACK, GREEN, IMAGE_TOOL, ROOT, SPEED_UP, ZOOM_IN, Probe, Screenshot,  # noqa: E402
                         capture_screen, start_brennik, wait_for)

PICTURE = os.path.join(ROOT, "docs", "brennik.png")
SCREEN = "1280x800x24"
BUILD = os.path.join(ROOT, "build", "win32")
DEFAULT_TEMPLATE = os.path.join(BUILD, "wineprefix")
REMAKE_HINT = ("The README's picture no longer shows what Brennik draws (a planted 1-pixel move of the Earth "
               "fails here too). If the change is meant, remake it with tools/screenshot and commit docs/brennik.png.")


def pose_mid_flight(window):
    """Brennik as the picture shows it: zoomed in once, centred, fast, mid-orbit."""
    window.click(ZOOM_IN)
    window.key("Right", "Right", "Down", "Down")  # the zoom grows the Earth to the right and down
    for _ in range(10):
        window.click(SPEED_UP)
    window.launch("12000", "400")

    def past_the_perigee():
        fraction = float(window.readouts()[3]) % 1
        return 1 / 3 <= fraction <= 0.4
    if not wait_for(past_the_perigee, 60, 0.02):
        raise RuntimeError(f"the orbit never came a third of the way round: {window.readouts()}")


def client_area(path):
    """Where the picture's client area starts on the screen and its size, as the picture's comment records them."""
    comment = subprocess.run(["identify", "-format", "%c", path], check=True, stdout=subprocess.PIPE,
                             text=True).stdout.split()
    if len(comment) != 5 or comment[0] != "client":
        raise RuntimeError(f"{path}: no client area in its comment ({comment})")
    x, y, width, height = (int(value) for value in comment[1:])
    return (x, y), (width, height)


class Picture:
    """A screenshot read in the client coordinates of the window it shows. Wine 10
    shows the window 5 pixels right of and below where Wine 8 does, so the part of
    the client area on the screen differs: seen_width and seen_height."""

    def __init__(self, shot, area, panels):
        (self.origin, (self.width, self.height)) = area
        # Where the left panel ends and how far from the right edge the right one starts, as Windows
        # placed the controls of the window the fresh picture was taken of.
        self.left_panel_end, self.right_panel_from_right = panels
        self.shot = shot
        self.seen_width = min(self.width, shot.width - self.origin[0])
        self.seen_height = min(self.height, shot.height - self.origin[1])

    def at(self, x, y):
        return self.shot.pixel(self.origin[0] + x, self.origin[1] + y)

    def canvas_columns(self):
        return range(self.left_panel_end, min(self.width - self.right_panel_from_right, self.seen_width))

    def dot(self):
        """The dot's green pixels relative to its top-left corner, and that corner; None if there is none."""
        points = [(x, y) for y in range(self.seen_height) for x in self.canvas_columns() if self.at(x, y) == GREEN]
        if not points:
            return None
        left, top = min(x for x, _ in points), min(y for _, y in points)
        return frozenset((x - left, y - top) for x, y in points), (left, top)

    def control_cover(self, columns, rows):
        """The row bands where the panel in those columns has anything but the black canvas, each with
        the columns it covers."""
        bands, current = [], None
        for y in rows:
            inked = [x for x in columns if self.at(x, y) != BLACK]
            if inked and current:
                current[1] = y
                current[2] = min(current[2], inked[0])
                current[3] = max(current[3], inked[-1])
            elif inked:
                current = [y, y, inked[0], inked[-1]]
                bands.append(current)
            else:
                current = None
        return [tuple(band) for band in bands]


def differences(committed, fresh):
    """What the fresh picture shows otherwise than the committed one, in words; empty when they agree."""
    found = []
    # The right panel hangs from the client area's right edge. Its height differs
    # by a few pixels between Wine versions (their caption and menu bar are not
    # the same height), and nothing in it hangs from the bottom.
    if committed.width != fresh.width:
        return [f"client area {committed.width} px wide, now {fresh.width}"]
    # What both pictures show of the client area.
    columns_seen = min(committed.seen_width, fresh.seen_width)
    rows = range(min(committed.seen_height, fresh.seen_height))
    dots = [committed.dot(), fresh.dot()]
    if None in dots:
        return [f"no dot on the canvas (committed {dots[0] is not None}, now {dots[1] is not None})"]
    if dots[0][0] != dots[1][0]:
        found.append(f"the dot's shape: {len(dots[0][0])} pixels, now {len(dots[1][0])}")
    # The dot's square and a pixel around it, in either picture, is left out of the canvas comparison.
    skip = {(left + dx, top + dy) for _, (left, top) in dots for dx in range(-1, 12) for dy in range(-1, 12)}
    changed = [(x, y) for y in rows for x in committed.canvas_columns()
               if (x, y) not in skip and committed.at(x, y) != fresh.at(x, y)]
    if changed:
        xs, ys = [x for x, _ in changed], [y for _, y in changed]
        found.append(f"{len(changed)} canvas pixels differ, within x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}; "
                     f"first at {changed[0]}: {committed.at(*changed[0])}, now {fresh.at(*changed[0])}")
    for name, columns in (("left", range(0, committed.left_panel_end)),
                          ("right", range(committed.width - committed.right_panel_from_right, columns_seen))):
        before, now = committed.control_cover(columns, rows), fresh.control_cover(columns, rows)
        if before != now:
            found.append(f"the {name} panel's controls cover rows and columns {before}, now {now}")
    return found


def take(probe_exe, exe, path):
    """Runs Brennik in this Wine session, poses it and takes the screen: (its client area's origin on the
    screen and its size, where its panels lie)."""
    probe = Probe(probe_exe)
    process, window = start_brennik(probe, exe)
    try:
        pose_mid_flight(window)
        capture_screen(path)
        size = tuple(int(value) for value in window.state()["client"].split()[2:4])
        panels = (window.left_panel_end(), size[0] - window.right_panel_start())
        if window.dot_centre(Screenshot(path)) is None:
            raise RuntimeError("the screen was taken without the dot")
        window.close()
        if process.wait(20) != 0:
            raise RuntimeError(f"Brennik ended with {process.returncode}")
    finally:
        if process.poll() is None:
            process.kill()
    return (window.origin, size), panels


def in_session(options):
    with tempfile.TemporaryDirectory() as work:
        shot = os.path.join(work, "screen.png")
        area, panels = take(options.probe, options.exe, shot)
        if options.check:
            found = differences(Picture(Screenshot(options.output), client_area(options.output), panels),
                                Picture(Screenshot(shot), area, panels))
            if found:
                print(f"tools/screenshot: {options.output} is stale:", *found, REMAKE_HINT, sep="\n  ", file=sys.stderr)
                return 1
            print(f"tools/screenshot: {options.output} still shows what Brennik draws")
            return 0
        # No time stamps in the file, so the same picture is the same bytes.
        (x, y), (width, height) = area
        subprocess.run([IMAGE_TOOL, shot, "-set", "comment", f"client {x} {y} {width} {height}",
                        "-define", "png:exclude-chunks=date,time,bKGD,pHYs", "-define", "png:compression-level=9",
                        f"PNG24:{options.output}"], check=True)
        print(f"tools/screenshot: wrote {options.output} ({os.path.getsize(options.output) // 1024} KB)")
        return 0


def is_prepared(template):
    """Whether Brennik's tools prepared template for the installed Wine."""
    return subprocess.run([os.path.join(ROOT, "tools", "bin", "wine-template"), "check", template],
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def refuse(text):
    print(f"tools/screenshot: {text}", file=sys.stderr)
    return 2


def is_windows_program(path):
    try:
        with open(path, "rb") as program:
            return program.read(2) == b"MZ"
    except OSError:
        return False


def main():
    parser = ArgumentParser(prog="tools/screenshot", description=__doc__,
                            formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true",
                        help="compare a fresh picture with the committed one instead of writing it; exit 1 if stale")
    parser.add_argument("--output", default=PICTURE, help="the picture to write or check (default: %(default)s)")
    parser.add_argument("--exe", help="Brennik.exe to run (default: build it, build/win32/Brennik.exe)")
    parser.add_argument("--probe", help="the probe (default: build it, build/win32/tests/e2e/probe.exe)")
    parser.add_argument("--template", default=DEFAULT_TEMPLATE,
                        help="prepared Wine prefix the session is made from (default: %(default)s)")
    parser.add_argument("--in-session", action="store_true", help=argparse.SUPPRESS)
    options = parser.parse_args()
    options.output = os.path.abspath(options.output)
    if options.in_session:
        return in_session(options)
    if not os.path.isdir(os.path.dirname(options.output)):
        return refuse(f"--output {options.output}: its folder does not exist")
    if options.check and not os.path.isfile(options.output):
        return refuse(f"--check --output {options.output}: there is no picture there to check")
    for given in (options.exe, options.probe):
        if given and not is_windows_program(given):
            return refuse(f"{os.path.abspath(given)} is not a Windows program")
    if not options.exe or not options.probe:
        done = subprocess.run([os.path.join(ROOT, "tools", "setup")])
        if done.returncode == 0:
            done = subprocess.run([os.path.join(ROOT, "tools", "build"), "win32"], stdout=subprocess.DEVNULL)
        if done.returncode:
            return done.returncode  # each says in its own words why it stopped
    exe = os.path.abspath(options.exe or os.path.join(BUILD, "Brennik.exe"))
    probe = os.path.abspath(options.probe or os.path.join(BUILD, "tests", "e2e", "probe.exe"))
    template = os.path.abspath(options.template)
    if template == os.path.abspath(DEFAULT_TEMPLATE):
        # The prefix the test scripts prepare, prepared the same way.
        subprocess.run([os.path.join(ROOT, "tools", "bin", "wine-template"), "prepare", template, "test"], check=True)
    elif not is_prepared(template):
        return refuse(f"--template {template} is no Wine prefix Brennik's tools prepared (tools/test prepares "
                      f"{DEFAULT_TEMPLATE})")
    # The session's folder is made, and removed, by tools/wine-isolated.
    session = os.path.join(BUILD, "sessions")
    os.makedirs(session, exist_ok=True)
    command = [os.path.join(ROOT, "tools", "wine-isolated"), template, session, sys.executable,
               os.path.abspath(__file__), "--in-session", "--exe", exe, "--probe", probe, "--output", options.output]
    if options.check:
        command.append("--check")
    return subprocess.run(command, env=dict(os.environ, BRENNIK_SCREEN=SCREEN), stdin=subprocess.DEVNULL).returncode


if __name__ == "__main__":
    sys.exit(main())
