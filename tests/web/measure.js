// Measures the web page in Chromium: loads it RUNS times (default 5), each in a fresh browser
// context with an empty cache, clicks the start control as soon as the page has loaded and
// reports the time to the first frame with item 1's marker lit and the bytes downloaded.
// Usage: node tests/web/measure.js [RUNS]   (after make web)
"use strict";
const { startBrowser, openPage, clickToLitMenu } = require("./browser.js");

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

(async () => {
    const runs = Number(process.argv[2] || 5);
    const chromium = await startBrowser();
    const results = [];
    try {
        for (let run = 0; run < runs; ++run) {
            const { page, seen, close } = await openPage(chromium);
            const loadedAt = await page.evaluate(() => performance.getEntriesByType("navigation")[0].loadEventEnd);
            const { clickedAt, litAt } = await clickToLitMenu(page, () => page.click("#start"), 120000);
            const firstAt = await page.evaluate(() => window.menuPage.firstFrameAt);
            if (seen.outside.length > 0) throw new Error(`requests to other hosts: ${seen.outside.join(" ")}`);
            results.push({ loadedAt, clickedAt, firstAt, litAt, bytes: seen.bytes, requests: seen.requests });
            console.log(`run ${run + 1}: load ${Math.round(loadedAt)} ms, click ${Math.round(clickedAt)} ms, ` +
                `first frame ${Math.round(firstAt)} ms, first lit menu frame ${Math.round(litAt)} ms ` +
                `(${Math.round(litAt - clickedAt)} ms after the click), ` +
                `${seen.bytes} bytes in ${seen.requests} responses`);
            await close();
        }
    } finally {
        await chromium.close();
    }
    const of = (key) => Math.round(median(results.map((r) => r[key])));
    const after = (key) => Math.round(median(results.map((r) => r[key] - r.clickedAt)));
    console.log(`median of ${runs}: load event ${of("loadedAt")} ms; after the click: first frame ` +
        `${after("firstAt")} ms, first lit menu frame ${after("litAt")} ms; first lit menu frame ` +
        `${of("litAt")} ms after navigation start; ${of("bytes")} bytes in ${of("requests")} responses`);
})().catch((error) => {
    console.error(error);
    process.exit(1);
});
