"""The preview on a 1080p25 H.264 clip with its waveform, in headless Chromium:

- step: the time from pressing ArrowRight to the next frame decoded in the page, side by side with the
  time `frameserve render` takes per frame of the same script to Y4M;
- steps back: to a frame never shown (a seek in a long-GOP file), and to frames shown a moment before;
- play: a minute of playback, the frames the page shows against the frames the sound's clock has
  played, sampled twice a second, and where each picture's time went (the tool's Server-Timing, the
  transfer, the page's decoding) and the processor time per picture shown of the tool and of each of
  the browser's processes.

usage: /usr/bin/python3 bench/preview_bench.py [BUILD_DIR]   (default: build; STEPS=100, PLAY_SECONDS=60)
STEPS=0 measures playback alone; BUSY_CORES=1 keeps one core busy with a loop of the shell while it
plays. The clip is made once with the ffmpeg command in BUILD_DIR/bench-media/."""

import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build"))
frameserve = os.path.join(build, "bin", "frameserve")
media = os.path.join(build, "bench-media")
clip = os.path.join(media, "preview-clip.mp4")
steps = int(os.environ.get("STEPS", 100))
play_seconds = int(os.environ.get("PLAY_SECONDS", 60))
busy_cores = int(os.environ.get("BUSY_CORES", 0))
script = f'MediaSource("{clip}")\nSoundTrace()\n'


def make_clip():
    os.makedirs(media, exist_ok=True)
    if os.path.exists(clip):
        return
    print(f"making {clip} (80 s, 1920x1080 25 fps H.264, 48 kHz stereo AAC)...", file=sys.stderr)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=80",
                    "-f", "lavfi", "-i", "sine=frequency=440:beep_factor=4:sample_rate=48000:duration=80",
                    "-ac", "2", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                    "-b:a", "128k", "-shortest", clip + ".part.mp4"], check=True)
    os.rename(clip + ".part.mp4", clip)


def render_seconds(count):
    started = time.monotonic()
    subprocess.run([frameserve, "render", "-e", script, "-o", "-", "--quiet", "--start", "1000", "--count",
                    str(count)], stdout=subprocess.DEVNULL, check=True)
    return time.monotonic() - started


def y4m_ms_per_frame():
    """Per frame of a sequential render, the start-up (indexing the clip) taken out: 401 frames less 1."""
    runs = [(render_seconds(401) - render_seconds(1)) / 400 * 1000 for _ in range(3)]
    return statistics.median(runs)


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--autoplay-policy=no-user-gesture-required", "--window-size=1920,1300",
                 f"--user-data-dir={tempfile.mkdtemp()}"]:
        options.add_argument(flag)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


# Times each frame from the key that asked for it to its picture in the page, decoded.
WATCH = """
window.bench = { pressed: 0, steps: [], server: [], shown: 0 };
document.addEventListener('keydown', () => { window.bench.pressed = performance.now(); }, true);
new MutationObserver(() => {
  window.bench.shown++;
  if (window.bench.pressed) {
    window.bench.steps.push(performance.now() - window.bench.pressed);
    const fetches = performance.getEntriesByType('resource').filter((e) => e.name.includes('/frame?'));
    const last = fetches[fetches.length - 1];
    window.bench.server.push(last.responseEnd - last.requestStart);
    window.bench.pressed = 0;
  }
}).observe(document.getElementById('picture'), { attributeFilter: ['data-frame'] });
"""


def shown(driver):
    return driver.execute_script("return document.getElementById('picture').dataset.frame")


def open_page(driver, address, frame):
    driver.get("about:blank")  # a fresh page, not a jump within the old one
    driver.get(f"{address}#f={frame}")
    WebDriverWait(driver, 120).until(lambda d: shown(d) == str(frame))
    driver.execute_script(WATCH)


