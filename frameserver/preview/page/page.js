'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  const token = new URLSearchParams(location.search).get('token') || '';
  const api = (path, params = {}) => path + '?' + new URLSearchParams({ token, ...params });

  let clip = null;  // the clip's properties as `info --json` gives them; null while the script is broken
  let frame = 0;

  // ---- positions and time ----
  const lastFrame = () => Math.max(0, clip.num_frames - 1);
  const fps = () => clip.fps_numerator / clip.fps_denominator;
  const hasAudio = () => clip && clip.audio_samples_per_second > 0 && clip.num_audio_samples > 0;
  // First sample of frame n, truncated as the tool counts it.
  const sampleAt = (n) => Math.trunc(clip.audio_samples_per_second * clip.fps_denominator * n / clip.fps_numerator);

  function clock(n) {
    const ms = clip.fps_numerator ? Math.round(n * clip.fps_denominator * 1000 / clip.fps_numerator) : 0;
    const pad = (v, w) => String(v).padStart(w, '0');
    return `${Math.floor(ms / 3600000)}:${pad(Math.floor(ms / 60000) % 60, 2)}:` +
           `${pad(Math.floor(ms / 1000) % 60, 2)}.${pad(ms % 1000, 3)}`;
  }

  function setFrame(n, force = false) {
    if (!clip) return;
    frame = Math.min(Math.max(0, Math.round(n) || 0), lastFrame());
    $('frame-number').textContent = frame;
    $('time').textContent = clock(frame);
    $('slider').value = frame;
    if (document.activeElement !== $('frame-input')) $('frame-input').value = frame;
    history.replaceState(null, '', '#f=' + frame);
    requestPicture(force);
  }

  // ---- errors ----
  function showError(line) {
    $('error').textContent = line;
    $('error').hidden = false;
    $('picture').classList.add('stale');
  }
  function clearError() {
    $('error').hidden = true;
    $('picture').classList.remove('stale');
  }

  // ---- the picture: one request at a time, the newest wanted frame next ----
  const picture = { busy: false, want: null };

  function requestPicture(force = false) {
    if (!clip || !clip.width) return;
    const want = { n: frame, format: $('exact').checked ? 'png' : 'jpeg' };
    const img = $('picture');
    if (!force && !picture.busy && img.dataset.frame === String(want.n) && img.dataset.format === want.format) return;
    picture.want = want;
    if (!picture.busy) fetchPictures();
  }

  async function fetchPictures() {
    picture.busy = true;
    while (picture.want) {
      const want = picture.want;
      picture.want = null;
      try {
        const res = await fetch(api('frame', want));
        if (res.status === 409) continue;  // a newer request took its place
        if (!res.ok) { showError(await res.text()); continue; }
        const url = URL.createObjectURL(await res.blob());
        const next = new Image();
        next.src = url;
        await next.decode();
        const old = $('picture');
        next.id = 'picture';
        next.alt = old.alt;
        next.dataset.frame = res.headers.get('X-Frame');
        next.dataset.format = want.format;
        old.replaceWith(next);
        if (old.src.startsWith('blob:')) URL.revokeObjectURL(old.src);
        if (!clip) next.classList.add('stale');
      } catch (error) {
        showError('frameserve: ' + error);
      }
    }
    picture.busy = false;
  }

  // ---- the script ----
  async function loadScript(path) {
    stopPlaying();
    try {
      const res = await fetch(api(path));
      if (res.status === 409) return;
      const reply = await res.json();
      if (reply.error) {
        clip = null;
        showError(reply.error);
        return;
      }
      clip = reply.info;
      clearError();
      $('info').textContent = reply.text;
      $('slider').max = lastFrame();
      $('frame-input').max = lastFrame();
      setFrame(frame, true);
    } catch (error) {
      showError('frameserve: ' + error);
    }
  }

  // ---- sound ----
  let audio = null;
  function audioContext() {
    if (!audio) {
      try {
        audio = new AudioContext({ sampleRate: clip.audio_samples_per_second });
      } catch {
        audio = new AudioContext();  // a rate the browser will not open: it resamples instead
      }
    }
    return audio;
  }

  async function soundOf(first, count) {
    const res = await fetch(api('sound', { start: first, count }));
    if (!res.ok) throw new Error(await res.text());
    return audioContext().decodeAudioData(await res.arrayBuffer());
  }

  async function playWindow() {
    if (!hasAudio()) return;
    stopPlaying();
    const w = Math.min(Math.max(0, Number($('window').value) || 0), 10);
    try {
      const ctx = audioContext();
      await ctx.resume();
      const source = ctx.createBufferSource();
      source.buffer = await soundOf(frame - w, 2 * w + 1);
      source.connect(ctx.destination);
      source.start();
    } catch (error) {
      showError('frameserve: ' + error.message);
    }
  }

  // ---- playback: the picture follows the sound's clock and skips the frames it cannot keep up with ----
  const player = { on: false, run: 0, from: 0, startTime: 0, sources: [], late: 0 };
  const kLead = 0.3;        // seconds between pressing P and the first sound: time to fetch the first second
  const kAhead = 2;         // seconds of sound kept scheduled
  const chunkFrames = () => Math.max(1, Math.round(fps()));

  // Seconds of the clip played since playback began, by the clock of what is heard.
  function playedSeconds() {
    if (!hasAudio()) return (performance.now() - player.startTime) / 1000;
    const ctx = audioContext();
    return ctx.currentTime - (ctx.outputLatency || ctx.baseLatency || 0) - player.startTime;
  }
  const playedFrame = () => player.from + Math.max(0, Math.floor(playedSeconds() * fps() + 1e-9));

  async function startPlaying() {
    if (!clip || !clip.fps_numerator) return;
    player.on = true;
    const run = ++player.run;
    player.from = frame >= lastFrame() ? 0 : frame;
    $('state').textContent = 'playing';
    if (hasAudio()) {
      const ctx = audioContext();
      await ctx.resume();
      player.startTime = ctx.currentTime + kLead;
      feedSound(run);
    } else {
      player.startTime = performance.now();
    }
    requestAnimationFrame(() => follow(run));
  }

  function stopPlaying() {
    if (!player.on) return;
    player.on = false;
    player.run++;
    for (const source of player.sources) source.stop();
    player.sources = [];
    $('state').textContent = '';
  }

  function follow(run) {
    if (run !== player.run) return;
    const n = playedFrame();
    if (n > lastFrame()) {
      setFrame(lastFrame());
      stopPlaying();
      return;
    }
    if (n !== frame) setFrame(n);
    requestAnimationFrame(() => follow(run));
  }

  // Fetches the sound a second at a time and schedules each piece at its exact place on the clock;
  // a piece that comes late starts partway in, so the sound never slips behind the clock.
  async function feedSound(run) {
    const ctx = audioContext();
    const rate = clip.audio_samples_per_second;
    for (let first = player.from; first <= lastFrame() && run === player.run; first += chunkFrames()) {
      const when = player.startTime + (sampleAt(first) - sampleAt(player.from)) / rate;
      while (run === player.run && when - ctx.currentTime > kAhead)
        await new Promise((resolve) => setTimeout(resolve, 100));
      let buffer;
      try {
        buffer = await soundOf(first, chunkFrames());
      } catch (error) {
        if (run === player.run) showError('frameserve: ' + error.message);
        return;
      }
      if (run !== player.run) return;
      const source = ctx.createBufferSource();
      source.buffer = buffer;
      source.connect(ctx.destination);
      const late = Math.max(0, ctx.currentTime - when);
      if (late > 0) player.late++;
      source.start(when + late, late);
      player.sources.push(source);
      source.onended = () => { player.sources = player.sources.filter((s) => s !== source); };
    }
  }

  // ---- keys and controls ----
  function step(frames) {
    stopPlaying();
    setFrame(frame + frames);
  }
  const second = () => Math.max(1, Math.round(fps()));

  document.addEventListener('keydown', (e) => {
    const typing = e.target instanceof HTMLInputElement && e.target.type !== 'range' && e.target.type !== 'checkbox';
    if (typing || e.ctrlKey || e.altKey || e.metaKey) return;
    if (e.key === 'r' || e.key === 'R') loadScript('reload');
    else if (!clip) return;
    else if (e.key === 'ArrowRight') step(e.shiftKey ? second() : 1);
    else if (e.key === 'ArrowLeft') step(e.shiftKey ? -second() : -1);
    else if (e.key === 'PageDown') step(second());
    else if (e.key === 'PageUp') step(-second());
    else if (e.key === 'Home') step(-frame);
    else if (e.key === 'End') step(lastFrame() - frame);
    else if (e.key === ' ') playWindow();
    else if (e.key === 'p' || e.key === 'P') player.on ? stopPlaying() : startPlaying();
    else return;
    e.preventDefault();
  });
  $('slider').addEventListener('input', () => { stopPlaying(); setFrame(Number($('slider').value)); });
  $('frame-input').addEventListener('change', () => {
    stopPlaying();
    setFrame(Number($('frame-input').value));
    $('frame-input').blur();
  });
  $('exact').addEventListener('change', () => { $('exact').blur(); requestPicture(); });
  window.addEventListener('hashchange', () => {
    const n = /^#f=(\d+)$/.exec(location.hash);
    if (n && Number(n[1]) !== frame) setFrame(Number(n[1]));
  });

  // For a look from the console: where the picture is, where the sound is, how playback keeps up.
  window.preview = {
    frame: () => frame,
    shownFrame: () => Number($('picture').dataset.frame),
    playing: () => player.on,
    playedFrame: () => (player.on ? playedFrame() : null),
    lateSound: () => player.late,
  };

  const start = /^#f=(\d+)$/.exec(location.hash);
  frame = start ? Number(start[1]) : 0;
  loadScript('info');
})();
