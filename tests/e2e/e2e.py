"""Brennik.exe under Wine in a virtual X display, used as a person would use it:
real clicks and keys through the X server, the boxes read back through the
window system, and the canvas checked pixel by pixel on screenshots
(tools/lib/desktop.py does the seeing and the driving).

Needs DISPLAY and WINEPREFIX in the environment (tools/test provides both).
"""
import argparse
import math
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "tools"))
from lib.desktop import (APOGEE_BOX, BLACK, BLUE, LAUNCH, PERIGEE_BOX, ROOT, SPEED_DOWN, SPEED_UP, ZOOM_IN, ZOOM_OUT,
                         IMAGE_TOOL, Probe, capture_screen, parse_state, start_brennik, wait_for, xdotool)

OPTIONS = None
PROBE = None

SURFACE = "You can't orbit under the Earth's surface!"
ORDER = "Apogee can't be smaller than perigee."
TOO_LARGE = "Altitudes are too large to simulate."
ABOUT = "Brennik version 2\nWritten by the Brennik developers\nContact: brennik@example.org\n"
GUIDE = "BrennikDocumentationV2.txt"


class BrennikTestCase(unittest.TestCase):
    """Starts one Brennik.exe at a time and drives only its window. A test that
    does not end the program finds it alive and answering at its end, and then
    closes it with a clean exit."""

    def setUp(self):
        self.process = self.app = None
        self.ended = False
        self.shots = 0
        self.assertEqual(PROBE.find("Notepad"), [], "a Notepad is open before the test")

    def start(self, cwd=None, exe=None, **how):
        self.process, self.app = start_brennik(PROBE, exe or OPTIONS.exe, cwd, **how)
        self.through_launcher = bool(how.get("launcher"))
        self.ended = False
        return self.app

    def screenshot(self):
        self.shots += 1
        os.makedirs(OPTIONS.shots, exist_ok=True)
        return capture_screen(os.path.join(OPTIONS.shots, f"{self.id().split('.')[-1]}-{self.shots:02d}.png"))

    def menu(self, index, downs):
        self.app.menu(self.screenshot(), index, downs)

    def box(self, caption):
        """The program's box with that caption, which must appear: an OK button alone, owned by the
        main window; an icon only where asked."""
        box = self.app.message_box(caption)
        self.assertIsNotNone(box, f"no {caption!r} box appeared")
        self.assertEqual(box.owner, self.app.handle, f"the {caption!r} box belongs to the main window")
        self.assertEqual(box.buttons, [1], f"the {caption!r} box has one button, OK")
        self.assertFalse(box.icon, f"the {caption!r} box shows no icon")
        self.assertFalse(box.system_modal or box.topmost,
                         f"the {caption!r} box is modal to Brennik alone, not above every other application")
        return box

    def assert_alive(self):
        if not self.through_launcher:
            self.assertIsNone(self.process.poll(), f"Brennik ended with {self.process.returncode}")
        self.assertTrue(self.app.answers(), "Brennik's window is gone or does not answer")

    def exit_code(self, seconds=20):
        """The code Brennik ended with, or None if it is still running after that long."""
        try:
            code = self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            return None
        self.ended = True
        return code

    def tearDown(self):
        try:
            if self.app and not self.ended:
                self.assert_alive()
                self.app.close()
                if not self.through_launcher:
                    self.assertEqual(self.exit_code(), 0, "closing the window ends Brennik with 0")
        finally:
            if self.process and self.process.poll() is None:
                self.process.kill()
                self.process.wait(10)
            for notepad in PROBE.find("Notepad"):
                PROBE("close", notepad)


