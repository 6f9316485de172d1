// Holds `count` companion pages open in Debian's chromium (headless) for `seconds`, each
// paired by the link's token and each from an address of its own (10.77.0.1, 10.77.0.2, …,
// as ten phones would be), and prints how many ride states the pages drew.
//   node companion_page_pages.mjs <node_modules dir> <token> <count> <seconds>
import { createRequire } from "node:module";
import path from "node:path";

const [modules, token, count, seconds] = process.argv.slice(2);
const puppeteer = createRequire(path.join(modules, "x.js"))("puppeteer-core");
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-dev-shm-usage",
         "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
         "--disable-backgrounding-occluded-windows"],
});
const pages = [];
for (let i = 0; i < Number(count); i++) {
  const page = await browser.newPage();
  await page.setViewport({ width: 390, height: 844 });
  await page.goto(`http://10.77.0.${i + 1}:9377/#pair=${token}`);
  // Counts the ride states the page draws (each sets the elapsed time), as a check that it
  // keeps up.
  await page.evaluate(() => {
    window.drawn = 0;
    new MutationObserver(() => window.drawn++).observe(document.getElementById("elapsed"),
                                                      { childList: true });
  });
  pages.push(page);
}
console.log("pages open");
await new Promise((r) => setTimeout(r, Number(seconds) * 1000));
let drawn = 0;
for (const page of pages) drawn += await page.evaluate(() => window.drawn);
console.log(`pages=${pages.length} ride_states_drawn=${drawn}`);
await browser.close();
