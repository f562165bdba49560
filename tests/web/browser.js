// The web page in Debian's Chromium, driven headless by puppeteer-core: the page's server,
// the browser, a page with every request checked, and the menu's lit marker on the canvas.
// Used by the tests (page.test.js) and the measurement (measure.js).
"use strict";
const fs = require("fs");
const path = require("path");
const { spawn } = require("child_process");
const puppeteer = require("puppeteer-core");

const root = path.join(__dirname, "..", "..");
const site = path.resolve(process.env.WEB_DIR || path.join(root, "build", "web"));
const disk = path.resolve(process.env.DISK_DIR || path.join(root, "demo"));

// The menu picture's marker pixels of items 1 to 4: colour 32j+1 (see tools/default_picture.h).
function markerPixels(file) {
    const pcx = fs.readFileSync(file);
    const word = (at) => pcx[at] | (pcx[at + 1] << 8);
    const width = word(8) - word(4) + 1;
    const height = word(10) - word(6) + 1;
    const bytesPerLine = word(66);
    const lines = [];
    for (let at = 128; lines.length < bytesPerLine * height; ) {
        const b = pcx[at++];
        if ((b & 0xc0) === 0xc0) lines.push(...new Array(b & 0x3f).fill(pcx[at++]));
        else lines.push(b);
    }
    const markers = { 1: [], 2: [], 3: [], 4: [] };
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            const item = (lines[y * bytesPerLine + x] - 1) / 32;
            if (markers[item]) markers[item].push([x, y]);
        }
    }
    return markers;
}
const markers = markerPixels(path.join(disk, "screen_1.zv0"));

// Starts web/serve.js on a free port and Chromium; returns {origin, browser, close()}.
async function startBrowser() {
    if (!fs.existsSync(path.join(site, "index.html"))) throw new Error(`no page in ${site}: run make web`);
    const server = spawn(process.execPath, [path.join(root, "web", "serve.js"), site, "0"], {
        stdio: ["ignore", "pipe", "inherit"],
    });
    const port = await new Promise((resolve, reject) => {
        server.on("exit", (code) => reject(new Error(`serve.js ended with ${code}`)));
        server.stdout.on("data", (data) => {
            const m = String(data).match(/http:\/\/localhost:(\d+)\//);
            if (m) resolve(m[1]);
        });
    });
    const browser = await puppeteer.launch({
        executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
        headless: true,
        args: [
            ...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : []),
            // Chromium's own background lookups stay on this machine too.
            "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1",
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
        ],
    });
    return {
        origin: `http://127.0.0.1:${port}`,
        browser,
        async close() {
            await browser.close();
            server.kill();
        },
    };
}

// Opens the page in a fresh browser context (an empty cache) with every request checked:
// anything not from our own server is refused and listed in `outside`; `bytes` sums the
// bodies served.
// `before(page)` runs first, e.g. to change what the browser offers.
async function openPage({ origin, browser }, { touch = false, before = async () => {} } = {}) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await before(page);
    const seen = { outside: [], requests: 0, bytes: 0, errors: [] };
    await page.setRequestInterception(true);
    page.on("request", (request) => {
        const url = request.url();
        if (url.startsWith(`${origin}/`) || url.startsWith("blob:") || url.startsWith("data:")) {
            request.continue();
        } else {
            seen.outside.push(url);
            request.abort();
        }
    });
    page.on("response", (response) => {
        seen.requests += 1;
        seen.bytes += Number(response.headers()["content-length"] || 0);
    });
    page.on("pageerror", (error) => seen.errors.push(error.message));
    if (touch) {
        await page.emulate({
            userAgent: "Mozilla/5.0 (Linux; Android 14) Mobile",
            viewport: { width: 600, height: 1000, isMobile: true, hasTouch: true, deviceScaleFactor: 1 },
        });
    } else {
        await page.setViewport({ width: 800, height: 600 });
    }
    await page.goto(`${origin}/`, { waitUntil: "load" });
    return { page, seen, close: () => context.close() };
}

// Has the page note, from the frames it draws, when item 1's marker first shows white; then
// `click()` starts the page. Resolves with the page's own times (milliseconds from navigation
// start) of the click and of the first lit frame, once that frame was drawn.
async function clickToLitMenu(page, click, timeoutMs) {
    await page.evaluate((points) => {
        const state = window.menuPage;
        state.onFrame = (image) => {
            if (state.litAt !== undefined) return;
            const white = ([x, y]) => {
                const i = 4 * (y * image.width + x);
                return image.data[i] > 240 && image.data[i + 1] > 240 && image.data[i + 2] > 240;
            };
            if (image.width === 320 && image.height === 200 && points.every(white)) state.litAt = performance.now();
        };
    }, markers[1]);
    const clickedAt = await page.evaluate(() => performance.now());
    await click();
    await page.waitForFunction(() => window.menuPage.litAt !== undefined, { timeout: timeoutMs, polling: 50 });
    const litAt = await page.evaluate(() => window.menuPage.litAt);
    return { clickedAt, litAt };
}

module.exports = { root, site, disk, markers, startBrowser, openPage, clickToLitMenu };
