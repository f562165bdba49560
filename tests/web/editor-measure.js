// Measures the page's menu editor in Chromium, each figure the median of RUNS (default 5):
// the last keystroke to the updated preview (default picture, and over a background), Run to
// the new menu's first lit frame, a 12-megapixel JPEG dropped to its preview, and what opening
// the editor downloads (as served, and each file gzip -9).
// Usage: node tests/web/editor-measure.js [RUNS]   (after make web)
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { site, startBrowser, openPage, clickToLitMenu } = require("./browser.js");

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const waitMs = 120000;

async function settled(page) {
    await page.waitForFunction(
        () => {
            const e = window.menuEditor;
            return e && !e.busy && !e.changingBackground && e.pending === null && e.previews;
        },
        { timeout: waitMs, polling: 5 },
    );
}

// Types one character at the end of item 1's label; milliseconds from the key to the preview.
async function keystroke(page, character) {
    const at = await page.$eval("#editor-menu", (area) => area.value.indexOf("\n", area.value.indexOf("label =")));
    await page.focus("#editor-menu");
    await page.$eval("#editor-menu", (area, n) => area.setSelectionRange(n, n), at);
    const typedAt = await page.evaluate(() => performance.now());
    await page.keyboard.type(character);
    await settled(page);
    return (await page.evaluate(() => window.menuEditor.madeAt)) - typedAt;
}

// Drops a width x height JPEG made in the page; milliseconds from the drop to the preview.
async function dropJpeg(page, width, height) {
    return page.evaluate(
        async (w, h) => {
            const canvas = new OffscreenCanvas(w, h);
            const context = canvas.getContext("2d");
            const gradient = context.createLinearGradient(0, 0, w, h);
            gradient.addColorStop(0, "#d06030");
            gradient.addColorStop(1, "#3050d0");
            context.fillStyle = gradient;
            context.fillRect(0, 0, w, h);
            for (let n = 0; n < 400; ++n) {
                context.fillStyle = `hsl(${n * 37} 70% 50%)`;
                context.fillRect((n * 7919) % w, (n * 104729) % h, w / 20, h / 20);
            }
            const blob = await canvas.convertToBlob({ type: "image/jpeg", quality: 0.92 });
            const transfer = new DataTransfer();
            transfer.items.add(new File([blob], "photo.jpg", { type: "image/jpeg" }));
            const editor = window.menuEditor;
            const before = editor.madeAt;
            const droppedAt = performance.now();
            document.getElementById("editor").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
            while (editor.madeAt === before || editor.busy) await new Promise((r) => setTimeout(r, 5));
            const madeAt = editor.madeAt;
            while (editor.changingBackground) await new Promise((r) => setTimeout(r, 5));
            return madeAt - droppedAt;
        },
        width,
        height,
    );
}

(async () => {
    const runs = Number(process.argv[2] || 5);
    const chromium = await startBrowser();
    const figures = { plain: [], background: [], run: [], jpeg: [], opened: [] };
    try {
        for (let run = 0; run < runs; ++run) {
            const { page, close } = await openPage(chromium);
            let opened = 0;
            page.on("response", (response) => {
                if (response.url().includes("/editor/")) opened += Number(response.headers()["content-length"] || 0);
            });
            await page.click("#open-editor");
            await settled(page);
            figures.opened.push(opened);
            figures.plain.push(await keystroke(page, "a"));
            const { clickedAt, litAt } = await clickToLitMenu(page, () => page.click("#editor-run"), waitMs);
            figures.run.push(litAt - clickedAt);
            figures.jpeg.push(await dropJpeg(page, 4000, 3000));
            figures.background.push(await keystroke(page, "b"));
            console.log(`run ${run + 1}: keystroke to preview ${Math.round(figures.plain[run])} ms, ` +
                `over a background ${Math.round(figures.background[run])} ms; Run to the first lit frame ` +
                `${Math.round(figures.run[run])} ms; 12-megapixel JPEG to preview ${Math.round(figures.jpeg[run])} ms; ` +
                `opening the editor downloaded ${figures.opened[run]} bytes`);
            await close();
        }
    } finally {
        await chromium.close();
    }
    const editor = path.join(site, "editor");
    let raw = 0;
    let gzip = 0;
    for (const name of fs.readdirSync(editor).filter((n) => !n.endsWith(".txt"))) {
        const bytes = fs.readFileSync(path.join(editor, name));
        raw += bytes.length;
        gzip += zlib.gzipSync(bytes, { level: 9 }).length;
    }
    const m = (key) => Math.round(median(figures[key]));
    console.log(`median of ${runs}: keystroke to preview ${m("plain")} ms (over a background ${m("background")} ms); ` +
        `Run to the first lit frame ${m("run")} ms; 12-megapixel JPEG to preview ${m("jpeg")} ms; ` +
        `opening the editor downloads ${m("opened")} bytes; the editor's files ${raw} bytes, ${gzip} gzip -9`);
})().catch((error) => {
    console.error(error);
    process.exit(1);
});
