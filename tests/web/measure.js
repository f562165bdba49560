// Measures the web page in the real browsers (a benchmark, not a test): for each browser, loads
// the page RUNS times, each in a fresh browser context with an empty cache, and notes when the
// poster shows, clicks the start control as soon as the page has loaded, and notes the first
// frame with item 1's marker lit and the bytes downloaded. Then, in one more visit, the CPU the
// browser uses (all its processes, in percent of one core) before the click, while the menu
// runs, while the tab is hidden behind another and at the DOS prompt.
// Usage: node tests/web/measure.js [--runs N] [--browser chromium,firefox] [--cpu-seconds S]
//        [--site FOLDER]                                        (after make web)
"use strict";
const { parseArgs } = require("util");
const { startBrowser, openPage, clickToLitMenu, browserCpuPercent, site } = require("./browser.js");

const { values: options } = parseArgs({
    options: {
        runs: { type: "string", default: "5" },
        browser: { type: "string", default: "chromium,firefox" },
        "cpu-seconds": { type: "string", default: "10" },
        site: { type: "string", default: site },
    },
});
const runs = Number(options.runs);
const cpuSeconds = Number(options["cpu-seconds"]);
const litTimeoutMs = 30000;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const range = (values) => `${Math.round(Math.min(...values))}–${Math.round(Math.max(...values))}`;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function timings(session) {
    const results = [];
    for (let run = 0; run < runs; ++run) {
        const { page, seen, close } = await openPage(session);
        try {
            await page.waitForFunction(() => document.readyState === "complete");
            const loadedAt = await page.evaluate(() => performance.getEntriesByType("navigation")[0].loadEventEnd);
            // The page's own mark once the poster is decoded and painted; absent without one.
            const posterAt = await page.evaluate(async () => {
                for (let i = 0; i < 50 && window.menuPage.posterAt === undefined; ++i) {
                    await new Promise((resolve) => setTimeout(resolve, 20));
                }
                return window.menuPage.posterAt ?? null;
            });
            let timing;
            try {
                timing = await clickToLitMenu(page, () => page.click("#start"), litTimeoutMs);
            } catch {
                console.log(`${session.kind} run ${run + 1}: no lit menu ${litTimeoutMs / 1000} s after the click`);
                results.push({ failed: true });
                continue;
            }
            const firstAt = await page.evaluate(() => window.menuPage.firstFrameAt);
            if (seen.outside.length > 0) throw new Error(`requests to other hosts: ${seen.outside.join(" ")}`);
            const r = { loadedAt, posterAt, firstAt, bytes: seen.bytes, requests: seen.requests, ...timing };
            results.push(r);
            console.log(`${session.kind} run ${run + 1}: poster ${posterAt === null ? "none" : `${Math.round(posterAt)} ms`}, ` +
                `load ${Math.round(loadedAt)} ms, first frame ${Math.round(firstAt - r.clickedAt)} ms and ` +
                `lit menu ${Math.round(r.litAt - r.clickedAt)} ms after the click, ` +
                `${seen.bytes} bytes in ${seen.requests} responses`);
        } finally {
            await close();
        }
    }
    const done = results.filter((r) => !r.failed);
    if (done.length === 0) return `${session.kind}: the menu never showed`;
    const stat = (f) => `${Math.round(median(done.map(f)))} ms (${range(done.map(f))})`;
    const posters = done.filter((r) => r.posterAt !== null);
    return [
        `${session.kind}, median of ${done.length} (range):`,
        `  poster shown, from navigation start: ${posters.length ? stat((r) => r.posterAt) : "no poster"}`,
        `  load event, from navigation start: ${stat((r) => r.loadedAt)}`,
        `  first frame, from the click: ${stat((r) => r.firstAt - r.clickedAt)}`,
        `  first lit menu frame, from the click: ${stat((r) => r.litAt - r.clickedAt)}`,
        `  bytes downloaded: ${median(done.map((r) => r.bytes))} in ${median(done.map((r) => r.requests))} responses`,
        ...(done.length < results.length ? [`  ${results.length - done.length} runs never showed the menu`] : []),
    ].join("\n");
}

async function cpu(session) {
    const { page, context, close } = await openPage(session);
    const lines = [`${session.kind}, CPU over ${cpuSeconds} s each (percent of one core, all the browser's processes):`];
    const note = async (what) => {
        const percent = await browserCpuPercent(session.browser, cpuSeconds);
        lines.push(`  ${what}: ${Math.round(percent)} %`);
        console.log(lines[lines.length - 1]);
    };
    try {
        await sleep(2000);
        await note("page shown, before the click");
        try {
            await clickToLitMenu(page, () => page.click("#start"), litTimeoutMs);
        } catch {
            lines.push("  the menu never showed");
            return lines.join("\n");
        }
        await note("the menu running");
        const other = await context.newPage();
        await other.goto("about:blank");
        await other.bringToFront();
        if ((await page.evaluate(() => document.visibilityState)) !== "hidden") throw new Error("the tab did not hide");
        await sleep(1000);
        await note("the menu's tab hidden behind another");
        await page.bringToFront();
        await other.close();
        const frames = await page.evaluate(() => window.menuPage.frames);
        await sleep(1000);
        if ((await page.evaluate(() => window.menuPage.frames)) === frames) throw new Error("no frames once shown again");
        await page.keyboard.press("Escape", { delay: 60 });
        await page.waitForFunction(() => window.menuPage.ci && window.menuPage.ci.width() === 640, { timeout: litTimeoutMs });
        await sleep(2000);
        await note("at the DOS prompt (Esc)");
    } finally {
        await close();
    }
    return lines.join("\n");
}

(async () => {
    const report = [];
    for (const kind of options.browser.split(",")) {
        const session = await startBrowser(kind, options.site);
        try {
            report.push(await timings(session));
            if (cpuSeconds > 0) report.push(await cpu(session));
        } finally {
            await session.close();
        }
    }
    console.log(`\n${report.join("\n")}`);
})().catch((error) => {
    console.error(error);
    process.exit(1);
});