class Startup(BrennikTestCase):
    def test_opens_maximised_with_menu_earth_dot_and_zeros(self):
        app = self.start()
        state = app.state()
        self.assertEqual(state["title"], "Brennik")
        self.assertEqual(state["zoomed"], "1")
        # The readouts' column hangs from the right edge of the client area the window
        # had when it was made at the screen's size: 150 px short of it.
        left, _, right, _ = (int(v) for v in state["window"].split())
        frame_width = (right - left) - int(state["client"].split()[2])
        self.assertEqual(state["placeIDC_ALTITUDE"], f"{int(state['screen'].split()[0]) - frame_width - 150} 85")
        self.assertEqual(state["menu"], "1")
        style = int(state["style"], 16)
        # Caption, system menu, minimise box, maximised and clipping its children, and nothing else but
        # what the system adds to every shown top-level window: visible, clipping its siblings.
        self.assertEqual(style & ~(0x10000000 | 0x04000000), 0x3CA0000, f"the main window's style {style:#x}")
        # WS_EX_CLIENTEDGE alone: the system adds WS_EX_WINDOWEDGE to a window with a caption.
        self.assertEqual(int(state["exstyle"], 16) & ~0x100, 0x200, "the main window's extended style")
        for box in ("boxIDC_APOGEE", "boxIDC_PERIGEE", "boxIDC_ALTITUDE", "boxIDC_PERIOD", "boxIDC_ORBITS", "boxIDC_VELOCITY"):
            self.assertEqual(state[box], "0", box)
        shot = self.screenshot()
        centre_x, centre_y = 960, 540  # the screen's centre, in client pixels
        self.assertEqual(app.at(shot, centre_x, centre_y), BLUE)
        self.assertEqual(app.at(shot, centre_x - 46, centre_y), BLUE)
        self.assertEqual(app.at(shot, centre_x - 54, centre_y), BLACK)
        self.assertEqual(app.at(shot, centre_x, centre_y + 54), BLACK)
        self.assertEqual(app.at(shot, 500, 800), BLACK)
        dot = app.dot_centre(shot)
        self.assertIsNotNone(dot)
        self.assertAlmostEqual(dot[0], centre_x + 155, delta=1)
        self.assertAlmostEqual(dot[1], centre_y, delta=1)

    def test_any_show_command_and_arguments_end_maximised_the_same(self):
        app = self.start(launcher=("start", "/min", "/unix"), arguments=("--zoom", "7", "1000"))
        self.assertTrue(wait_for(lambda: app.state().get("zoomed") == "1", 10))
        state = app.state()
        self.assertEqual(state["boxIDC_APOGEE"], "0")
        shot = self.screenshot()
        self.assertEqual(app.at(shot, 960, 540), BLUE)

    def test_tab_and_enter_do_nothing_in_a_box(self):
        app = self.start()
        app.click(APOGEE_BOX)
        app.key("Tab")
        self.assertEqual(app.state()["focus"], "IDC_APOGEE", "Tab does not move the focus")
        app.key("Return")
        time.sleep(0.5)
        self.assertFalse(app.has_box("Error"), "Enter presses no button")
        self.assertEqual(app.readouts(), ("0", "0", "0", "0"))


class Launching(BrennikTestCase):
    def test_orbit_animates_clockwise_through_the_lower_half_first(self):
        app = self.start()
        for _ in range(7):  # 6.4 s of orbit per tick
            app.click(SPEED_UP)
        app.launch("1000", "300")
        samples, dots = [], []
        for _ in range(8):
            samples.append(app.readouts())
            dots.append(app.dot_centre(self.screenshot()))
        self.assertGreater(len(set(samples)), 4, samples)
        for altitude, velocity, period, orbits in samples:
            self.assertEqual(period, "5864")
            self.assertTrue(300 <= float(altitude) <= 1000, altitude)
            self.assertTrue(7.16 <= float(velocity) <= 7.92, velocity)  # apogee to perigee speed
        orbits = [float(sample[3]) for sample in samples]
        self.assertEqual(orbits, sorted(orbits))
        self.assertNotIn(None, dots, "on this orbit the dot is always on the canvas")
        # y grows downward, so a growing angle is clockwise on the screen.
        angles = [math.atan2(y - 540, x - 960) % (2 * math.pi) for x, y in dots]
        self.assertLess(angles[0], math.pi, "the first frames are in the lower half")
        self.assertEqual(angles, sorted(angles), dots)
        self.assertGreater(angles[-1] - angles[0], 0.2)

    def test_refused_altitudes_show_the_error_and_stop_the_animation(self):
        app = self.start()
        app.launch("0", "0")
        self.assertEqual(self.box("Error").text, SURFACE)
        app.key("Return")
        self.assertFalse(app.changing(0.6), "no animation after a refused first launch")

        app.launch("1000", "300")
        self.assertTrue(app.changing())
        app.launch("300", "500")
        self.assertEqual(self.box("Error").text, ORDER)
        self.assertTrue(app.changing(), "the animation ticks on behind the error box")
        app.key("Return")
        time.sleep(0.3)
        self.assertFalse(app.changing(0.6), "stopped once the box is dismissed")
        # The last tick behind the box ran on the refused orbit, 300 by 500 km, and stays shown.
        altitude, velocity, period, _ = app.readouts()
        self.assertTrue(300 <= float(altitude) <= 500, altitude)
        self.assertTrue(7.5 <= float(velocity) <= 7.8, velocity)
        self.assertEqual(period, "5554")

        app.launch("1e400", "300")
        self.assertEqual(self.box("Error").text, TOO_LARGE)
        app.key("Return")
        self.assertFalse(app.changing(0.6))


