// The web page in Debian's Chromium and Firefox ESR, driven headless by puppeteer-core: the
// page's server, the browser, a page with every request checked, the menu's lit marker on the
// canvas and the browser's CPU time. Used by the tests (page.test.js) and the measurement
// (measure.js).
"use strict";
const fs = require("fs");
const path = require("path");
const puppeteer = require("puppeteer-core");
const { startServer } = require("./server.js");

const root = path.join(__dirname, "..", "..");
const site = path.resolve(process.env.WEB_DIR || path.join(root, "build", "web"));
const disk = path.resolve(process.env.DISK_DIR || path.join(root, "demo"));

// The browsers to run in: WEB_BROWSERS=chromium,firefox (the default) or either alone.
const browserKinds = (process.env.WEB_BROWSERS || "chromium,firefox").split(",").filter(Boolean);

// A 256-colour PCX file's pixels: width, height, one colour number per pixel (run-length
// coded rows of bytesPerLine) and the palette of 768 bytes at the file's end.
function pcxPixels(pcx) {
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
    const pixels = new Uint8Array(width * height);
    for (let y = 0; y < height; ++y) pixels.set(lines.slice(y * bytesPerLine, y * bytesPerLine + width), y * width);
    return { width, height, pixels, palette: pcx.subarray(pcx.length - 768) };
}

// The menu picture's marker pixels of items 1 to 4: colour 32j+1 (see tools/default_picture.h).
function markerPixels(file) {
    const { width, height, pixels } = pcxPixels(fs.readFileSync(file));
    const markers = { 1: [], 2: [], 3: [], 4: [] };
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            const item = (pixels[y * width + x] - 1) / 32;
            if (markers[item]) markers[item].push([x, y]);
        }
    }
    return markers;
}
const markers = markerPixels(path.join(disk, "screen_1.zv0"));

function launch(kind) {
    if (kind === "firefox") {
        return puppeteer.launch({
            browser: "firefox",
            executablePath: process.env.FIREFOX || "/usr/bin/firefox-esr",
            headless: true,
            // Everything not on this machine goes to a closed local port, names unresolved.
            extraPrefsFirefox: {
                "network.proxy.type": 1,
                "network.proxy.http": "127.0.0.1",
                "network.proxy.http_port": 1,
                "network.proxy.ssl": "127.0.0.1",
                "network.proxy.ssl_port": 1,
                "network.proxy.socks_remote_dns": true,
                "network.proxy.no_proxies_on": "127.0.0.1",
                "network.proxy.allow_hijacking_localhost": false,
                "network.dns.disablePrefetch": true,
                "network.trr.mode": 5,
            },
        });
    }
    if (kind !== "chromium") throw new Error(`unknown browser ${kind}: chromium or firefox`);
    return puppeteer.launch({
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
}

// Starts web/serve.js on a free port and the browser (chromium or firefox); returns
// {kind, origin, browser, close()}.
async function startBrowser(kind = "chromium", folder = site) {
    if (!fs.existsSync(path.join(folder, "index.html"))) throw new Error(`no page in ${folder}: run make web`);
    const server = await startServer(folder);
    let browser;
    try {
        browser = await launch(kind);
    } catch (error) {
        server.process.kill();
        throw error;
    }
    return {
        kind,
        origin: `http://127.0.0.1:${server.port}`,
        browser,
        async close() {
            await browser.close();
            server.process.kill();
        },
    };
}

// Opens the page in a fresh browser context (an empty cache) with every request checked:
// anything not from our own server is refused and listed in `outside`; `bytes` sums the
// bodies served. `before(page)` runs first, e.g. to change what the browser offers.
async function openPage(
    { origin, browser },
    { touch = false, viewport = { width: 800, height: 600 }, before = async () => {} } = {},
) {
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
            viewport: { ...viewport, isMobile: true, hasTouch: true, deviceScaleFactor: 1 },
        });
    } else {
        await page.setViewport(viewport);
    }
    await page.goto(`${origin}/`, { waitUntil: "load" });
    return { page, context, seen, close: () => context.close() };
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

// The CPU time (seconds) used so far by the browser's processes: the one puppeteer started and
// every process below it.
function browserCpuSeconds(browser) {
    const top = browser.process().pid;
    const parents = new Map();
    const times = new Map();
    for (const name of fs.readdirSync("/proc")) {
        if (!/^\d+$/.test(name)) continue;
        let stat;
        try {
            stat = fs.readFileSync(`/proc/${name}/stat`, "latin1");
        } catch {
            continue; // ended meanwhile
        }
        // pid (comm) state ppid ... utime stime: fields 4, 14 and 15, counted after the name.
        const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
        parents.set(Number(name), Number(fields[1]));
        times.set(Number(name), Number(fields[11]) + Number(fields[12]));
    }
    const below = (pid) => {
        for (let p = pid; p > 1; p = parents.get(p)) if (p === top) return true;
        return false;
    };
    let ticks = 0;
    for (const [pid, t] of times) if (below(pid)) ticks += t;
    return ticks / 100; // USER_HZ
}

// The share of one core (percent) the browser uses over `seconds`.
async function browserCpuPercent(browser, seconds) {
    const before = browserCpuSeconds(browser);
    const start = process.hrtime.bigint();
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
    return (100 * (browserCpuSeconds(browser) - before)) / elapsed;
}

module.exports = {
    root,
    site,
    disk,
    markers,
    pcxPixels,
    browserKinds,
    startBrowser,
    openPage,
    clickToLitMenu,
    browserCpuPercent,
};
