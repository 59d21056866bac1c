"""The preview page in a real headless Chromium: `frameserve preview` started on a free port, the page
driven with keys, the slider and the frame field, and the server always stopped at the end.

usage: browser_test.py FRAMESERVE STALL_PLUGIN
Every wait is an explicit wait for a state of the page or the tool, bounded by WAIT seconds; none sleeps."""

import http.client
import io
import os
import re
import resource
import glob
import select
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
import wave

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

FRAMESERVE = sys.argv.pop(1) if len(sys.argv) > 1 else "frameserve"
STALL_PLUGIN = sys.argv.pop(1) if len(sys.argv) > 1 else "stall_plugin.so"
WAIT = 60  # seconds; generous, as a loaded machine may be slow, but never waited unless something is wrong

# 25 fps, 100 frames, the waveform drawn under the picture: each frame looks different.
SCRIPT = "TestSource(width=320, height=240, frames=100)\nSoundTrace(frames=2)\n"
BROKEN = "TestSource(width=320, height=240, frames=100)\nSoundTrace(frames=\n"


class BrowserCase(unittest.TestCase):
    """One `frameserve preview ARGS` and one browser for the tests of a class; ARGS from preview_args()."""

    @classmethod
    def preview_args(cls):
        raise NotImplementedError

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.server = subprocess.Popen([FRAMESERVE, "preview", *cls.preview_args()], stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE)
        cls.driver = None
        try:
            cls.address = cls.read_address()
            cls.driver = cls.start_browser()
        except BaseException:
            cls.stop_server()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            if cls.driver:
                cls.driver.quit()
        finally:
            status = cls.stop_server()
            cls.dir.cleanup()
        assert status == 0, f"frameserve preview ended with {status} after SIGINT"

    @classmethod
    def stop_server(cls):
        if cls.server.poll() is None:
            cls.server.send_signal(signal.SIGINT)
        try:
            return cls.server.wait(WAIT)
        except subprocess.TimeoutExpired:
            cls.server.kill()
            return cls.server.wait()
        finally:
            cls.server.stdout.close()
            cls.server.stderr.close()

    @classmethod
    def read_address(cls):
        return read_address(cls, cls.server)

    @classmethod
    def start_browser(cls):
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        cls.profile = tempfile.TemporaryDirectory()
        for flag in ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--disable-dev-shm-usage", "--autoplay-policy=no-user-gesture-required",
                     "--window-size=1000,800", f"--user-data-dir={cls.profile.name}"]:
            options.add_argument(flag)
        return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)

    # ---- helpers ----
    def request(self, path, host=None):
        return request(self.port, path, host)

    def wait_for(self, condition, what):
        try:
            return WebDriverWait(self.driver, WAIT).until(lambda d: condition())
        except TimeoutException:
            error = self.driver.find_element(By.ID, "error")
            raise AssertionError(f"waited in vain for {what}; error shown: {error.text!r}") from None

    def text(self, element_id):
        return self.driver.find_element(By.ID, element_id).text

    def picture(self, attribute):
        return self.driver.execute_script(f"return document.getElementById('picture').dataset.{attribute}")

    def shown_frame(self):
        return self.picture("frame")

    def wait_shown(self, frame):
        """Waits until frame-number and the decoded picture both show frame; returns the picture's pixels' sum."""
        self.wait_for(lambda: self.text("frame-number") == str(frame) and self.shown_frame() == str(frame),
                      f"frame {frame} to be shown")
        return self.driver.execute_script("""
            const canvas = document.getElementById('picture');
            const ctx = canvas.getContext('2d');
            let sum = 0;
            for (const v of ctx.getImageData(0, 0, canvas.width, canvas.height).data) sum = (sum * 31 + v) % 1000000007;
            return [canvas.width, canvas.height, sum];""")

    def press(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def chord(self, modifier, key):
        ActionChains(self.driver).key_down(modifier).send_keys(key).key_up(modifier).perform()

    def open_page(self, fragment=""):
        self.driver.get(self.address + fragment)
        self.wait_for(lambda: self.driver.execute_script("return document.readyState") == "complete", "the page")


def request(port, path, host=None):
    """GET path of the preview on port, with our Host unless another is given: its status and body."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=WAIT)
    try:
        connection.putrequest("GET", path, skip_host=host is not None)
        if host is not None:
            connection.putheader("Host", host)
        connection.endheaders()
        response = connection.getresponse()
        return response.status, response.read()
    finally:
        connection.close()


def read_address(into, server):
    """Reads the address the tool prints first; sets into.port and into.token."""
    ready, _, _ = select.select([server.stdout], [], [], WAIT)
    if not ready:
        raise AssertionError("frameserve preview printed no address")
    line = server.stdout.readline().decode()
    match = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})\n", line)
    if not match:
        raise AssertionError(f"unexpected first line {line!r}; stderr: {server.stderr.read1().decode()!r}")
    into.port, into.token = int(match[1]), match[2]
    return line.strip()


class PreviewPage(BrowserCase):
    @classmethod
    def preview_args(cls):
        cls.script = os.path.join(cls.dir.name, "clip.fsc")
        with open(cls.script, "w") as f:
            f.write(SCRIPT)
        return [cls.script]

    # ---- the tests, in order: they share one server and one browser ----
    def test_1_refuses_without_token_or_with_a_foreign_host(self):
        self.assertEqual(self.request("/")[0], 403)
        self.assertEqual(self.request("/frame?n=1")[0], 403)
        self.assertEqual(self.request("/?token=" + "0" * 32)[0], 403)
        self.assertEqual(self.request("/?token=" + self.token, host=f"attacker.example:{self.port}")[0], 403)
        self.assertEqual(self.request("/?token=" + self.token, host=f"127.0.0.1:{self.port}")[0], 200)

    def test_2_keys_step_through_the_clip(self):
        self.open_page()
        first = self.wait_shown(0)
        self.assertEqual(first[:2], [320, 320], "the picture and the panel under it")
        self.assertEqual(self.text("time"), "0:00:00.000")
        self.assertIn("num_frames:               100 (0:00:04.000)", self.text("info"))
        self.assertEqual(self.driver.title, "clip.fsc \u2014 frameserve preview")

        self.press(Keys.ARROW_RIGHT)
        second = self.wait_shown(1)
        self.assertNotEqual(second, first, "the picture changed with the frame")
        self.assertEqual(self.text("time"), "0:00:00.040")
        self.chord(Keys.SHIFT, Keys.ARROW_RIGHT)
        self.wait_shown(26)
        self.press(Keys.PAGE_DOWN)
        self.wait_shown(51)
        self.press(Keys.ARROW_LEFT)
        self.wait_shown(50)
        self.press(Keys.PAGE_UP)
        self.wait_shown(25)
        self.press(Keys.END)
        self.wait_shown(99)
        self.assertEqual(self.text("time"), "0:00:03.960")
        self.press(Keys.ARROW_RIGHT)  # past the end stays on the last frame
        self.wait_shown(99)
        self.press(Keys.HOME)
        self.assertEqual(self.wait_shown(0), first)

    def test_3_held_down_keys_end_on_the_newest_frame(self):
        self.open_page()
        self.wait_shown(0)
        self.press(*[Keys.ARROW_RIGHT] * 30)
        self.wait_shown(30)

    def test_4_typed_frame_number_and_slider(self):
        self.open_page()
        self.wait_shown(0)
        field = self.driver.find_element(By.ID, "frame-input")
        field.clear()
        field.send_keys("42", Keys.ENTER)
        self.wait_shown(42)
        self.wait_for(lambda: self.driver.current_url.endswith("#f=42"), "the address to keep the frame")

        slider = self.driver.find_element(By.ID, "slider")
        ActionChains(self.driver).move_to_element_with_offset(slider, slider.size["width"] // 4, 0).click().perform()
        self.wait_for(lambda: self.text("frame-number") != "42", "the slider to move the frame")
        value = int(slider.get_attribute("value"))
        self.assertTrue(60 <= value <= 90, value)
        self.wait_shown(value)

    def test_5_reload_and_shared_links_keep_the_frame(self):
        self.open_page("#f=17")
        self.wait_shown(17)
        self.press(Keys.ARROW_RIGHT)
        self.wait_shown(18)
        self.wait_for(lambda: self.driver.current_url.endswith("#f=18"), "the address to keep the frame")
        self.driver.refresh()
        self.wait_shown(18)

    def test_5b_a_frame_given_in_the_address_is_shown_though_the_page_rewrote_it(self):
        self.open_page("#f=20")
        self.wait_shown(20)
        # The page writes its frame into the address a moment after each move. When that write lands
        # between the viewer's change of address and its hashchange event, the address holds the old
        # frame again by the time the event comes: the frame the viewer went to must still be shown.
        self.driver.execute_script("location.hash = '#f=33'; history.replaceState(null, '', '#f=20');")
        self.wait_shown(33)
        self.wait_for(lambda: self.driver.current_url.endswith("#f=33"), "the address to keep the frame")

    def test_6_broken_script_shows_its_error_and_a_mended_one_recovers(self):
        self.open_page("#f=12")
        self.wait_shown(12)
        error = self.driver.find_element(By.ID, "error")
        with open(self.script, "w") as f:
            f.write(BROKEN)
        self.press("r")
        self.wait_for(error.is_displayed, "the script's error")
        self.assertRegex(error.text, r"^frameserve: line \d+, column \d+: ")
        self.assertNotIn("\n", error.text)
        self.press(Keys.ARROW_RIGHT)  # the page keeps working while the script is broken
        with open(self.script, "w") as f:
            f.write(SCRIPT)
        self.press("R")
        self.wait_for(lambda: not error.is_displayed(), "the error to go")
        self.wait_shown(12)

    def test_7_png_on_request(self):
        self.open_page("#f=3")
        jpeg = self.wait_shown(3)
        self.driver.find_element(By.ID, "exact").click()
        self.wait_for(lambda: self.picture("format") == "png", "the PNG")
        png = self.wait_shown(3)
        self.assertEqual(png[:2], jpeg[:2])
        self.driver.find_element(By.ID, "exact").click()

    def test_7b_a_picture_superseded_at_the_tool_is_asked_for_again(self):
        self.open_page("#f=30")
        self.wait_shown(30)
        # The tool answers 409 when a newer request takes a waiting one's place; the page must not give
        # up on the frame it still wants. The first request for frame 57 is answered so here.
        self.driver.execute_script("""
            const real = window.fetch;
            let refused = false;
            window.fetch = (url, ...rest) => {
              if (!refused && /[?&]n=57(&|$)/.test(String(url))) {
                refused = true;
                return Promise.resolve(new Response('superseded by a newer request', { status: 409 }));
              }
              return real(url, ...rest);
            };""")
        self.driver.execute_script("location.hash = '#f=57'")
        self.wait_shown(57)

    def test_8_space_plays_the_window_served_as_wav(self):
        self.open_page("#f=10")
        self.wait_shown(10)
        self.press(Keys.SPACE)
        self.wait_for(lambda: self.driver.execute_script(
            "return performance.getEntriesByType('resource').some((e) => e.name.includes('/sound?'))"),
            "the window's sound to be fetched")
        fetched = self.driver.execute_script(
            "return performance.getEntriesByType('resource').find((e) => e.name.includes('/sound?')).name")
        query = urllib.parse.parse_qs(urllib.parse.urlparse(fetched).query)
        self.assertEqual((query["start"], query["count"]), (["8"], ["5"]), "two frames on each side")
        status, body = self.request(urllib.parse.urlparse(fetched).path + "?" + urllib.parse.urlparse(fetched).query)
        self.assertEqual(status, 200)
        with wave.open(io.BytesIO(body)) as wav:
            self.assertEqual((wav.getframerate(), wav.getnchannels(), wav.getsampwidth()), (48000, 2, 2))
            self.assertEqual(wav.getnframes(), 5 * 48000 // 25)

    def test_9_play_follows_the_sound_and_pauses(self):
        self.open_page("#f=0")
        self.wait_shown(0)
        self.press("p")
        self.wait_for(lambda: self.driver.execute_script("return window.preview.playing()"), "playback")
        self.wait_for(lambda: int(self.shown_frame()) >= 10, "the picture to move with the sound")
        self.press("p")
        self.wait_for(lambda: not self.driver.execute_script("return window.preview.playing()"), "the pause")
        paused = self.text("frame-number")
        self.wait_shown(int(paused))

    def test_9b_s_measures_the_sync_near_the_frame(self):
        # A white frame at each whole second, a beep 80 ms before each.
        media = os.path.join(self.dir.name, "early.mkv")
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y",
                        "-f", "lavfi", "-i", "color=c=black:size=64x48:rate=25:duration=4,"
                        "drawbox=color=white:thickness=fill:enable='lt(mod(t\\,1)\\,0.04)'",
                        "-f", "lavfi", "-i", "aevalsrc='if(lt(mod(t+0.08\\,1)\\,0.02)\\,"
                        "0.5*sin(2*PI*1000*mod(t+0.08\\,1))\\,0)':s=48000:d=4",
                        "-c:v", "ffv1", "-c:a", "pcm_s16le", media], check=True)
        self.open_page("#f=48")
        self.wait_shown(48)
        try:
            with open(self.script, "w") as f:
                f.write(f'MediaSource("{media}")\n')
            self.press("r")
            self.wait_for(lambda: "width:                    64" in self.text("info"), "the clip with flashes")
            self.assertEqual(self.text("sync"), "sync")
            self.press("s")
            self.wait_for(lambda: self.text("sync").startswith("sound"), "the measurement")
            self.assertEqual(self.text("sync"), "sound \u221279.9 ms at frame 50")
        finally:
            with open(self.script, "w") as f:
                f.write(SCRIPT)
            self.press("r")
            self.wait_for(lambda: self.text("sync") == "sync", "the measurement to go with the script")


def wav_with_a_click(path, seconds, click_at):
    """16-bit mono WAV at 48 kHz, silent but for one full-scale sample at click_at."""
    samples = [0] * (48000 * seconds)
    samples[click_at] = 32767
    with wave.open(path, "wb") as wav:
        wav.setnchannels(1)
        wav.setsampwidth(2)
        wav.setframerate(48000)
        wav.writeframes(struct.pack(f"<{len(samples)}h", *samples))


class PeakStrip(BrowserCase):
    """A 1-sample click that the plug-in's one-sample-per-column panel may miss, in the peak strip."""

    CLICK = 48000 + 4617  # in frame 27 at 25 fps (1920 samples a frame)

    @classmethod
    def preview_args(cls):
        wav = os.path.join(cls.dir.name, "click.wav")
        wav_with_a_click(wav, 3, cls.CLICK)
        return ["-e", f'AudioDub(TestSource(width=320, height=240, frames=75, audio=false), MediaSource("{wav}"))']

    def test_a_click_is_a_spike_at_its_column_and_the_frame_is_marked(self):
        self.open_page("#f=25")
        self.wait_shown(25)
        self.wait_for(lambda: self.driver.execute_script("return window.preview.peakStrip()") is not None,
                      "the peak strip")
        strip = self.driver.execute_script("return window.preview.peakStrip()")
        self.assertEqual((strip["frame"], strip["first"], strip["count"]), (25, 23, 5))
        # The ink of each column of the strip: pixels brighter than the background, the shading and ticks.
        ink, shaded = self.driver.execute_script("""
            const canvas = document.getElementById('peaks');
            const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            const ink = new Array(canvas.width).fill(0), shaded = new Array(canvas.width).fill(false);
            for (let y = 0; y < canvas.height; ++y)
              for (let x = 0; x < canvas.width; ++x) {
                const i = 4 * (y * canvas.width + x);
                if (data[i + 1] > 150) ink[x]++;
                if (y === 0 && data[i + 2] - data[i] > 30) shaded[x] = true;  // bluish, not a grey tick
              }
            return [ink, shaded];""")
        columns = strip["columns"]
        start = 23 * 1920
        expected = (self.CLICK - start) * columns // (5 * 1920)
        spike = max(range(columns), key=lambda x: ink[x])
        self.assertLessEqual(abs(spike - expected), 1, f"the spike is at column {spike}, the click at {expected}")
        silent = sorted(ink)[columns // 2]
        self.assertGreater(ink[spike], 5 * silent, "the click stands out of the silence around it")
        marked = [x for x in range(columns) if shaded[x]]
        self.assertTrue(marked, "the current frame is marked")
        # Frame 25 is the middle fifth of the window.
        self.assertLessEqual(abs(marked[0] - 2 * columns / 5), 2)
        self.assertLessEqual(abs(marked[-1] - 3 * columns / 5), 2)


class ScriptGivenAsText(BrowserCase):
    """A script given with -e, on a 1080p25 clip: nothing to reload, playback at that size, and the page
    once the tool has stopped."""

    @classmethod
    def preview_args(cls):
        return ["-e", "TestSource(width=1920, height=1080, frames=500)\nSoundTrace()"]

    def test_1_reload_says_there_is_no_file(self):
        self.open_page("#f=3")
        self.wait_shown(3)
        self.assertEqual(self.driver.title, "frameserve -e \u2014 frameserve preview")
        self.press("r")
        self.wait_for(lambda: "nothing to reload" in self.text("state"), "the word that there is no file")
        self.assertIn("-e", self.text("state"))

    def test_2_playback_draws_frames_and_keeps_the_sounds_clock(self):
        """The share of frames drawn is a benchmark's (bench/preview_bench.py); here only what holds on a
        busy machine: pictures are drawn, never ahead of the sound, not asked far ahead of it, and the
        sound's clock runs."""
        self.open_page("#f=0")
        self.wait_shown(0)
        self.driver.execute_script("""
            window.drawn = 0;
            new MutationObserver(() => window.drawn++)
              .observe(document.getElementById('picture'), { attributeFilter: ['data-frame'] });
            window.mostWaiting = 0;
            setInterval(() => {
              window.mostWaiting = Math.max(window.mostWaiting, window.preview.waitingPictures());
            }, 50);""")
        self.press("p")
        self.wait_for(lambda: self.driver.execute_script("return window.preview.playedFrame() >= 250"),
                      "ten seconds of the sound's clock")
        drawn, played, shown, waiting = self.driver.execute_script(
            "return [window.drawn, window.preview.playedFrame(), window.preview.shownFrame(), window.mostWaiting]")
        self.press("p")
        self.assertGreaterEqual(drawn, 10, "pictures drawn in ten seconds of playback")
        self.assertLessEqual(shown, played, "a picture is never shown before its time")
        # Asked as fast as the tool answers, hundreds of decoded 1080p bitmaps would wait for their time.
        self.assertLessEqual(waiting, 50, "pictures decoded ahead of the clock: at most two seconds of them")
        self.assertEqual(self.driver.execute_script("return window.preview.lateSound()"), 0)

    def test_3_the_page_says_when_the_preview_has_stopped(self):
        self.open_page("#f=3")
        self.wait_shown(3)
        self.server.send_signal(signal.SIGTERM)
        self.assertEqual(self.server.wait(WAIT), 0)
        self.press(Keys.ARROW_RIGHT)
        error = self.driver.find_element(By.ID, "error")
        self.wait_for(error.is_displayed, "the word that the preview has stopped")
        self.assertEqual(error.text, "frameserve: the preview has stopped")


class PreviewStops(unittest.TestCase):
    """Each stop signal ends the preview at once with status 0, whatever it is doing: a script that never
    finishes opening, a frame whose render never ends, a stranger holding a connection."""

    def in_pause(self, pid):
        """Whether a thread of the process waits in pause(), as the stall plug-in's functions do."""
        for syscall in glob.glob(f"/proc/{pid}/task/*/syscall"):
            try:
                with open(syscall) as f:
                    if f.read().split(" ")[0] == "34":  # pause on x86-64
                        return True
            except OSError:
                pass
        return False

    def test_signals_end_a_stuck_preview_within_two_seconds(self):
        cases = [
            ("SIGTERM during a reload that never ends", signal.SIGTERM, "NeverOpens()", "/reload"),
            ("SIGINT during a render that never ends", signal.SIGINT, "TestSource().Stall(0)", "/frame?n=1"),
            ("SIGHUP with a slow stranger connected", signal.SIGHUP, None, None),
        ]
        for name, signum, stuck, path in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                script = os.path.join(folder, "clip.fsc")
                with open(script, "w") as f:
                    f.write("TestSource()\n")
                server = subprocess.Popen([FRAMESERVE, "preview", script], stdout=subprocess.PIPE,
                                          stderr=subprocess.PIPE)
                try:
                    read_address(self, server)
                    stranger = socket.create_connection(("127.0.0.1", self.port))
                    stranger.sendall(b"GET / HTTP/1.1\r\nX-Slow: ")
                    if stuck:
                        with open(script, "w") as f:
                            f.write(f'LoadPlugin("{STALL_PLUGIN}")\n{stuck}\n')
                        if path != "/reload":
                            self.get(f"/reload")
                        threading.Thread(target=self.get, args=(path,), daemon=True).start()
                        WebDriverWait(None, WAIT).until(lambda _: self.in_pause(server.pid))
                    signalled = time.monotonic()
                    server.send_signal(signum)
                    status = server.wait(WAIT)
                    elapsed = time.monotonic() - signalled
                    stranger.close()
                finally:
                    if server.poll() is None:
                        server.kill()
                        server.wait()
                    server.stdout.close()
                    server.stderr.close()
                self.assertEqual(status, 0)
                self.assertLess(elapsed, 2.0)

    def get(self, path):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=WAIT)
        try:
            connection.request("GET", f"{path}{'&' if '?' in path else '?'}token={self.token}")
            return connection.getresponse().read()
        except OSError:
            return None
        finally:
            connection.close()


class PreviewDeepChain(unittest.TestCase):
    """A chain of filters as deep as a script may build, which the tool's main work runs on a stack large
    enough, previewed: the render worker, which runs the script again and asks its frames and sound, has
    as large a stack. Under a small stack limit, which a thread started without a size of its own takes,
    so that a worker on such a stack fails in every build."""

    def test_a_frame_and_its_sound_of_a_chain_at_the_depth_limit(self):
        def small_stack():
            resource.setrlimit(resource.RLIMIT_STACK, (1 << 20, resource.getrlimit(resource.RLIMIT_STACK)[1]))

        with tempfile.TemporaryDirectory() as folder:
            script = os.path.join(folder, "chain.fsc")
            with open(script, "w") as f:
                # Each cache holds the whole clip's sound: 2 frames of 320 samples, so the chain stays small.
                f.write("TestSource(width=64, height=48, frames=2, audio_rate=8000, channels=1)\n" +
                        "CacheAudio()\n" * 9999)
            server = subprocess.Popen([FRAMESERVE, "preview", script], stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, preexec_fn=small_stack)
            try:
                read_address(self, server)
                # The reload releases the old chain on the worker too, one filter inside the other.
                for path, start in [("/frame?n=1", b"\xff\xd8\xff"), ("/sound?start=0&count=2", b"RIFF"),
                                    ("/reload", b'{"info": {'), ("/frame?n=1&format=png", b"\x89PNG"),
                                    ("/peaks?start=0&count=2&columns=50", b'{"channels": 1')]:
                    status, body = request(self.port, f"{path}{'&' if '?' in path else '?'}token={self.token}")
                    self.assertEqual(status, 200, f"{path}: {body[:80]!r}")
                    self.assertTrue(body.startswith(start), f"{path}: {body[:80]!r}")
            finally:
                server.send_signal(signal.SIGINT)
                status = server.wait(WAIT)
                error = server.stderr.read().decode()
                server.stdout.close()
                server.stderr.close()
            self.assertEqual(status, 0, error)


class PreviewRefusesToStart(unittest.TestCase):
    """A script that fails, or a port that is taken, ends the command before any address is printed."""

    def run_preview(self, *args):
        return subprocess.run([FRAMESERVE, "preview", *args], capture_output=True, text=True, timeout=WAIT)

    def expect_one_error_line(self, result, words):
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
        self.assertTrue(result.stderr.startswith("frameserve: "), result.stderr)
        self.assertIn(words, result.stderr)

    def test_broken_script(self):
        self.expect_one_error_line(self.run_preview("-e", "TestSource(\nBogus()"), "line ")

    def test_port_taken(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            port = taken.getsockname()[1]
            self.expect_one_error_line(self.run_preview("-e", "TestSource()", "--port", str(port)),
                                       f"cannot listen on 127.0.0.1:{port}: the port is taken")

    def test_port_taken_by_another_preview(self):
        first = subprocess.Popen([FRAMESERVE, "preview", "-e", "TestSource()"], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
        try:
            read_address(self, first)
            self.expect_one_error_line(self.run_preview("-e", "TestSource()", "--port", str(self.port)),
                                       f"cannot listen on 127.0.0.1:{self.port}: the port is taken")
        finally:
            first.send_signal(signal.SIGINT)
            self.assertEqual(first.wait(WAIT), 0)
            first.stdout.close()
            first.stderr.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