class ViewCommands(BrennikTestCase):
    def test_zoom_pan_and_speed_change_the_next_frames(self):
        app = self.start()
        app.launch("1000", "300")
        time.sleep(0.3)
        self.assertEqual(app.disc_left_edge(self.screenshot(), 540), 910)

        app.click(ZOOM_IN)
        time.sleep(0.3)
        shot = self.screenshot()
        self.assertEqual(app.disc_left_edge(shot, 590), 910, "grows to the right and down")
        self.assertEqual(app.at(shot, 1100, 590), BLUE)
        self.assertEqual(app.at(shot, 1010, 680), BLUE)
        app.click(ZOOM_OUT)
        app.key("Left")  # the button gave the focus back to the main window
        time.sleep(0.3)
        shot = self.screenshot()
        self.assertEqual(app.disc_left_edge(shot, 540), 930, "Left moves the Earth 20 px right")
        app.key("Up")
        time.sleep(0.3)
        shot = self.screenshot()
        self.assertEqual(app.at(shot, 980, 543 + 20 + 46), BLUE, "Up moves the Earth 20 px down")
        app.key("Right", "Down")
        time.sleep(0.3)
        self.assertEqual(app.disc_left_edge(self.screenshot(), 540), 910)

        app.click(APOGEE_BOX)
        app.key("Left", "Left")
        time.sleep(0.3)
        self.assertEqual(app.disc_left_edge(self.screenshot(), 540), 910, "in a box the arrows move the caret")
        self.assertEqual(app.state()["focus"], "IDC_APOGEE")

        def orbit_rate():
            first, start = float(app.readouts()[3]), time.time()
            time.sleep(1.0)
            return (float(app.readouts()[3]) - first) / (time.time() - start)
        slow = orbit_rate()
        for _ in range(10):
            app.click(SPEED_UP)
        fast = orbit_rate()
        self.assertGreater(fast, 100 * max(slow, 1e-5), (slow, fast))
        for _ in range(10):
            app.click(SPEED_DOWN)
        self.assertLess(orbit_rate(), fast / 100)

    def test_a_held_arrow_key_pans_with_every_repeat(self):
        app = self.start()
        app.launch("1000", "300")
        time.sleep(0.3)
        self.assertEqual(app.disc_left_edge(self.screenshot(), 540), 910)
        xdotool("keydown", "Left")
        time.sleep(1.5)
        xdotool("keyup", "Left")
        time.sleep(0.3)
        moved = app.disc_left_edge(self.screenshot(), 540) - 910
        # One press moves 20 px; held for 1.5 s the key repeats a dozen times and more.
        self.assertGreaterEqual(moved, 200, "the Earth moves with every repeat of the held key")
        self.assertEqual(moved % 20, 0)


class Keyboard(BrennikTestCase):
    """What the guide says works without the mouse: the arrow keys from the start,
    the menus by F10, arrows and Enter, Enter on a message, Alt+F4."""

    def test_the_keyboard_alone_pans_opens_about_and_closes(self):
        app = self.start()
        app.key("Left")
        app.launch("1000", "300")  # the launch only makes the next frames show the pan
        time.sleep(0.3)
        self.assertEqual(app.disc_left_edge(self.screenshot(), 540), 930, "Left panned before any click")
        app.key("F10", "Right", "Down", "Return")
        self.assertEqual(self.box("About").text, ABOUT)
        app.key("Return")
        self.assertTrue(wait_for(lambda: not app.has_box("About"), 5), "Enter closes the box")
        app.key("alt+F4")
        self.assertEqual(self.exit_code(), 0)