def measure_steps(driver, address, key, frames, pause, start=1000):
    """Steps with key, each waited for, then pause seconds, as a person stepping through looks."""
    open_page(driver, address, start)
    for n in range(start + frames, start + frames * (steps + 1), frames):
        ActionChains(driver).send_keys(key).perform()
        WebDriverWait(driver, 60).until(lambda d: shown(d) == str(n))
        time.sleep(pause)
    return driver.execute_script("return window.bench")


def measure_alternating(driver, address):
    """PageDown then ArrowLeft: the frame before a second on is never one read ahead; only the ArrowLeft
    steps are kept."""
    n = 100
    open_page(driver, address, n)
    for _ in range(steps):
        for key, frames in ((Keys.PAGE_DOWN, 25), (Keys.ARROW_LEFT, -1)):
            n += frames
            ActionChains(driver).send_keys(key).perform()
            WebDriverWait(driver, 60).until(lambda d: shown(d) == str(n))
            time.sleep(0.1)
    bench = driver.execute_script("return window.bench")
    return {"steps": bench["steps"][1::2], "server": bench["server"][1::2]}


def measure_back(driver, address):
    """steps frames on, then as many back: each step back lands on a frame shown a moment before."""
    start = 1000
    open_page(driver, address, start)
    for n in range(start + 1, start + steps + 1):
        ActionChains(driver).send_keys(Keys.ARROW_RIGHT).perform()
        WebDriverWait(driver, 60).until(lambda d: shown(d) == str(n))
        time.sleep(0.1)
    driver.execute_script(WATCH)
    for n in range(start + steps - 1, start - 1, -1):
        ActionChains(driver).send_keys(Keys.ARROW_LEFT).perform()
        WebDriverWait(driver, 60).until(lambda d: shown(d) == str(n))
        time.sleep(0.1)
    return driver.execute_script("return window.bench")


def report_steps(what, bench, y4m):
    step, fetch = bench["steps"], bench["server"]
    print(f"{what}: ms median {statistics.median(step):.1f}, 90th percentile {statistics.quantiles(step, n=10)[-1]:.1f}"
          f" (last picture request to reply: median {statistics.median(fetch):.1f}); over Y4M per frame: "
          f"{statistics.median(step) / y4m:.2f}")


# Where each picture's time goes in playback: on the tool (waiting for the worker, rendering, encoding,
# from its Server-Timing header), on the way (first byte to last), and decoding in the page.
PROFILE = """
performance.setResourceTimingBufferSize(100000);
window.decodes = [];
const createImageBitmapAlone = window.createImageBitmap;
window.createImageBitmap = async (...args) => {
  const started = performance.now();
  const bitmap = await createImageBitmapAlone(...args);
  window.decodes.push(performance.now() - started);
  return bitmap;
};
"""
COLLECT = """
const times = {queue: [], render: [], encode: [], tool: [], transfer: [], decode: window.decodes};
for (const e of performance.getEntriesByType('resource')) {
  if (!e.name.includes('/frame?')) continue;
  for (const t of e.serverTiming) times[t.name].push(t.duration);
  times.tool.push(e.responseStart - e.requestStart);
  times.transfer.push(e.responseEnd - e.responseStart);
}
return times;
"""


def descendants(pid):
    parents = {}
    for entry in os.listdir("/proc"):
        try:
            parents[int(entry)] = int(open(f"/proc/{entry}/stat").read().rsplit(")", 1)[1].split()[1])
        except (ValueError, OSError):
            pass
    found = [pid]
    for p in found:
        found += [child for child, parent in parents.items() if parent == p]
    return found


