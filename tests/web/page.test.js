// The web page in Debian's Chromium, driven headless by puppeteer-core: the page served by
// web/serve.js from build/web (make web) boots DOS, runs TAMROK from the demo disk, and takes
// the visitor's clicks, keys and taps. Screenshots go to build/web-test/.
//
// The emulated screen is read back from the page's canvas: 320x200 in the menu, 640x400 (80x25
// cells of 8x16) in text mode. Every wait is on what the screen shows, with generous timeouts.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { site, disk, markers, startBrowser, openPage, clickToLitMenu } = require("./browser.js");

const shots = path.resolve(process.env.WEB_TEST_OUT || path.join(site, "..", "web-test"));
const waitMs = 90000;

let chromium;
before(async () => {
    for (const item of [1, 2, 3, 4]) assert.ok(markers[item].length > 0, `item ${item} has no marker`);
    fs.mkdirSync(shots, { recursive: true });
    for (const name of fs.readdirSync(shots)) if (name.endsWith(".png")) fs.rmSync(path.join(shots, name));
    chromium = await startBrowser();
});
after(async () => {
    if (chromium) await chromium.close();
});

// The files of a ZIP archive, {name: Buffer}, from its central directory.
function unzip(zip) {
    const files = {};
    const end = zip.lastIndexOf("PK\x05\x06");
    assert.ok(end >= 0, "not a ZIP archive");
    for (let n = 0, at = zip.readUInt32LE(end + 16); n < zip.readUInt16LE(end + 10); ++n) {
        const method = zip.readUInt16LE(at + 10);
        const size = zip.readUInt32LE(at + 20);
        const name = zip.toString("latin1", at + 46, at + 46 + zip.readUInt16LE(at + 28));
        const local = zip.readUInt32LE(at + 42);
        const start = local + 30 + zip.readUInt16LE(local + 26) + zip.readUInt16LE(local + 28);
        const data = zip.subarray(start, start + size);
        files[name] = method === 8 ? zlib.inflateRawSync(data) : Buffer.from(data);
        at += 46 + zip.readUInt16LE(at + 28) + zip.readUInt16LE(at + 30) + zip.readUInt16LE(at + 32);
    }
    return files;
}

// The canvas as {width, height, data} (RGBA).
async function screenOf(page) {
    const { width, height, data } = await page.evaluate(() => {
        const canvas = document.getElementById("canvas");
        const bytes = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        let text = "";
        for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        return { width: canvas.width, height: canvas.height, data: btoa(text) };
    });
    return { width, height, data: Buffer.from(data, "base64") };
}

const isWhite = (image, [x, y]) => {
    const i = 4 * (y * image.width + x);
    return image.data[i] > 240 && image.data[i + 1] > 240 && image.data[i + 2] > 240;
};
const isMenu = (image) => image.width === 320 && image.height === 200;
const isText = (image) => image.width === 640 && image.height === 400;
// An item is lit when its whole marker is white.
const litItems = (image) => [1, 2, 3, 4].filter((item) => markers[item].every((p) => isWhite(image, p)));

// The 25 text rows, each as a string of its pixels' colours, from column `from` to `to`;
// "" for a row of background only.
function textRows(image, from = 0, to = 80) {
    const rows = [];
    for (let row = 0; row < 25; ++row) {
        const parts = [];
        let lit = false;
        for (let y = row * 16; y < row * 16 + 16; ++y) {
            for (let x = from * 8; x < to * 8; ++x) {
                const i = 4 * (y * image.width + x);
                const value = (image.data[i] << 16) | (image.data[i + 1] << 8) | image.data[i + 2];
                if (value !== 0) lit = true;
                parts.push(value.toString(16));
            }
        }
        rows.push(lit ? parts.join(",") : "");
    }
    return rows;
}
const lastLine = (rows) => rows.reduce((last, row, i) => (row ? i : last), -1);