class Menu(BrennikTestCase):
    def test_about_shows_while_the_animation_goes_on(self):
        app = self.start()
        app.launch("1000", "300")
        self.menu(1, 1)
        self.assertEqual(self.box("About").text, ABOUT)
        self.assertTrue(app.changing(), "ticks go on behind the About box")
        app.key("Return")
        self.assertTrue(wait_for(lambda: not app.has_box("About"), 5), "Return dismisses the box")
        self.assertTrue(app.changing(), "the animation goes on once the box is gone")

    def test_documentation_opens_when_beside_the_program(self):
        self.start()
        self.menu(1, 2)
        notepads = wait_for(lambda: PROBE.find("Notepad"), 20)
        self.assertEqual(len(notepads), 1, "one viewer opens")
        with open(os.path.join(os.path.dirname(OPTIONS.exe), GUIDE), encoding="latin-1") as guide:
            first_line = guide.readline().rstrip("\r\n")
        shown = wait_for(lambda: PROBE("text", notepads[0]).split("\nedit ", 1)[-1].startswith(first_line), 10)
        self.assertTrue(shown, f"the viewer shows {GUIDE}: {PROBE('text', notepads[0])[:200]!r}")
        viewer = parse_state(PROBE("text", notepads[0]).split("\nedit ", 1)[0])
        self.assertEqual((viewer["iconic"], viewer["zoomed"], viewer["visible"]), ("0", "0", "1"),
                         "the guide opens in a normal window, neither minimised nor maximised over Brennik")
        # Shown as SW_SHOWNORMAL shows it: active, so the keys go to the guide, and in front.
        self.assertEqual(viewer["foreground"], "1", "the guide's window is the active one")
        self.assertEqual(PROBE("above", self.app.handle, notepads[0]).strip(), "above 0",
                         "Brennik's window does not cover the guide")

    def test_documentation_missing_changes_nothing(self):
        # The shell also looks beside the program, so the program is alone in its
        # folder and started from another one without the guide.
        with tempfile.TemporaryDirectory() as alone, tempfile.TemporaryDirectory() as elsewhere:
            exe = os.path.join(alone, "Brennik.exe")
            shutil.copy(OPTIONS.exe, exe)
            app = self.start(cwd=elsewhere, exe=exe)
            app.launch("1000", "300")
            before = app.state()
            self.menu(1, 2)
            time.sleep(3)
            self.assertEqual(app.other_windows(), [], "Brennik shows nothing of its own for a missing guide")
            self.assertEqual(PROBE.find("Notepad"), [], "no viewer opens")
            after = app.state()
            for unchanged in ("boxIDC_APOGEE", "boxIDC_PERIGEE", "title", "zoomed", "visible", "focus"):
                self.assertEqual(after[unchanged], before[unchanged], unchanged)
            self.assertTrue(app.changing())

    def test_file_exit_ends_the_process_with_zero(self):
        app = self.start()
        app.launch("1000", "300")
        self.menu(0, 1)
        self.assertEqual(self.exit_code(), 0)

    def test_close_button_ends_the_process_with_zero(self):
        app = self.start()
        app.launch("1000", "300")
        state = app.state()
        left, top, right, bottom = (int(v) for v in state["window"].split())
        frame_x, frame_y = (int(v) for v in state["frame"].split())
        # The close box is the last button at the right end of the caption.
        x = right - frame_x - int(state["captionbutton"]) // 2 - 1 + app.shift[0]
        y = top + frame_y + int(state["caption"]) // 2 + app.shift[1]
        self.screenshot()
        xdotool("mousemove", str(x), str(y), "click", "1")
        self.assertEqual(self.exit_code(), 0)


