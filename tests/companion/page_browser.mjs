// The companion page in Debian's chromium (headless, driven by puppeteer-core) against the
// real program: what it shows against the program's own ride state, its buttons, pairing by
// the link's token or by the desktop's Allow, reconnecting after a restart, and a page from
// another origin kept out.
//   node page_browser.mjs <node_modules dir> <config dir> <output dir>
// The desktop is driven by the caller's helpers: this script calls them by name through the
// control program given in TORVEL_CONTROL (launch, stop, allow, start-ride).
import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";

const [modules, configDir, outDir] = process.argv.slice(2);
const require = createRequire(path.join(modules, "x.js"));
const puppeteer = require("puppeteer-core");
const WebSocket = require("ws");

const base = "http://127.0.0.1:9377";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const control = (what) => execFileSync(process.env.TORVEL_CONTROL, [what], { stdio: "inherit" });
let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
}
async function until(what, fn, ms = 15000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    try { if (await fn()) return true; } catch (e) { /* the page may be reloading */ }
    await sleep(100);
  }
  check(false, `${what} (timed out after ${ms} ms)`);
  return false;
}
const config = () => JSON.parse(fs.readFileSync(path.join(configDir, "config.json"), "utf8"));
const text = (page, id) => page.$eval("#" + id, (e) => e.textContent);
const shown = (page, id) => page.$eval("#" + id, (e) => {
  for (let n = e; n && n.nodeType === 1; n = n.parentElement) {
    if (n.hidden || getComputedStyle(n).display === "none") return false;
  }
  return true;
});
const elapsedSecs = (t) => t.split(":").map(Number).reduce((a, b) => a * 60 + b, 0);

