"""scripts/run --record: an animated PNG of the real window, read back with Pillow.

It opens as an animation that loops, plays at the sweep's own pace as a
browser plays it (no frame of 10 ms or less, which browsers show for 100 ms;
the finished picture reached 2.3-2.6 s after the first frame, held up or
not, as the catch-up replays what it missed) and stands for 2 s on the
finished picture. It is exact frame by frame: every frame shows the finished
picture with rows still to come black, more rows as it goes. Its last frame
is the closed form, as the probe's own tool judges it (a recording that a
busy machine held up catches up, and is made again), or, for a sweep held up
at row 100, caught up: one comb of value 10*y on every row, some rows swapped
by the catch-up, and scripts/run says what the recording and the picture
show (how long it was stopped, its timer with it, the rows drawn at once as
it went on, which comb skipped between which rows), counting no tick; and a
viewer without animated PNG sees that finished picture too. It stays small.
"""

import os
import re
import subprocess
import tempfile
import unittest

from PIL import Image

from exact_runs import exact_runs, judge_picture

RUN_SCRIPT = os.environ["COMBSWEEP_RUN_SCRIPT"]
BUILD_DIR = os.environ["COMBSWEEP_BUILD_DIR"]

# Browsers (Chromium and Firefox alike, as for GIF) show a frame whose delay is this or less for 100 ms.
CLAMPED_MS = 10


def as_played(delay_ms):
    """How long a browser shows a frame with this delay."""
    return 100 if delay_ms <= CLAMPED_MS else delay_ms


def read_animation(path):
    """The still picture that a viewer without APNG shows (None if the first frame is it), and every
    frame of the animation as the eye sees it, RGB bytes row by row, with its delay in ms."""
    still = None
    frames = []
    with Image.open(path) as image:
        first = 0
        if image.info.get("default_image"):  # Pillow's frame 0 is then the still picture alone
            still = image.convert("RGB").tobytes()
            first = 1
        for index in range(first, image.n_frames):
            image.seek(index)
            frames.append((image.convert("RGB").tobytes(), image.info["duration"]))
    return still, frames


class recording(unittest.TestCase):
    def record(self, *options):
        """Records a sweep with scripts/run; the path of the recording, and what the script said."""
        scratch = tempfile.mkdtemp(prefix="combsweep-recording.")
        self.addCleanup(subprocess.run, ["rm", "-rf", scratch], check=False)
        path = os.path.join(scratch, "sweep.png")
        environment = dict(os.environ, COMBSWEEP_BUILD_DIR=BUILD_DIR)
        environment.pop("DISPLAY", None)
        done = subprocess.run(["bash", RUN_SCRIPT, "--record", path, *options], env=environment,
                              capture_output=True, text=True, timeout=300, check=False)
        said = done.stdout + done.stderr
        self.assertEqual(done.returncode, 0, said)
        self.assertIn(f"saved the recording to {path}", said)
        return path, said

    def check_recording(self, path):
        """Checks the recording at `path` frame by frame; the judgement of its finished picture,
        which must be exact or caught up."""
        with Image.open(path) as image:
            self.assertEqual(image.format, "PNG")
            self.assertTrue(image.is_animated)
            self.assertEqual(image.size, (640, 480))
            self.assertEqual(image.info.get("loop"), 0, "the animation loops")
        self.assertLess(os.path.getsize(path), 1024 * 1024)

        still, frames = read_animation(path)
        self.assertGreater(len(frames), 100, "a frame for every few rows")
        last, hold = frames[-1]
        self.assertEqual(hold, 2000, "the finished picture stands for 2 s")
        self.assertEqual(still, last, "a viewer without APNG does not see the finished picture")

        delays = [delay for _, delay in frames]
        short = [(index, delay) for index, delay in enumerate(delays) if delay <= CLAMPED_MS]
        self.assertEqual(short, [], "frames that a browser shows for 100 ms rather than their delay")
        finished_at = next(index for index, (rgb, _) in enumerate(frames) if rgb == last)
        reached_ms = sum(as_played(delay) for delay in delays[:finished_at])
        self.assertTrue(2300 <= reached_ms <= 2600,
                        f"played in a browser, the finished picture shows {reached_ms} ms after the first frame")

        row_bytes = 640 * 3
        black = bytes(row_bytes)
        drawn_before = 0
        for index, (rgb, _) in enumerate(frames):
            drawn = 0
            for y in range(480):
                row = rgb[y * row_bytes:(y + 1) * row_bytes]
                final = last[y * row_bytes:(y + 1) * row_bytes]
                if row == final:
                    drawn += 1 if row != black else 0
                    continue
                # A row caught while its comb was drawn: only pixels of the finished picture, or black.
                for x in range(640):
                    pixel = row[3 * x:3 * x + 3]
                    self.assertIn(pixel, (b"\0\0\0", final[3 * x:3 * x + 3]),
                                  f"frame {index}, ({x}, {y}) is neither black nor the finished picture's")
            self.assertGreaterEqual(drawn, drawn_before, f"frame {index} shows fewer rows than the one before")
            drawn_before = drawn
        self.assertEqual(drawn_before, 479, "the last frame shows every row")

        # The probe's tool reads the file with libpng, which sees the still picture alone.
        verdict, report = judge_picture(path)
        self.assertIn(verdict, ("exact", "caught up"), report)
        return verdict, report

    def test_the_sweep_is_recorded_exactly_and_ends_on_the_closed_form(self):
        # A recording that a busy machine held up catches up, and is made again.
        exact_runs(lambda attempt: self.check_recording(self.record()[0]), "recording")

    def test_a_sweep_held_up_at_row_100_is_recorded_catching_up_with_its_combs_swapped(self):
        path, said = self.record("--hold-up-at", "100")
        verdict, report = self.check_recording(path)
        self.assertEqual(verdict, "caught up", report)
        # Said as the recording saw it: how long it was stopped and at which row, its timer with it,
        # the rows that came at once after it, and the left comb's skip where the judgement finds it.
        # Nothing here counts the ticks, and nothing says it did.
        held = re.search(r"combsweep was stopped for (\d+) ms once row 100 showed(?:, row (\d+) the last it had "
                         r"drawn by then)?; its timer stopped with it\.", said)
        self.assertIsNotNone(held, said)
        self.assertTrue(140 <= int(held.group(1)) < 1000, held.group(0))
        burst = re.search(r"The first picture after it went on to show more showed rows (\d+) to (\d+) at once", said)
        self.assertIsNotNone(burst, said)
        self.assertGreater(int(burst.group(2)), int(burst.group(1)), burst.group(0))
        skip = re.search(r"the left comb between rows (\d+) and (\d+)", report)
        self.assertIsNotNone(skip, report)
        self.assertIn(f"The finished picture shows the left comb skipping a phase between rows {skip.group(1)} and "
                      f"{skip.group(2)}: a tick that finds exactly 10 ticks waiting skips its left comb", said)
        self.assertNotRegex(said, r"ticks? came|timer went on", "the desktop counts no tick")

    def test_a_hold_up_of_250_ms_skips_each_comb_and_says_so(self):
        path, said = self.record("--hold-up-at", "100", "--hold-up-for", "250")
        verdict, report = self.check_recording(path)
        self.assertEqual(verdict, "caught up", report)
        self.assertRegex(said, r"combsweep was stopped for (2[5-9]\d|[3-9]\d\d) ms once row 100 showed")
        self.assertRegex(said, r"The finished picture shows the right comb skipping a phase between rows \d+ and \d+ "
                               r"and the left comb skipping a phase between rows \d+ and \d+")


if __name__ == "__main__":
    unittest.main()