class PlantedDlls(BrennikTestCase):
    """A DLL left beside Brennik.exe, as a download can leave one in a Downloads
    folder, never runs: not GDI+, which the program calls, nor the ones the window
    system loads by bare name. Wine is told to prefer a DLL found on disk for that
    name, as Windows does for any DLL that is not one of its KnownDLLs. The planted
    DLL leaves a mark beside itself and ends the process with 42 if it is loaded.

    These are the DLLs loaded by name once Brennik's code runs (WINEDEBUG=+loaddll
    shows them): uxtheme with the display driver at the start-up placement's first
    GetSystemMetrics, before WinMain; the rest later. Wine never loads dwmapi,
    which Windows' window system does. Wine's own system DLLs also load version,
    imm32, shcore, shlwapi and zlib1 by bare name as the process starts, before
    any of Brennik's code runs, so a copy of one of those beside the program runs
    under Wine whatever Brennik does; on Windows none of these is loaded that way
    (imm32 and shlwapi are KnownDLLs, the rest are Wine's), so they are left out."""

    NAMES = ("gdiplus", "uxtheme", "dwmapi", "ole32", "oleaut32", "combase", "rpcrt4")

    def test_a_planted_dll_never_runs(self):
        for name in self.NAMES:
            with self.subTest(dll=name), tempfile.TemporaryDirectory() as folder:
                exe = os.path.join(folder, "Brennik.exe")
                shutil.copy(OPTIONS.exe, exe)
                shutil.copy(os.path.join(os.path.dirname(OPTIONS.exe), "BrennikDocumentationV2.txt"), folder)
                shutil.copy(OPTIONS.planted, os.path.join(folder, f"{name}.dll"))
                # The session's own overrides (tools/lib/wine-session sets them), and this DLL's.
                overrides = [os.environ.get("WINEDLLOVERRIDES"), f"{name}=n,b"]
                environment = dict(os.environ, WINEDLLOVERRIDES=";".join(filter(None, overrides)))
                app = self.start(exe=exe, environment=environment)
                app.launch("1000", "300")
                self.assertTrue(app.changing(), "Brennik animates as usual")
                shot = self.screenshot()
                self.assertEqual(app.at(shot, 960, 540), BLUE)
                self.assertFalse(os.path.exists(os.path.join(folder, f"{name}.dll.ran")), f"the planted {name}.dll ran")
                self.menu(0, 1)
                self.assertEqual(self.exit_code(), 0)


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class HostileInput(BrennikTestCase):
    def paste(self, app, box, data):
        with tempfile.NamedTemporaryFile(delete=False) as clip:
            clip.write(data)
        PROBE("clip", clip.name)
        os.unlink(clip.name)
        app.click(box)
        app.key("End", "shift+Home", "ctrl+v")

    def test_long_and_control_character_texts_and_rapid_clicks(self):
        app = self.start()
        self.paste(app, APOGEE_BOX, b"7" * 100000)
        # The edit control keeps what its default limit allows (30,000 characters under Wine);
        # on a slow machine it may still be taking the paste in.
        self.assertTrue(wait_for(lambda: int(app.state()["lengthIDC_APOGEE"]) >= 30000, 30), "the paste arrives")
        app.set_box(PERIGEE_BOX, "300")
        app.click(LAUNCH)
        self.assertEqual(self.box("Error").text, TOO_LARGE, "a 100,000-digit altitude is infinite")
        app.key("Return")

        # The box keeps the control characters as pasted, and a text whose first character is
        # none of the blanks the number rule skips has no digit in its mantissa: it reads as 0,
        # below the perigee.
        self.paste(app, APOGEE_BOX, b"\x01\x02\x1b5000\x7f\x08")
        # Replacing 30,000 characters takes a slow machine a while, as the first paste did.
        self.assertTrue(wait_for(lambda: app.state()["boxIDC_APOGEE"].startswith("\x01"), 30), "the second paste arrives")
        app.click(LAUNCH)
        held = app.state()["boxIDC_APOGEE"]
        self.assertTrue(held.startswith("\x01"), f"the box holds {held!r}")
        self.assertEqual(self.box("Error").text, ORDER, f"{held!r} reads as 0, below the perigee")
        app.key("Return")

        app.launch("1000", "300")
        app.click(LAUNCH, times=50)
        self.assertFalse(app.has_box("Error"), "valid altitudes never show an error")
        self.assertTrue(app.changing())

        app.set_box(APOGEE_BOX, "0")
        app.set_box(PERIGEE_BOX, "0")
        app.click(LAUNCH, times=50)
        self.assertEqual(self.box("Error").text, SURFACE)
        app.key("Return")
        self.assertTrue(wait_for(lambda: not app.has_box("Error"), 5), "one box; the other clicks met a disabled window")
        self.assertFalse(app.changing(0.6))