// The program's own ride state, read beside the page by a plain client holding the token.
function watchState(token) {
  const seen = { state: null, at: 0 };
  const open = () => {
    const ws = new WebSocket(`ws://127.0.0.1:9377/?pair=${token}`);
    ws.on("message", (data) => {
      const m = JSON.parse(data.toString());
      if (m.type === "ride_state") { seen.state = m.state; seen.at = Date.now(); }
    });
    ws.on("error", () => {});
    ws.on("close", () => { if (!seen.stopped) setTimeout(open, 500); });
    seen.ws = ws;
  };
  open();
  seen.stop = () => { seen.stopped = true; seen.ws.close(); };
  return seen;
}

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-dev-shm-usage",
         "--disable-background-networking", "--disable-component-update"],
});
let watcher = null;
try {
  const token = config().companion_link_token;
  check(/^[0-9a-f]{32}$/.test(token), "config.json holds a 128-bit link token");

  // 1. The link's token pairs the phone without the desktop asking.
  const phone = await browser.newPage();
  await phone.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true });
  const csp = [];
  phone.on("console", (m) => { if (/Content.Security/i.test(m.text())) csp.push(m.text()); });
  await phone.goto(`${base}/#pair=${token}`);
  await until("the page with the token shows the rider's data",
              async () => await shown(phone, "idle") && await text(phone, "link") === "Connected");
  check(await phone.evaluate(() => localStorage.getItem("torvel.pair")) === token,
        "the token is kept in the browser's storage");
  check(!phone.url().includes("pair="), "the token is taken out of the address bar");
  check(config().companion_paired_addresses.length === 0, "nobody was allowed on the desktop");

  // 2. The program restarts: the page says so and comes back by itself.
  control("stop");
  await until("the page says Reconnecting…", async () => await text(phone, "link") === "Reconnecting…");
  control("launch");
  await until("the page reconnects after the restart",
              async () => await text(phone, "link") === "Connected" && await shown(phone, "idle"), 20000);

  // 3. Without the token, and with a stale one, the page waits for the desktop's Allow.
  const strangerContext = await browser.createBrowserContext();
  const bare = await strangerContext.newPage();
  await bare.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true });
  await bare.goto(`${base}/`);
  const staleContext = await browser.createBrowserContext();
  const stale = await staleContext.newPage();
  await stale.goto(`${base}/#pair=0123456789abcdef0123456789abcdef`);
  await until("the page without the token waits", () => shown(bare, "waiting"));
  await until("the page with a stale token waits", () => shown(stale, "waiting"));
  await sleep(1000);
  check(await shown(bare, "waiting") && !(await shown(bare, "idle")), "still waiting: nothing but hello came");
  await bare.bringToFront();
  await bare.screenshot({ path: path.join(outDir, "page-waiting.png") });
  control("allow");
  await until("Allow lets the waiting pages in", async () => await shown(bare, "idle") && await shown(stale, "idle"));
  await bare.close();
  await stale.close();

  // 4. A ride: the page shows what the program publishes, within one update.
  watcher = watchState(token);
  control("start-ride");
  await until("the page shows the ride", () => shown(phone, "ride"), 20000);
  await until("the trainer holds its target", () => watcher.state && watcher.state.target_power_w !== null &&
              Math.abs(watcher.state.power_w - watcher.state.target_power_w) <= 10, 20000);
  let agree = 0;
  for (let i = 0; i < 8; i++) {
    await sleep(500);
    const s = watcher.state;
    const pageElapsed = elapsedSecs(await text(phone, "elapsed"));
    const pagePower = Number(await text(phone, "power"));
    const close = Math.abs(pageElapsed - s.elapsed_secs) <= 1 && Math.abs(pagePower - s.power_w) <= 15;
    if (close) agree++;
    console.log(`     page ${pageElapsed} s ${pagePower} W · program ${s.elapsed_secs} s ${s.power_w.toFixed(1)} W (target ${s.target_power_w})`);
  }
  check(agree >= 7, `page and program agree on elapsed time and power (${agree}/8 samples)`);
  check(await text(phone, "target") === `Target ${Math.round(watcher.state.target_power_w)} W`, "the page shows the target");
  check(watcher.state.target_power_w === 125, "a free ride's target is half of Sam's 250 W FTP");
  await phone.screenshot({ path: path.join(outDir, "page-free-ride.png") });

  // 5. Pause on the page pauses the ride; Resume brings the trainer back on target.
  await phone.click("#pause");
  await until("Pause on the page pauses the ride", () => watcher.state.session_paused === true);
  await until("the page shows the pause", async () => await text(phone, "pause") === "Resume" && await shown(phone, "paused"));
  check(await text(phone, "paused") === "PAUSED", "the pause is said plainly");
  check(await phone.$eval("#ride", (el) => el.classList.contains("paused")), "the live figures are dimmed while paused");
  const pausedAt = watcher.state.elapsed_secs;
  await sleep(2500);
  check(watcher.state.elapsed_secs === pausedAt, "riding time stands still while paused");
  await phone.screenshot({ path: path.join(outDir, "page-paused.png") });
  await phone.click("#pause");
  await until("Resume on the page resumes the ride", () => watcher.state.session_paused === false);
  await until("the trainer is back on target after Resume", () =>
    watcher.state.elapsed_secs >= pausedAt + 2 && Math.abs(watcher.state.power_w - watcher.state.target_power_w) <= 10, 15000);

  // 6. End ride asks first; confirmed, the ride is stored.
  await phone.click("#end");
  check(await shown(phone, "confirm"), "End ride asks to confirm");
  await phone.click("#confirm-keep");
  await sleep(600);
  check(watcher.state.session_active === true, "Keep riding keeps the ride");
  // Rides under 30 s are not stored: this one runs past that first.
  await until("the ride passes 35 s", () => watcher.state.elapsed_secs >= 35, 40000);
  const endedAt = watcher.state.elapsed_secs;
  await phone.click("#end");
  await phone.click("#confirm-end");
  await until("End ride stops the ride", () => watcher.state.session_active === false);
  const history = path.join(configDir, "ride_history.json");
  await until("the ride is stored", () => fs.existsSync(history) && JSON.parse(fs.readFileSync(history, "utf8")).length === 1);
  const stored = JSON.parse(fs.readFileSync(history, "utf8"))[0];
  check(Math.abs(stored.duration_secs - endedAt) <= 2, `the stored ride lasts as long as the page showed (${stored.duration_secs} s vs ${endedAt} s)`);
  await until("the page lists the stored ride", async () => await shown(phone, "idle") &&
              (await text(phone, "rides")).includes(stored.title));
  check(csp.length === 0, "the page ran under its Content-Security-Policy without complaint");

  // 7. A page from another origin (a second loopback server) cannot open the WebSocket.
  const foreign = http.createServer((req, res) => {
    res.writeHead(200, { "Content-Type": "text/html" });
    res.end(`<script>
      window.result = "pending";
      const ws = new WebSocket("ws://127.0.0.1:9377/?pair=${token}");
      ws.onopen = () => { window.result = "opened"; };
      ws.onclose = () => { if (window.result === "pending") window.result = "refused"; };
    </script>`);
  });
  await new Promise((r) => foreign.listen(0, "127.0.0.1", r));
  const other = await browser.newPage();
  await other.goto(`http://127.0.0.1:${foreign.address().port}/`);
  await until("the other origin's attempt ends", async () => (await other.evaluate(() => window.result)) !== "pending");
  check(await other.evaluate(() => window.result) === "refused", "a page from another origin is refused");
  await other.close();
  foreign.close();
  // A tab in the background runs no animation frames, and clicks wait for them.
  await phone.bringToFront();

  // 8. A workout: its segment and time left, and Skip interval moving on to the next one.
  control("start-workout");
  await until("the page shows the workout", async () => await shown(phone, "workout") &&
              await shown(phone, "skip") && (await text(phone, "segment")) !== "", 20000);
  await until("the workout's first seconds pass", () => watcher.state.elapsed_secs >= 3, 10000);
  check(await text(phone, "workout-name") === watcher.state.workout_name, "the page names the workout");
  await phone.screenshot({ path: path.join(outDir, "page-workout.png") });
  const before = watcher.state.workout_segment_remaining_secs;
  const segmentBefore = await text(phone, "segment");
  await phone.click("#skip");
  await until("Skip interval moves on to the next segment", async () =>
    watcher.state.workout_segment !== segmentBefore && (await text(phone, "segment")) === watcher.state.workout_segment);
  console.log(`     ${segmentBefore} (${before} s left) -> ${watcher.state.workout_segment}`);
  await phone.click("#end");
  await phone.click("#confirm-end");
  await until("the workout ends from the page", () => watcher.state.session_active === false);
} catch (e) {
  check(false, `unexpected: ${e.stack || e}`);
} finally {
  if (watcher) watcher.stop();
  await browser.close();
}
console.log(failures === 0 ? "companion page: all checks passed" : `companion page: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