async function waitForScreen(page, check, what) {
    const deadline = Date.now() + waitMs;
    for (;;) {
        const image = await screenOf(page);
        if (check(image)) return image;
        if (Date.now() > deadline) {
            await page.screenshot({ path: path.join(shots, "failed.png"), fullPage: true });
            throw new Error(`the screen did not show ${what} (see ${shots}/failed.png)`);
        }
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
}

const menuWithLit = (item) => (image) => isMenu(image) && litItems(image).join() === String(item);

// The DOS prompt "C:\>" as its 4 cells' pixels: only the rows' first 4 cells count, the
// cursor after them blinks.
const promptCells = (image, row) => textRows(image, 0, 4)[row];
// The screen once a program or the menu has ended: text mode, the prompt on the last line
// with nothing after it but the cursor.
const atPrompt = (image) => {
    if (!isText(image)) return false;
    const rows = textRows(image);
    const last = lastLine(rows);
    return last >= 0 && textRows(image, 5, 80)[last] === "" && textRows(image, 0, 4)[last] !== "";
};

// Keys through the page's keyboard: held long enough for the emulator to see each one.
async function press(page, key, { shift = false } = {}) {
    if (shift) await page.keyboard.down("ShiftLeft");
    await page.keyboard.press(key, { delay: 60 });
    if (shift) await page.keyboard.up("ShiftLeft");
    await new Promise((resolve) => setTimeout(resolve, 60));
}
// Whether the text cell shows a character: a lit pixel above the cursor's lines (14 and 15).
function glyphShown(image, row, column) {
    if (!isText(image)) return false;
    for (let y = row * 16; y < row * 16 + 14; ++y) {
        for (let x = column * 8; x < column * 8 + 8; ++x) {
            const i = 4 * (y * image.width + x);
            if (image.data[i] || image.data[i + 1] || image.data[i + 2]) return true;
        }
    }
    return false;
}

// Types a command at the DOS prompt on text row `row`, each character once the one before
// shows on the screen, so that none is lost while DOS is slow to read them; then Enter.
async function typeCommand(page, row, text) {
    const codes = { " ": "Space", ",": "Comma", ".": "Period", "[": "BracketLeft", "]": "BracketRight" };
    for (const [i, c] of [...text].entries()) {
        if (c === ":") await press(page, "Semicolon", { shift: true });
        else if (/[A-Z]/.test(c)) await press(page, `Key${c}`, { shift: true });
        else if (/[a-z]/.test(c)) await press(page, `Key${c.toUpperCase()}`);
        else if (/[0-9]/.test(c)) await press(page, `Digit${c}`);
        else await press(page, codes[c]);
        if (c !== " ") await waitForScreen(page, (image) => glyphShown(image, row, 4 + i), `"${c}" typed`);
    }
    await press(page, "Enter");
}

// Clicks the start control and waits for the menu with item 1 lit; returns the page's own
// timings of the click and of the first lit frame.
async function start(page, click) {
    const timing = await clickToLitMenu(page, click, waitMs);
    await waitForScreen(page, menuWithLit(1), "the menu with item 1 lit");
    return timing;
}

let keyedEnd = null;

test("keyboard: start, Down, Down, Enter runs item 3's program; Restart, then Esc ends at the DOS prompt", async () => {
    const { page, seen, close } = await openPage(chromium);
    assert.ok(await page.$eval("#start", (b) => !b.hidden && b.offsetWidth > 0), "no start control");
    // On a screen without touch the on-screen keys stay hidden.
    assert.equal(await page.$eval("#touch", (e) => getComputedStyle(e).display), "none");
    const canvasStyle = await page.$eval("#canvas", (c) => {
        const box = c.getBoundingClientRect();
        return { ratio: box.width / box.height, rendering: getComputedStyle(c).imageRendering };
    });
    assert.ok(Math.abs(canvasStyle.ratio - 4 / 3) < 0.01, `screen ratio ${canvasStyle.ratio}`);
    assert.match(canvasStyle.rendering, /pixelated|crisp-edges/);
    await page.screenshot({ path: path.join(shots, "0-start.png"), fullPage: true });

    const timing = await start(page, () => page.click("#start"));
    assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
    await page.screenshot({ path: path.join(shots, "1-menu-item1.png"), fullPage: true });

    const scrolled = await page.evaluate(() => scrollY);
    await press(page, "ArrowDown");
    await press(page, "ArrowDown");
    await waitForScreen(page, menuWithLit(3), "the menu with item 3 lit");
    // The arrows went to DOS, not to the page, which is longer than the window.
    assert.ok(await page.evaluate(() => document.documentElement.scrollHeight > innerHeight + scrollY));
    assert.equal(await page.evaluate(() => scrollY), scrolled);
    await page.screenshot({ path: path.join(shots, "2-menu-item3.png"), fullPage: true });
    // The speaker's sounds reach the page's audio, which runs after the click.
    assert.equal(await page.evaluate(() => window.menuPage.audio.state), "running");
    await page.waitForFunction(() => window.menuPage.soundPeak > 0.01, { timeout: waitMs });

    await press(page, "Enter");
    const ran = await waitForScreen(page, atPrompt, "the DOS prompt after the program");
    keyedEnd = ran;
    await page.screenshot({ path: path.join(shots, "3-program-line.png"), fullPage: true });
    const prompt = promptCells(ran, lastLine(textRows(ran)));

    // The program's line is pixel for pixel the line DOS prints for `echo` of its text.
    const line = "This is zvfile03, a target program. Arguments: []";
    await typeCommand(page, lastLine(textRows(ran)), `echo ${line}`);
    const echoed = await waitForScreen(
        page,
        (image) => atPrompt(image) && textRows(image).filter((row) => row !== "").length >= textRows(ran).filter((row) => row !== "").length + 2,
        "the echoed line");
    await page.screenshot({ path: path.join(shots, "3-echo.png"), fullPage: true });
    const rows = textRows(echoed);
    const end = lastLine(rows);
    const echoRow = rows.slice(0, end).reduce((last, row, i) => (row ? i : last), -1);
    const programRow = rows.indexOf(rows[echoRow]);
    assert.ok(programRow >= 0 && programRow < echoRow - 1, `the program's line "${line}" is not on the screen`);

    // A second run through Restart: Esc leaves the menu for a cleared screen and the prompt.
    await page.click("#restart");
    await waitForScreen(page, menuWithLit(1), "the menu after Restart");
    await press(page, "Escape");
    const quit = await waitForScreen(page, atPrompt, "the DOS prompt after Esc");
    await page.screenshot({ path: path.join(shots, "4-esc-prompt.png"), fullPage: true });
    const quitRows = textRows(quit);
    assert.equal(promptCells(quit, lastLine(quitRows)), prompt);
    assert.deepEqual(quitRows.filter((row) => row !== "").length, 1, "more than the prompt on the screen after Esc");

    // Fullscreen shows the player (the screen and its buttons); the same button leaves it.
    const fullscreen = () => page.evaluate(() => document.fullscreenElement && document.fullscreenElement.id);
    await page.click("#fullscreen");
    await page.waitForFunction(() => document.fullscreenElement, { timeout: waitMs });
    assert.equal(await fullscreen(), "player");
    await page.click("#fullscreen");
    await page.waitForFunction(() => !document.fullscreenElement, { timeout: waitMs });

    // The download link gives the disk: every file of the disk folder, byte for byte.
    const zip = await page.$eval("#download", async (a) => {
        const response = await fetch(a.href);
        return { type: response.headers.get("content-type"), base64: btoa(String.fromCharCode(...new Uint8Array(await response.arrayBuffer()))) };
    });
    assert.equal(zip.type, "application/zip");
    const files = unzip(Buffer.from(zip.base64, "base64"));
    assert.deepEqual(Object.keys(files).sort(), fs.readdirSync(disk).sort());
    for (const name of fs.readdirSync(disk)) assert.ok(files[name].equals(fs.readFileSync(path.join(disk, name))), name);

    assert.deepEqual(seen.outside, []);
    assert.deepEqual(seen.errors, []);
    console.log(`# page: first lit menu frame ${Math.round(timing.litAt)} ms after navigation start ` +
        `(start clicked at ${Math.round(timing.clickedAt)} ms); ${seen.bytes} bytes in ${seen.requests} responses`);
    await close();
});

test("touch: the on-screen Down, Down, Enter do what the keys do", async () => {
    const { page, seen, close } = await openPage(chromium, { touch: true });
    assert.notEqual(await page.$eval("#touch", (e) => getComputedStyle(e).display), "none");
    await start(page, () => page.tap("#start"));
    await page.tap('#touch [data-key="Down"]');
    await waitForScreen(page, menuWithLit(2), "the menu with item 2 lit");
    await page.tap('#touch [data-key="Down"]');
    await waitForScreen(page, menuWithLit(3), "the menu with item 3 lit");
    await page.screenshot({ path: path.join(shots, "5-touch-item3.png"), fullPage: true });
    await page.tap('#touch [data-key="Enter"]');
    const ran = await waitForScreen(page, atPrompt, "the DOS prompt after the program");
    await page.screenshot({ path: path.join(shots, "6-touch-program-line.png"), fullPage: true });
    if (keyedEnd) {
        // The same screen as after the keys, the blinking cursor aside.
        assert.deepEqual(textRows(ran, 0, 4), textRows(keyedEnd, 0, 4));
        assert.deepEqual(textRows(ran, 5, 80), textRows(keyedEnd, 5, 80));
    }
    assert.deepEqual(seen.outside, []);
    assert.deepEqual(seen.errors, []);
    await close();
});

test("without an audio worklet (a page served over plain http from another host) DOS runs without sound", async () => {
    const { page, seen, close } = await openPage(chromium, {
        before: (p) => p.evaluateOnNewDocument(() => {
            Object.defineProperty(BaseAudioContext.prototype, "audioWorklet", { get: () => undefined });
        }),
    });
    await start(page, () => page.click("#start"));
    await press(page, "ArrowDown");
    await waitForScreen(page, menuWithLit(2), "the menu with item 2 lit");
    assert.equal(await page.evaluate(() => window.menuPage.soundPeak), 0);
    assert.match(await page.$eval("#sound-note", (e) => e.textContent), /plays no sound here/);
    assert.deepEqual(seen.outside, []);
    assert.deepEqual(seen.errors, []);
    await close();
});