# Normal running grows by none once warm (docs/reliability.md); a leak of a few
# dozen bytes a tick grows by about that much.
SOAK_GROWTH_BYTES_PER_TICK = 24
# A tick costs 0.9 to 1.0 times what the probe's stand-in ticks cost, on a quiet
# machine or one busy on every core; one that repaints every window, 1.3 to 1.4.
SOAK_TICK_COST_BOUND = 1.2


def growth_per_tick(samples):
    """Resident growth in bytes a tick from (ticks, KiB) samples: the median of the
    slopes between samples a quarter of the run apart. Memory is counted in pages,
    so a slope over a few samples cannot tell a small leak from none, while one over
    a quarter of the run can; and a one-off step of Wine's heaps lies inside only a
    quarter of those spans, which the median leaves out."""
    lag = max(1, len(samples) // 4)
    return statistics.median((memory - earlier_memory) * 1024 / max(ticks - earlier_ticks, 1)
                             for (earlier_ticks, earlier_memory), (ticks, memory) in zip(samples, samples[lag:]))


class Soak(BrennikTestCase):
    """Brennik at 64x speed for a bounded number of ticks, with launches, zooms,
    pans and refused launches mixed in. BRENNIK_SOAK_TICKS sets the length."""

    def test_runs_long_with_flat_memory_and_no_leaked_windows(self):
        ticks_wanted = int(os.environ.get("BRENNIK_SOAK_TICKS", "2000"))
        app = self.start()

        def ticks_flown():
            _, _, period, orbits = app.readouts()
            return float(orbits) * float(period) / 3.2

        pid = self.process.pid  # wine becomes the Windows process itself
        idle_start = cpu_seconds(pid)
        time.sleep(5)
        idle = (cpu_seconds(pid) - idle_start) / 5
        for _ in range(6):
            app.click(SPEED_UP)
        per_tick, reference = self.tick_cost(pid, ticks_flown)
        time.sleep(2)
        memory_start, windows_start = resident_kib(pid), PROBE.window_count()
        busy_start, wall_start = cpu_seconds(pid), time.time()

        actions = [lambda: app.click(ZOOM_IN), lambda: app.key("Left", "Up"), lambda: app.click(ZOOM_OUT),
                   lambda: app.key("Right", "Down"), self.refused_launch, lambda: app.launch("1000", "300")]
        # Resident memory after each action; growth_per_tick says what it comes to.
        samples, step = [], 0
        while (flown := ticks_flown()) < ticks_wanted:
            samples.append((flown, resident_kib(pid)))
            actions[step % len(actions)]()
            step += 1
            self.assertTrue(app.changing(2.0), f"no tick after {ticks_flown():.0f} ticks")
            time.sleep(1.0)
        busy = (cpu_seconds(pid) - busy_start) / (time.time() - wall_start)
        samples.append((ticks_flown(), resident_kib(pid)))
        windows_end = PROBE.window_count()
        warm = [sample for sample in samples if sample[0] >= ticks_wanted / 4]  # the heaps warm up first
        growth = growth_per_tick(warm)
        print(f"\nsoak: {samples[-1][0]:.0f} ticks, {step} actions; resident {memory_start} -> {samples[-1][1]} KiB, "
              f"growth {growth:.1f} bytes a tick over {len(warm)} samples once warm "
              f"({' '.join(f'{ticks:.0f}:{kib}' for ticks, kib in warm)}); "
              f"windows {windows_start} -> {windows_end}; CPU {idle:.3f} s/s idle, {busy:.3f} s/s animating; "
              f"a tick {per_tick * 1000:.2f} ms against {reference * 1000:.2f} ms for what it needs",
              file=sys.stderr)
        self.assertLess(growth, SOAK_GROWTH_BYTES_PER_TICK, "memory stays flat once warm")
        self.assertLess(per_tick, SOAK_TICK_COST_BOUND * reference, "a tick costs about what it needs")
        self.assertEqual(windows_end, windows_start, "no window leaked")
        self.menu(0, 1)
        self.assertEqual(self.exit_code(), 0)

    def tick_cost(self, pid, ticks_flown, rounds=3):
        """CPU seconds a tick takes, and what the probe's stand-in ticks take (new
        readouts, the canvas repainted): what a tick needs, on this machine now.
        Measured in turns, the orbit stopped by a refused launch for the probe's."""
        ticks = made = tick_cpu = reference_cpu = 0
        for _ in range(rounds):
            self.refused_launch(relaunch=False)
            start = cpu_seconds(pid)
            made += int(PROBE("ticks", self.app.handle).split()[1])
            reference_cpu += cpu_seconds(pid) - start
            self.app.launch("1000", "300")
            time.sleep(0.5)
            start, flown = cpu_seconds(pid), ticks_flown()
            time.sleep(3)
            tick_cpu += cpu_seconds(pid) - start
            ticks += ticks_flown() - flown
        return tick_cpu / max(ticks, 1), reference_cpu / made

    def refused_launch(self, relaunch=True):
        self.app.launch("300", "500")
        self.assertEqual(self.box("Error").text, ORDER)
        self.app.key("Return")
        self.assertTrue(wait_for(lambda: not self.app.has_box("Error"), 5))
        if relaunch:
            self.app.launch("1000", "300")


# The tests that take longest go first, so that side by side they end together.
LONGEST_FIRST = ("Soak", "PlantedDlls", "ViewCommands", "HostileInput", "Launching")


def all_tests():
    """Every test's name, Class.test_method, longest first."""
    tests = []

    def walk(suite):
        for item in suite:
            if isinstance(item, unittest.TestSuite):
                walk(item)
            else:
                tests.append(item.id().split(".", 1)[1])

    def rank(name):
        group = name.split(".")[0]
        return LONGEST_FIRST.index(group) if group in LONGEST_FIRST else len(LONGEST_FIRST)

    walk(unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__]))
    return sorted(tests, key=rank)


