#!/usr/bin/python3
"""The window half of tools/check-run: finds Brennik's one main window in the
Wine prefix $WINEPREFIX on $DISPLAY, checks on a screenshot that the Earth's
blue disc is in the middle of the canvas, and closes the window.

    tools/bin/window-check PROBE SCREENSHOT
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
from lib.arguments import ArgumentParser  # noqa: E402
from lib.desktop import BLUE, Probe, ProbeFailed, Window, capture_screen, wait_for  # noqa: E402


def main():
    parser = ArgumentParser(prog="tools/bin/window-check", description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("probe", metavar="PROBE", help="probe.exe")
    parser.add_argument("screenshot", metavar="SCREENSHOT", help="where to keep the screenshot")
    arguments = parser.parse_args()
    probe = Probe(arguments.probe)
    windows = wait_for(probe.main_windows, 120, 1)
    if len(windows or []) != 1:
        sys.exit(f"not one Brennik main window but {windows}")
    time.sleep(2)  # the first paint
    try:
        window = Window(probe, windows[0])
        shot = capture_screen(arguments.screenshot)
        # The Earth's disc is centred on the screen's middle, in client coordinates.
        centre = (shot.width // 2, shot.height // 2)
        pixel = window.at(shot, *centre)
        if pixel != BLUE:
            sys.exit(f"the canvas centre {centre} is {pixel}, not the Earth's blue")
        print(f"tools/check-run: the main window is up, the canvas centre {centre} is blue")
        window.close()
    except ProbeFailed as failed:
        sys.exit(f"Brennik's window does not answer: {failed}")


if __name__ == "__main__":
    main()