def processor_seconds(pids):
    """User and system time of each process still running, by what it is: the tool, or the browser's
    process type (renderer, gpu-process, utility; main for the browser's own)."""
    times = {}
    for pid in pids:
        try:
            fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
            command = open(f"/proc/{pid}/cmdline").read().replace("\0", " ")
        except OSError:
            continue
        kind = re.search(r"--type=(\S+)", command)
        what = "tool" if "frameserve" in command.split(" ")[0] else kind[1] if kind else "main"
        times[pid] = (what, (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK"))
    return times


def measure_play(driver, address, server):
    open_page(driver, address, 0)
    driver.execute_script(PROFILE)
    pids = [server.pid] + descendants(driver.service.process.pid)
    spinners = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(busy_cores)]
    try:
        ActionChains(driver).send_keys("p").perform()
        WebDriverWait(driver, 30).until(lambda d: d.execute_script("return window.preview.playedFrame() > 0"))
        before = processor_seconds(pids)
        samples = []
        start = time.monotonic()
        while time.monotonic() - start < play_seconds:
            samples.append(driver.execute_script(
                "return [window.preview.playedFrame(), window.preview.shownFrame(), window.bench.shown]"))
            time.sleep(0.5)
        spent = {}
        for pid, (what, seconds) in processor_seconds(pids).items():
            spent[what] = spent.get(what, 0) + seconds - before.get(pid, (what, 0))[1]
    finally:
        for spinner in spinners:
            spinner.kill()
            spinner.wait()
    late, dropped = driver.execute_script("return [window.preview.lateSound(), window.preview.droppedPictures()]")
    ActionChains(driver).send_keys("p").perform()
    return samples, late, dropped, driver.execute_script(COLLECT), spent


def measure_all_steps(driver, address, y4m):
    report_steps("next frame, 10 steps a second", measure_steps(driver, address, Keys.ARROW_RIGHT, 1, 0.1), y4m)
    report_steps("next frame, each as soon as the last is shown",
                 measure_steps(driver, address, Keys.ARROW_RIGHT, 1, 0), y4m)
    report_steps("a second on, 10 steps a second", measure_steps(driver, address, Keys.PAGE_DOWN, 25, 0.1, 0), y4m)
    report_steps("a frame back after each second on (nothing read ahead)",
                 measure_alternating(driver, address), y4m)
    report_steps("a frame back, to frames shown a moment before, 10 steps a second",
                 measure_back(driver, address), y4m)


def main():
    make_clip()
    y4m = y4m_ms_per_frame() if steps else None
    server = subprocess.Popen([frameserve, "preview", "-e", script], stdout=subprocess.PIPE)
    driver = None
    try:
        address = server.stdout.readline().decode().strip()
        driver = browser()
        print(f"load average {os.getloadavg()[0]:.1f}")
        if steps:
            print(f"Y4M render per frame, ms: {y4m:.1f}; one frame at 25 fps: 40 ms")
            measure_all_steps(driver, address, y4m)
        samples, late, dropped, times, spent = measure_play(driver, address, server)
        (played0, shown0, count0), (played1, shown1, count1) = samples[0], samples[-1]
        lags = [p - s for p, s, _ in samples]
        print(f"play {len(samples) / 2:.0f} s{f' beside {busy_cores} busy core(s)' if busy_cores else ''}: "
              f"{played1 - played0} frames played by the sound's clock, "
              f"{count1 - count0} pictures shown ({(count1 - count0) / max(1, played1 - played0):.3f} of them); "
              f"lag of the picture behind the sound, frames: median {statistics.median(lags)}, "
              f"first {lags[0]}, last {lags[-1]}, max {max(lags)}; sound pieces that came late: {late}; "
              f"pictures decoded but dropped: {dropped}")
        print("per picture in playback, ms median (90th percentile): " + ", ".join(
            f"{what} {statistics.median(t):.1f} ({statistics.quantiles(t, n=10)[-1]:.1f})"
            for what, t in times.items() if len(t) > 1) + f"; pictures asked: {len(times['tool'])}")
        print("processor time per picture shown, ms: " + ", ".join(
            f"{what} {seconds * 1000 / max(1, count1 - count0):.1f}" for what, seconds in sorted(spent.items())) +
            f"; cores used: {sum(spent.values()) / (len(samples) / 2):.2f}")
        print(f"load average at the end: {os.getloadavg()[0]:.1f}")
    finally:
        if driver:
            driver.quit()
        server.send_signal(signal.SIGINT)
        server.wait()


if __name__ == "__main__":
    main()