def select_tests(wanted):
    """The tests a list of names asks for: each a class, a test method or both; all when empty."""
    tests = all_tests()
    if not wanted:
        return tests
    unknown = [name for name in wanted if not any(name in (test, *test.split(".")) for test in tests)]
    if unknown:
        sys.exit(f"e2e.py: no end-to-end test named {', '.join(unknown)} (--list shows them)")
    return [test for test in tests if any(name in (test, *test.split(".")) for name in wanted)]


def queue_tests(queue, tests):
    """One file per test in the queue folder, named so that sorting gives the order to run them."""
    for position, name in enumerate(tests):
        open(os.path.join(queue, f"{position:03d} {name}"), "w").close()
    return len(tests)


def claim_test(queue):
    """The next test nobody has taken, or None: renaming a file is atomic, so one worker wins it."""
    for entry in sorted(os.listdir(queue)):
        if entry.endswith(".taken"):
            continue
        try:
            os.rename(os.path.join(queue, entry), os.path.join(queue, entry + ".taken"))
        except FileNotFoundError:
            continue
        return entry.split(" ", 1)[1]
    return None


def run_worker(queue):
    """Runs tests from the queue, one after another, in this worker's own Wine session."""
    failed = 0
    while (name := claim_test(queue)) is not None:
        started = time.time()
        result = unittest.TextTestRunner(verbosity=2, stream=sys.stderr).run(
            unittest.defaultTestLoader.loadTestsFromName(name, sys.modules[__name__]))
        print(f"{name}: {time.time() - started:.1f} s", file=sys.stderr)
        failed += len(result.failures) + len(result.errors) + (not result.testsRun)
    return 1 if failed else 0


