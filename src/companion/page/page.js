"use strict";
(function () {
  var $ = function (id) { return document.getElementById(id); };
  var KEY = "torvel.pair";
  var socket = null;
  var attempt = 0;
  var retryTimer = null;
  var waitingTimer = null;
  var toastTimer = null;
  var wakeLock = null;
  var state = null;
  var rides = [];
  var heard = false;

  // The desktop's link carries its token in the fragment (never sent to a server); it is
  // kept on this phone and taken out of the address bar.
  function linkToken() {
    var m = /(?:^#|&)pair=([0-9A-Za-z_-]{1,128})/.exec(location.hash);
    try {
      if (m) {
        localStorage.setItem(KEY, m[1]);
        history.replaceState(null, "", location.pathname + location.search);
      }
      return localStorage.getItem(KEY) || "";
    } catch (e) {
      return m ? m[1] : "";
    }
  }

  function setLink(text, on) {
    var el = $("link");
    el.textContent = text;
    el.className = "link " + (on ? "on" : "off");
  }

  function pad(n) { return (n < 10 ? "0" : "") + n; }
  function clock(secs) {
    secs = Math.max(0, Math.floor(secs));
    var h = Math.floor(secs / 3600), m = Math.floor(secs / 60) % 60, s = secs % 60;
    return h > 0 ? h + ":" + pad(m) + ":" + pad(s) : m + ":" + pad(s);
  }
  function num(v, digits) {
    return typeof v === "number" && isFinite(v) ? v.toFixed(digits) : (0).toFixed(digits);
  }

  function connect() {
    clearTimeout(retryTimer);
    var token = linkToken();
    var url = "ws://" + location.host + "/" + (token ? "?pair=" + encodeURIComponent(token) : "");
    var ws;
    try { ws = new WebSocket(url); } catch (e) { return retry(); }
    socket = ws;
    heard = false;
    ws.onmessage = function (ev) {
      if (ws !== socket) return;
      var msg;
      try { msg = JSON.parse(ev.data); } catch (e) { return; }
      if (msg && typeof msg === "object") handle(msg);
    };
    ws.onclose = function () {
      if (ws !== socket) return;
      socket = null;
      retry();
    };
  }

  // After a drop: at once, then 1, 2, 4 s, then every 5 s.
  function retry() {
    clearTimeout(waitingTimer);
    setLink("Reconnecting…", false);
    var delay = attempt === 0 ? 250 : Math.min(5000, 1000 * Math.pow(2, attempt - 1));
    attempt++;
    retryTimer = setTimeout(connect, delay);
  }

  function send(action) {
    if (socket && socket.readyState === 1)
      socket.send(JSON.stringify({ type: "command", action: action }));
  }

  function hear() {
    if (!heard) setLink("Connected", true);
    heard = true;
  }

  function handle(msg) {
    switch (msg.type) {
      case "hello":
        attempt = 0;
        setLink("Connected", true);
        // A phone the desktop has not allowed hears nothing after hello.
        clearTimeout(waitingTimer);
        waitingTimer = setTimeout(function () {
          if (heard) return;
          show("waiting");
          setLink("Waiting for Allow", false);
        }, 1500);
        break;
      case "ride_state":
        hear();
        if (msg.state && typeof msg.state === "object") { state = msg.state; render(); }
        break;
      case "sync":
        hear();
        if (msg.data && Array.isArray(msg.data.rides)) rides = msg.data.rides.slice(0, 20);
        renderRides();
        if (!state) show("idle");
        break;
      case "ride_added":
        if (msg.record) { rides.unshift(msg.record); rides = rides.slice(0, 20); renderRides(); }
        break;
      case "coach_cue":
        if (typeof msg.message === "string" && msg.message) {
          $("cue").textContent = msg.message;
          $("cue").hidden = false;
        }
        break;
      case "status":
        if (typeof msg.message === "string") toast(msg.message);
        break;
    }
  }

  function show(which) {
    ["waiting", "ride", "idle"].forEach(function (id) { $(id).hidden = id !== which; });
  }

  function toast(text) {
    var el = $("toast");
    el.textContent = text;
    el.hidden = false;
    clearTimeout(toastTimer);
    toastTimer = setTimeout(function () { el.hidden = true; }, 3000);
  }

  function render() {
    var s = state;
    $("rider").textContent = s.active_profile_name || "Torvel";
    keepAwake(!!s.session_active);
    if (!s.session_active) {
      $("cue").hidden = true;
      $("confirm").hidden = true;
      show("idle");
      return;
    }
    show("ride");
    $("elapsed").textContent = clock(s.elapsed_secs || 0);
    $("paused").hidden = !s.session_paused;
    // Paused, the live figures are dimmed: nothing of them counts now.
    $("ride").classList.toggle("paused", !!s.session_paused);
    $("power").textContent = num(s.power_w, 0);
    $("target").textContent =
      typeof s.target_power_w === "number" ? "Target " + num(s.target_power_w, 0) + " W"
      : s.target_hr_zone ? "Target zone " + s.target_hr_zone : "No target";
    var wprime = typeof s.w_prime_balance_pct === "number";
    $("wprime").hidden = !wprime;
    if (wprime) {
      var pct = Math.max(0, Math.min(100, s.w_prime_balance_pct));
      $("wprime-pct").textContent = num(pct, 0) + " %";
      $("wprime-fill").style.width = pct + "%";
      $("wprime").classList.toggle("low", pct < 25);
    }
    var route = typeof s.route_to_go_m === "number";
    $("route").hidden = !route;
    if (route) {
      $("route-grade").textContent = num(s.route_grade_pct || 0, 1) + " %";
      $("route-to-go").textContent = num(s.route_to_go_m / 1000, 2) + " km to go";
    }
    $("hr").textContent = s.heart_rate_bpm > 0 ? String(s.heart_rate_bpm) : "--";
    $("zone").textContent = s.hr_zone ? "Zone " + s.hr_zone + " · " + (s.hr_zone_name || "") : "";
    $("cadence").textContent = num(s.cadence_rpm, 0);
    $("speed").textContent = num(s.speed_kmh, 1);
    $("distance").textContent = num((s.distance_m || 0) / 1000, 2);
    var workout = typeof s.workout_name === "string";
    $("workout").hidden = !workout;
    $("skip").hidden = !workout;
    if (workout) {
      $("workout-name").textContent = s.workout_name;
      $("segment").textContent = s.workout_segment || "";
      $("remaining").textContent =
        typeof s.workout_segment_remaining_secs === "number" ? clock(s.workout_segment_remaining_secs) : "";
    }
    var pause = $("pause");
    pause.textContent = s.session_paused ? "Resume" : "Pause";
  }

  function renderRides() {
    var list = $("rides");
    list.textContent = "";
    if (!rides.length) {
      var none = document.createElement("li");
      none.textContent = "No rides yet";
      list.appendChild(none);
      return;
    }
    rides.forEach(function (r) {
      var li = document.createElement("li");
      var title = document.createElement("b");
      title.textContent = String(r.title || "Ride");
      var when = new Date(r.started_at);
      var info = document.createElement("span");
      info.textContent = (isNaN(when) ? "" : when.toLocaleDateString() + " · ") +
        clock(r.duration_secs || 0) + " · " + num(r.distance_km, 1) + " km · " +
        (r.avg_power_w || 0) + " W avg";
      li.appendChild(title);
      li.appendChild(info);
      list.appendChild(li);
    });
  }

  // The screen stays on during a ride where the browser allows it (it re-asks when the
  // page comes back into view, since the lock is let go when hidden).
  function keepAwake(on) {
    if (!("wakeLock" in navigator)) return;
    if (on && !wakeLock && document.visibilityState === "visible") {
      wakeLock = "asking";
      navigator.wakeLock.request("screen").then(function (lock) {
        wakeLock = lock;
        lock.addEventListener("release", function () { wakeLock = null; });
      }, function () { wakeLock = null; });
    } else if (!on && wakeLock && wakeLock !== "asking") {
      wakeLock.release();
      wakeLock = null;
    }
  }

  $("pause").addEventListener("click", function () {
    send(state && state.session_paused ? "resume" : "pause");
  });
  $("skip").addEventListener("click", function () { send("skip_interval"); });
  $("end").addEventListener("click", function () { $("confirm").hidden = false; });
  $("confirm-keep").addEventListener("click", function () { $("confirm").hidden = true; });
  $("confirm-end").addEventListener("click", function () {
    $("confirm").hidden = true;
    send("stop");
  });
  document.addEventListener("visibilitychange", function () {
    if (state) keepAwake(!!state.session_active);
  });

  connect();
})();
