'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  const token = new URLSearchParams(location.search).get('token') || '';
  const api = (path, params = {}) => path + '?' + new URLSearchParams({ token, ...params });

  // The field of the clip's properties that holds the script's SoundTrace window (its `frames`), where
  // the tool can tell it.
  const kScriptWindow = 'sound_window';

  let clip = null;  // the clip's properties as `info --json` gives them; null while the script is broken
  let file = null;  // the script's file, null for a script given with -e
  let frame = 0;    // the position: the frame shown, or on its way

  // A request to the tool. The browser only says "Failed to fetch" when nothing answers: the tool has
  // been stopped, and the page says so.
  async function call(path, params) {
    try {
      return await fetch(api(path, params));
    } catch {
      throw new Error('the preview has stopped');
    }
  }

  // ---- positions and time ----
  const lastFrame = () => Math.max(0, clip.num_frames - 1);
  const fps = () => clip.fps_numerator / clip.fps_denominator;
  const second = () => Math.max(1, Math.round(fps()));
  const hasAudio = () => clip && clip.audio_samples_per_second > 0 && clip.num_audio_samples > 0;
  // First sample of frame n, truncated as the tool counts it.
  const sampleAt = (n) => Math.trunc(clip.audio_samples_per_second * clip.fps_denominator * n / clip.fps_numerator);
  const format = () => ($('exact').checked ? 'png' : 'jpeg');

  function clock(n) {
    const ms = clip.fps_numerator ? Math.round(n * clip.fps_denominator * 1000 / clip.fps_numerator) : 0;
    const pad = (v, w) => String(v).padStart(w, '0');
    return `${Math.floor(ms / 3600000)}:${pad(Math.floor(ms / 60000) % 60, 2)}:` +
           `${pad(Math.floor(ms / 1000) % 60, 2)}.${pad(ms % 1000, 3)}`;
  }

  // The address keeps the frame; the browser refuses more than a few address changes a second, so
  // they are gathered.
  let addressTimer = 0;
  function keepInAddress() {
    if (!addressTimer) addressTimer = setTimeout(() => {
      addressTimer = 0;
      history.replaceState(null, '', '#f=' + frame);
    }, 150);
  }

  function showPosition(n) {
    frame = n;
    $('frame-number').textContent = n;
    $('time').textContent = clock(n);
    $('slider').value = n;
    if (document.activeElement !== $('frame-input')) $('frame-input').value = n;
    keepInAddress();
  }

  function setFrame(n, force = false) {
    if (!clip) return;
    showPosition(Math.min(Math.max(0, Math.round(n) || 0), lastFrame()));
    requestPicture(force);
    requestPeaks();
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
  const report = (error) =>
    showError(error.message.startsWith('frameserve:') ? error.message : 'frameserve: ' + error.message);

  // A word in the header for a few seconds: what a key did when it had nothing to do.
  let noticeTimer = 0;
  function notice(text) {
    $('state').textContent = text;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => { if ($('state').textContent === text) $('state').textContent = ''; }, 4000);
  }

  // ---- pictures: fetched at the size they are shown, decoded off the main thread, drawn ----
  // The box the frame is shown in, in CSS pixels: the clip's shape fitted to the room left beside the
  // peak strip, never larger than the clip. A quick picture is asked at this size in device pixels,
  // so no more pixels are encoded, sent, decoded and drawn than the screen shows.
  let box = { width: 0, height: 0 };
  function layout() {
    if (!clip || !clip.width) return false;
    const main = document.querySelector('main');
    const room = { width: main.clientWidth, height: main.clientHeight - peakStripHeight() - 4 };
    const scale = Math.min(1, room.width / clip.width, room.height / clip.height);
    const fitted = { width: Math.max(1, Math.floor(clip.width * scale)), height: Math.max(1, Math.floor(clip.height * scale)) };
    if (fitted.width === box.width && fitted.height === box.height) return false;
    box = fitted;
    for (const canvas of [$('picture'), $('peaks')]) canvas.style.width = box.width + 'px';
    $('picture').style.height = box.height + 'px';
    return true;
  }
  const devicePixels = (css) => Math.round(css * (window.devicePixelRatio || 1));
  const pictureSize = (as) => (as === 'png' ? {} : { width: devicePixels(box.width), height: devicePixels(box.height) });

  // Frame n's image as it came, or null when a newer request took this one's place.
  async function fetchImage(n, as) {
    const res = await call('frame', { n, format: as, ...pictureSize(as) });
    if (res.status === 409) return null;
    if (!res.ok) throw new Error(await res.text());
    return { frame: Number(res.headers.get('X-Frame')), format: as, blob: await res.blob() };
  }
  // Decoded off the main thread, with the default options: the JPEG carries no colour profile and the
  // PNG says sRGB, as the canvas is, so they change no pixel, and they are the cheap ones: in headless
  // Chromium a 1420x858 JPEG took 16-38 ms, and 29-86 ms with no colour space conversion asked for.
  const decode = async (image) => ({ frame: image.frame, format: image.format, bitmap: await createImageBitmap(image.blob) });
  const fetchPicture = async (n, as) => {
    const image = await fetchImage(n, as);
    return image && decode(image);
  };

  // Pixels that are not square (PAL 4:3 is 16:15) are drawn as wide as a player shows them.
  function displayWidth(width) {
    const [num, den] = ((clip && clip.sample_aspect_ratio) || '1:1').split(':').map(Number);
    return num > 0 && den > 0 ? Math.round(width * num / den) : width;
  }

  function draw(picture) {
    const canvas = $('picture');
    const width = displayWidth(picture.bitmap.width);
    if (canvas.width !== width || canvas.height !== picture.bitmap.height) {
      canvas.width = width;
      canvas.height = picture.bitmap.height;
    }
    canvas.getContext('2d').drawImage(picture.bitmap, 0, 0, width, picture.bitmap.height);
    canvas.dataset.format = picture.format;
    canvas.dataset.frame = picture.frame;
  }

  // Stepping: the frames asked last, and the one a further step of the same size would show, fetched
  // while the viewer looks, so a step on costs only its drawing.
  const recent = new Map();  // "format:n" -> promise of a picture
  const kRecent = 4;
  function pictureOf(n, as) {
    const key = `${as}:${n}:${box.width}x${box.height}`;
    if (!recent.has(key)) {
      const promise = fetchPicture(n, as);
      recent.set(key, promise);
      const forget = () => { if (recent.get(key) === promise) recent.delete(key); };
      promise.then((p) => { if (!p) forget(); }, forget);
      while (recent.size > kRecent) {
        const [oldest, old] = recent.entries().next().value;
        recent.delete(oldest);
        old.then((p) => p && p.bitmap.close(), () => {});
      }
    }
    return recent.get(key);
  }
  function forgetPictures() {
    for (const old of recent.values()) old.then((p) => p && p.bitmap.close(), () => {});
    recent.clear();
  }

  // One request at a time; a frame wanted while it runs replaces any wanted before it.
  const stepping = { busy: false, want: null, stride: 1 };
  function requestPicture(force = false) {
    if (!clip || !clip.width || player.on) return;
    const want = { n: frame, format: format() };
    const shown = $('picture').dataset;
    if (!force && !stepping.busy && shown.frame === String(want.n) && shown.format === want.format) return;
    stepping.want = want;
    if (!stepping.busy) showWanted();
  }

  async function showWanted() {
    stepping.busy = true;
    while (stepping.want) {
      const want = stepping.want;
      stepping.want = null;
      try {
        const picture = await pictureOf(want.n, want.format);
        if (player.on) continue;
        if (!picture) {
          // A newer request took this one's place at the tool (a read-ahead that came in later, another
          // tab): asked again while the frame is still the one wanted, or the page would keep the old.
          if (!stepping.want && want.n === frame && want.format === format()) stepping.want = want;
          continue;
        }
        draw(picture);
        const ahead = want.n + stepping.stride;
        if (!stepping.want && ahead >= 0 && ahead <= lastFrame()) pictureOf(ahead, want.format).catch(() => {});
      } catch (error) {
        report(error);
      }
    }
    stepping.busy = false;
  }

  // ---- the script ----
  // The sound window: the SoundTrace window the tool found in the script, else the field's own value.
  function followWindow() {
    const frames = clip && clip[kScriptWindow];
    if (Number.isInteger(frames)) {
      $('window').value = frames;
      $('window-source').textContent = "(the script's SoundTrace)";
    } else {
      $('window-source').textContent = '(set by hand: the script names no SoundTrace window)';
    }
  }

  async function loadScript(path) {
    stopPlaying();
    if (path === 'reload' && loaded && file === null) {
      notice('nothing to reload: the script was given with -e, not as a file');
      return;
    }
    try {
      const res = await call(path);
      if (res.status === 409) return;
      if (!res.ok) throw new Error(await res.text());
      const reply = await res.json();
      loaded = true;
      file = reply.file;
      document.title = (file ? file.split('/').pop() : 'frameserve -e') + ' \u2014 frameserve preview';
      forgetPictures();
      if (reply.error) {
        clip = null;
        showError(reply.error);
        return;
      }
      clip = reply.info;
      $('sync').textContent = 'sync';  // a measurement of the old script says nothing of the new one
      clearError();
      followWindow();
      $('info').textContent = reply.text;
      $('slider').max = lastFrame();
      $('frame-input').max = lastFrame();
      layout();
      setFrame(frame, true);
    } catch (error) {
      report(error);
    }
  }
  let loaded = false;  // the first answer about the script has come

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
    const res = await call('sound', { start: first, count });
    if (!res.ok) throw new Error(await res.text());
    return audioContext().decodeAudioData(await res.arrayBuffer());
  }

  const soundWindow = () => Math.min(Math.max(0, Math.round(Number($('window').value)) || 0), 10);

  async function playWindow() {
    if (!hasAudio()) return;
    stopPlaying();
    const w = soundWindow();
    try {
      const ctx = audioContext();
      await ctx.resume();
      const source = ctx.createBufferSource();
      source.buffer = await soundOf(frame - w, 2 * w + 1);
      source.connect(ctx.destination);
      source.start();
    } catch (error) {
      report(error);
    }
  }

  // ---- sync ----
  // The flash and beep nearest the frame, measured by the tool over the seconds around it when asked
  // (it decodes them all): their offset shows beside the time until the next measurement or reload.
  async function measureSync() {
    const button = $('sync');
    button.textContent = 'measuring\u2026';
    try {
      const res = await call('sync', { n: frame });
      if (res.status === 409) return;  // a newer measurement took its place and will answer
      if (!res.ok) throw new Error(await res.text());
      const { event } = await res.json();
      button.textContent = !event ? 'no flash and beep near here'
          : `sound ${event.offset_ms >= 0 ? '+' : '\u2212'}${Math.abs(event.offset_ms).toFixed(1)} ms at frame ${event.frame}`;
    } catch (error) {
      button.textContent = 'sync';
      report(error);
    }
  }

  // ---- the peak strip: the window's sound with every sample counted ----
  // The plug-in's panel plots one sample per column, so a click between two columns is not seen; the
  // tool gives the least and the greatest sample of each column instead, and a click is a spike. The
  // current frame's columns are shaded, and ticks part the frames as the panel's do.
  const kLaneHeight = 28;  // CSS pixels per channel
  const kMostLanes = 8;
  const peakStripHeight = () => (hasAudio() ? Math.min(clip.nchannels, kMostLanes) * kLaneHeight : 0);
  const strip = { busy: false, want: null, shown: null };

  function requestPeaks() {
    if (!hasAudio() || player.on || !box.width) return;
    const w = soundWindow();
    strip.want = { frame, first: frame - w, count: 2 * w + 1, columns: devicePixels(box.width) };
    if (!strip.busy) showPeaks();
  }

  async function showPeaks() {
    strip.busy = true;
    while (strip.want) {
      const want = strip.want;
      strip.want = null;
      try {
        const res = await call('peaks', { start: want.first, count: want.count, columns: want.columns });
        if (res.status === 409) continue;
        if (!res.ok) throw new Error(await res.text());
        drawPeaks(want, await res.json());
      } catch (error) {
        report(error);
      }
    }
    strip.busy = false;
  }

  function drawPeaks(want, peaks) {
    const canvas = $('peaks');
    const lanes = Math.min(peaks.channels, kMostLanes);
    canvas.style.height = lanes * kLaneHeight + 'px';
    canvas.width = peaks.columns;
    canvas.height = devicePixels(lanes * kLaneHeight);
    const ctx = canvas.getContext('2d');
    const start = sampleAt(want.first);
    const column = (n) => ((sampleAt(n) - start) * peaks.columns) / (sampleAt(want.first + want.count) - start);
    ctx.fillStyle = '#34486a';
    const from = column(want.frame);
    ctx.fillRect(from, 0, Math.max(1, column(want.frame + 1) - from), canvas.height);
    ctx.fillStyle = '#555';
    for (let n = want.first + 1; n < want.first + want.count; ++n) ctx.fillRect(Math.floor(column(n)), 0, 1, canvas.height);
    const lane = canvas.height / lanes;
    const level = (v) => Math.min(1, Math.max(-1, v));
    ctx.fillStyle = '#8fd88f';
    for (let c = 0; c < lanes; ++c) {
      const middle = lane * (c + 0.5), half = lane / 2 - 1;
      for (let x = 0; x < peaks.columns; ++x) {
        const top = middle - level(peaks.high[c][x]) * half, bottom = middle - level(peaks.low[c][x]) * half;
        ctx.fillRect(x, Math.floor(top), 1, Math.max(1, Math.ceil(bottom) - Math.floor(top)));
      }
    }
    strip.shown = want;
  }

  // ---- playback: the picture follows the sound's clock ----
  // Pictures are asked ahead of the clock by the time they take to come, two at a time so the tool
  // renders one while the browser decodes the other; each is shown when the clock reaches it, and one
  // the clock has passed is dropped, never shown late. No further ahead than a short cushion: asked as
  // fast as the tool answers, pictures ran seconds ahead of the clock, hundreds of decoded bitmaps
  // waiting in the page while the tool worked flat out for frames not due for seconds.
  const player = { on: false, run: 0, from: 0, startTime: 0, sources: [], late: 0, dropped: 0,
                   asking: 0, next: 0, ready: new Map(), latency: 0.1, spread: 0.05 };
  const kLead = 0.3;   // seconds from P to the first sound: time to fetch the first of it
  const kAhead = 2;    // seconds of sound kept scheduled
  const kInFlight = 2;
  const kCushion = 0.2;  // seconds asked ahead beyond the time pictures take, for a moment's stall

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
    player.next = player.from;
    $('state').textContent = 'playing';
    if (hasAudio()) {
      const ctx = audioContext();
      await ctx.resume();
      player.startTime = ctx.currentTime + kLead;
      feedSound(run);
    } else {
      player.startTime = performance.now() + kLead * 1000;
    }
    requestAnimationFrame(() => follow(run));
  }

  function stopPlaying() {
    if (!player.on) return;
    player.on = false;
    player.run++;
    for (const source of player.sources) source.stop();
    player.sources = [];
    for (const picture of player.ready.values()) picture.bitmap.close();
    player.ready.clear();
    $('state').textContent = '';
    requestPeaks();
  }

  function follow(run) {
    if (run !== player.run) return;
    const n = playedFrame();
    let due = null;
    for (const [f, picture] of player.ready) {
      if (f > n) continue;
      if (due) {
        due.bitmap.close();
        player.dropped++;
      }
      due = picture;
      player.ready.delete(f);
    }
    if (due) {
      draw(due);
      due.bitmap.close();
      showPosition(due.frame);
    }
    if (n >= lastFrame() && !player.ready.size && !player.asking) {
      stopPlaying();
      setFrame(lastFrame());
      return;
    }
    askAhead(run);
    requestAnimationFrame(() => follow(run));
  }

  // A picture's time from asking to decoded, as a mean and a mean deviation, the way TCP times its
  // round trips; asked that far ahead (mean and twice the deviation) nearly all come in time. Late ones
  // count too: learning only from those shown, the estimate would never learn that it falls short.
  function took(seconds) {
    player.spread = 0.75 * player.spread + 0.25 * Math.abs(seconds - player.latency);
    player.latency = 0.875 * player.latency + 0.125 * seconds;
  }

  // A request's turn ends when its reply is in: the next one is asked while this one decodes.
  function askAhead(run) {
    while (player.asking < kInFlight) {
      const inTime = playedFrame() + Math.ceil((player.latency + 2 * player.spread) * fps());
      if (player.next > inTime + Math.ceil(kCushion * fps())) return;  // asked again on a later frame
      const n = Math.max(player.next, inTime);
      if (n > lastFrame()) return;
      player.next = n + 1;
      player.asking++;
      const asked = performance.now();
      const failed = (error) => {
        if (run === player.run) { stopPlaying(); report(error); }
      };
      fetchImage(n, format()).then((image) => {
        player.asking--;
        if (run !== player.run) return;
        askAhead(run);
        if (!image) return;
        decode(image).then((picture) => {
          if (run !== player.run) return picture.bitmap.close();
          took((performance.now() - asked) / 1000);
          if (picture.frame < playedFrame()) {
            player.dropped++;
            return picture.bitmap.close();
          }
          player.ready.set(picture.frame, picture);
        }, failed);
      }, (error) => {
        player.asking--;
        failed(error);
      });
    }
  }

  // Fetches the sound a second at a time and schedules each piece at its exact place on the clock;
  // a piece that comes late starts partway in, so the sound never slips behind the clock.
  async function feedSound(run) {
    const ctx = audioContext();
    const rate = clip.audio_samples_per_second;
    for (let first = player.from; first <= lastFrame() && run === player.run; first += second()) {
      const when = player.startTime + (sampleAt(first) - sampleAt(player.from)) / rate;
      while (run === player.run && when - ctx.currentTime > kAhead)
        await new Promise((resolve) => setTimeout(resolve, 100));
      let buffer;
      try {
        buffer = await soundOf(first, second());
      } catch (error) {
        if (run === player.run) report(error);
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
    stepping.stride = Math.abs(frames) <= second() ? frames : Math.sign(frames);
    setFrame(frame + frames);
  }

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
    else if (e.key === 'p' || e.key === 'P') player.on ? (stopPlaying(), requestPicture()) : startPlaying();
    else if (e.key === 's' || e.key === 'S') measureSync();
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
  $('sync').addEventListener('click', () => { $('sync').blur(); if (clip) measureSync(); });
  $('window').addEventListener('change', () => {
    $('window').blur();
    $('window-source').textContent = '(set by hand)';
    requestPeaks();
  });
  window.addEventListener('resize', () => {
    if (!layout()) return;
    requestPicture(true);
    requestPeaks();
  });
  // The address gone to, not location's: the page's own gathered address update may have landed
  // between the change and this event, putting the frame it moves from back into location.
  window.addEventListener('hashchange', (e) => {
    const n = /^#f=(\d+)$/.exec(new URL(e.newURL).hash);
    if (n && Number(n[1]) !== frame) setFrame(Number(n[1]));
  });

  // For a look from the console: where the picture is, where the sound is, how playback keeps up.
  window.preview = {
    frame: () => frame,
    shownFrame: () => Number($('picture').dataset.frame),
    playing: () => player.on,
    playedFrame: () => (player.on ? playedFrame() : null),
    lateSound: () => player.late,
    droppedPictures: () => player.dropped,  // came after their time, or were overtaken before drawn
    waitingPictures: () => player.ready.size,  // decoded, waiting for the clock to reach them
    peakStrip: () => strip.shown,  // the window the strip shows: its frame, first frame, count and columns
  };

  const start = /^#f=(\d+)$/.exec(location.hash);
  frame = start ? Number(start[1]) : 0;
  loadScript('info');
})();