def run_side_by_side(workers, tests):
    """Each worker is a Wine session of its own (the template under a layer of its own, a display, a
    server) taking tests from one queue until none is left. This run's queue and
    logs are in a folder of its own under e2e-workers, kept when a test failed."""
    workers_folder = os.path.join(os.path.dirname(os.path.abspath(OPTIONS.shots)), "e2e-workers")
    os.makedirs(workers_folder, exist_ok=True)
    base = tempfile.mkdtemp(prefix="run.", dir=workers_folder)
    queue = os.path.join(base, "queue")
    os.makedirs(queue)
    count = queue_tests(queue, tests)
    started, running = time.time(), []
    for number in range(min(workers, count)):
        log = open(os.path.join(base, f"worker{number}.log"), "w")
        command = [os.path.join(ROOT, "tools", "wine-isolated"), OPTIONS.template, base,
                   sys.executable, os.path.abspath(__file__), "--exe", OPTIONS.exe, "--probe", OPTIONS.probe,
                   "--shots", OPTIONS.shots, "--planted", OPTIONS.planted, "--queue", queue]
        # Each worker in a process group of its own, so that nothing it starts outlives this run.
        running.append((subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                         start_new_session=True), log))
    # Ended from outside (a time-out), still end the workers.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("ended from outside"))
    signal.signal(signal.SIGHUP, lambda *_: sys.exit("ended from outside"))
    failed = 0
    try:
        for worker, log in running:
            failed += worker.wait() != 0
    finally:
        for worker, log in running:
            end_worker(worker)
            log.close()
    for number in range(len(running)):
        with open(os.path.join(base, f"worker{number}.log")) as log:
            print(f"---- worker {number}\n{log.read()}", file=sys.stderr)
    left = [entry for entry in os.listdir(queue) if not entry.endswith(".taken")]
    print(f"{count} tests in {len(running)} Wine sessions side by side: {time.time() - started:.1f} s", file=sys.stderr)
    if left:
        print(f"never run: {left}", file=sys.stderr)
    if failed or left:
        print(f"the workers' logs are in {base}", file=sys.stderr)
        return 1
    shutil.rmtree(base)
    return 0


def end_worker(worker):
    """A worker's session ended as tools/wine-isolated ends one on TERM (its server, its
    prefix removed), and only then whatever of its group is left."""
    try:
        os.killpg(worker.pid, signal.SIGTERM)
        worker.wait(60)
    except ProcessLookupError:
        return
    except subprocess.TimeoutExpired:
        pass
    try:
        os.killpg(worker.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def main():
    global OPTIONS, PROBE
    parser = argparse.ArgumentParser(
        description="Brennik.exe under Wine, driven from outside. With --workers above 1 the tests run side by "
                    "side, each Wine session made from --template with a display of its own; otherwise here, in "
                    "WINEPREFIX.")
    parser.add_argument("tests", nargs="*", metavar="TEST",
                        help="classes or tests to run (Class, test_method or Class.test_method); "
                             "default: $BRENNIK_E2E_TESTS, or all")
    parser.add_argument("--list", action="store_true",
                        help="list the tests (or those the TESTs name), longest first, and do nothing else")
    parser.add_argument("--exe", help="Brennik.exe to test")
    parser.add_argument("--probe", help="the probe that reads the window through the window system")
    parser.add_argument("--shots", help="folder for the screenshots")
    parser.add_argument("--planted", help="the DLL that leaves a mark if it is ever loaded")
    parser.add_argument("--template", help="the prepared Wine prefix each worker's session copies")
    parser.add_argument("--workers", type=int, default=1,
                        help="Wine sessions to run the tests in side by side; 1 runs them here")
    parser.add_argument("--queue", help=argparse.SUPPRESS)  # a worker's: the folder of tests to take
    OPTIONS = parser.parse_args()
    if OPTIONS.list:
        print("\n".join(select_tests(OPTIONS.tests)))
        return
    missing = [option for option in ("exe", "probe", "shots", "planted") if not getattr(OPTIONS, option)]
    if missing:
        parser.error("needs " + ", ".join(f"--{option}" for option in missing))
    for option in ("exe", "probe", "shots", "planted"):
        setattr(OPTIONS, option, os.path.abspath(getattr(OPTIONS, option)))
    tests = select_tests(OPTIONS.tests or os.environ.get("BRENNIK_E2E_TESTS", "").split())
    PROBE = Probe(OPTIONS.probe)
    for tool in ("xdotool", "import", IMAGE_TOOL, "wine"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: run tools/setup")
    if OPTIONS.queue:
        sys.exit(run_worker(OPTIONS.queue))
    if OPTIONS.workers > 1:
        if not OPTIONS.template:
            parser.error("--workers above 1 needs --template")
        sys.exit(run_side_by_side(OPTIONS.workers, tests))
    suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromName(test, sys.modules[__name__])
                               for test in tests)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() and result.testsRun else 1)


if __name__ == "__main__":
    main()
