// The web page in Debian's Chromium and Firefox ESR, driven headless by puppeteer-core: the page
// served by web/serve.js from build/web (make web) boots DOS, runs TAMROK from the demo disk,
// and takes the visitor's clicks, keys and taps. Screenshots go to build/web-test/BROWSER/.
//
// The emulated screen is read back from the page's canvas: 320x200 in the menu, 640x400 (80x25
// cells of 8x16) in text mode. Every wait is on what the screen shows, with generous timeouts.
"use strict";
const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { unzip } = require("./zip.js");
const { site, disk, markers, browserKinds, startBrowser, openPage, clickToLitMenu } = require("./browser.js");

const waitMs = 90000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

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

// The serious and critical findings of axe-core on the page as it is, as "rule: element" lines.
async function accessibilityFaults(page) {
    if (!(await page.evaluate(() => typeof axe !== "undefined"))) {
        await page.addScriptTag({ content: fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8") });
    }
    return page.evaluate(async () => {
        const { violations } = await axe.run(document, { resultTypes: ["violations"] });
        return violations
            .filter((v) => v.impact === "serious" || v.impact === "critical")
            .flatMap((v) => v.nodes.map((node) => `${v.id}: ${node.target.join(" ")}`));
    });
}

// Whether the element's box lies wholly inside the window, the page scrolled to its top.
const inWindow = (page, selector) =>
    page.$$eval(selector, (elements) =>
        elements.filter((e) => e.offsetParent !== null).map((e) => {
            const box = e.getBoundingClientRect();
            return { id: e.id || e.textContent.trim(), inside: box.left >= 0 && box.top >= 0 && box.right <= innerWidth + 0.5 && box.bottom <= innerHeight + 0.5 };
        }));

for (const kind of browserKinds) {
    describe(kind, () => {
        const shots = path.resolve(process.env.WEB_TEST_OUT || path.join(site, "..", "web-test"), kind);
        let browser;
        before(async () => {
            for (const item of [1, 2, 3, 4]) assert.ok(markers[item].length > 0, `item ${item} has no marker`);
            fs.mkdirSync(shots, { recursive: true });
            for (const name of fs.readdirSync(shots)) if (name.endsWith(".png")) fs.rmSync(path.join(shots, name));
            browser = await startBrowser(kind);
        });
        after(async () => {
            if (browser) await browser.close();
        });

        async function waitForScreen(page, check, what) {
            const deadline = Date.now() + waitMs;
            for (;;) {
                const image = await screenOf(page);
                if (check(image)) return image;
                if (Date.now() > deadline) {
                    await page.screenshot({ path: path.join(shots, "failed.png") });
                    throw new Error(`the screen did not show ${what} (see ${shots}/failed.png)`);
                }
                await sleep(100);
            }
        }

        // Keys through the page's keyboard: held long enough for the emulator to see each one.
        async function press(page, key, { shift = false } = {}) {
            if (shift) await page.keyboard.down("ShiftLeft");
            await page.keyboard.press(key, { delay: 60 });
            if (shift) await page.keyboard.up("ShiftLeft");
            await sleep(60);
        }

        // Types a command at the DOS prompt on text row `row`, each character once the one
        // before shows on the screen, so that none is lost while DOS is slow to read them;
        // then Enter.
        async function typeCommand(page, row, text) {
            const codes = { " ": " ", ",": "Comma", ".": "Period", "[": "BracketLeft", "]": "BracketRight" };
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

        // Starts the page with `start` and waits for the menu with item 1 lit; returns the
        // page's own timings of the start and of the first lit frame.
        async function start(page, startIt) {
            const timing = await clickToLitMenu(page, startIt, waitMs);
            await waitForScreen(page, menuWithLit(1), "the menu with item 1 lit");
            return timing;
        }

        // Either the speaker is heard, or the page says under the screen that it plays no sound.
        async function heardOrSaid(page) {
            await page.waitForFunction(
                () => window.menuPage.soundPeak > 0.01 || document.getElementById("sound-note").textContent !== "",
                { timeout: waitMs },
            );
            return page.evaluate(() => ({
                audio: window.menuPage.audio.state,
                peak: window.menuPage.soundPeak,
                note: document.getElementById("sound-note").textContent,
            }));
        }

        let keyedEnd = null;

        test("each window size: the screen at 4:3, its buttons and the touch keys fit; the poster shows under the start control", async () => {
            const sizes = [
                // [width, height, touch]
                [1366, 657, false],
                [1280, 800, false],
                [844, 390, true],
                [390, 844, true],
            ];
            for (const [width, height, touch] of sizes) {
                const what = `${width}x${height}${touch ? " touch" : ""}`;
                const { page, seen, close } = await openPage(browser, { viewport: { width, height }, touch });
                // A first touch shows the touch keys where the browser does not say it has touch.
                if (touch) await page.tap("h1");
                await page.waitForFunction(() => window.menuPage.posterAt !== undefined, { timeout: waitMs });
                const box = await page.$eval("#box", (e) => {
                    const r = e.getBoundingClientRect();
                    return { ratio: r.width / r.height, width: r.width };
                });
                assert.ok(Math.abs(box.ratio - 4 / 3) < 0.01, `${what}: screen ratio ${box.ratio}`);
                assert.ok(box.width >= Math.min(width - 40, 440), `${what}: a screen only ${box.width} px wide`);
                const shown = await inWindow(page, "#box, #start, #controls button, #touch button, h1");
                assert.equal(shown.filter((e) => e.id.startsWith("Up") || e.id === "Menu" || e.id === "menu-key").length > 0, touch, `${what}: touch keys`);
                assert.deepEqual(shown.filter((e) => !e.inside).map((e) => e.id), [], `${what}: outside the window`);
                assert.equal(await page.evaluate(() => scrollY), 0);
                // The poster, the disk's own picture, under the start control.
                const poster = await page.$eval("#poster", (img) => ({ hidden: img.hidden, width: img.naturalWidth, height: img.naturalHeight }));
                assert.deepEqual(poster, { hidden: false, width: 320, height: 200 }, what);
                assert.equal(await page.$eval("#start", (b) => document.elementFromPoint(...(() => {
                    const r = b.getBoundingClientRect();
                    return [r.left + r.width / 2, r.top + r.height / 2];
                })()).closest("#start") === b), true, `${what}: the start control is not on top`);
                await page.screenshot({ path: path.join(shots, `0-poster-${what.replace(" ", "-")}.png`) });
                if (width === 1366) assert.deepEqual(await accessibilityFaults(page), [], "accessibility before the start");
                assert.deepEqual(seen.outside, []);
                assert.deepEqual(seen.errors, []);
                await close();
            }
        });

        test("keyboard alone: Tab to the start, Enter, Down, Down, Enter runs item 3's program; Restart, then Esc ends at the DOS prompt", async () => {
            const { page, seen, close } = await openPage(browser);
            // On a screen without touch the on-screen keys stay hidden.
            assert.equal(await page.$eval("#touch", (e) => getComputedStyle(e).display), "none");
            assert.match(await page.$eval("#canvas", (c) => getComputedStyle(c).imageRendering), /pixelated|crisp-edges/);
            // The first stop on the player is the start control, and the next is past the screen.
            const stops = [];
            for (let i = 0; i < 8 && !stops.includes("start"); ++i) {
                await page.keyboard.press("Tab");
                stops.push(await page.evaluate(() => document.activeElement.id));
            }
            assert.equal(stops[stops.length - 1], "start", `tab stops ${stops}`);
            assert.ok(!stops.includes("screen"), `the screen is a tab stop before the start: ${stops}`);
            await page.keyboard.press("Tab");
            assert.equal(await page.evaluate(() => document.activeElement.id), "fullscreen");
            await page.keyboard.down("ShiftLeft");
            await page.keyboard.press("Tab");
            await page.keyboard.up("ShiftLeft");
            assert.equal(await page.evaluate(() => document.activeElement.id), "start");

            const timing = await start(page, () => page.keyboard.press("Enter"));
            assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
            assert.equal(await page.$eval("#poster", (img) => img.hidden), true);
            await page.screenshot({ path: path.join(shots, "1-menu-item1.png"), fullPage: true });

            const scrolled = await page.evaluate(() => scrollY);
            await press(page, "ArrowDown");
            await press(page, "ArrowDown");
            await waitForScreen(page, menuWithLit(3), "the menu with item 3 lit");
            // The arrows went to DOS, not to the page, which is longer than the window.
            assert.ok(await page.evaluate(() => document.documentElement.scrollHeight > innerHeight + scrollY));
            assert.equal(await page.evaluate(() => scrollY), scrolled);
            await page.screenshot({ path: path.join(shots, "2-menu-item3.png") });
            // The speaker's sounds reach the page's audio where the browser runs it; where it
            // does not (headless Firefox has no sound output), the page says so.
            const sound = await heardOrSaid(page);
            if (sound.audio === "running") assert.ok(sound.peak > 0.01, "no sound heard");
            else assert.match(sound.note, /No sound/);
            if (kind === "chromium") assert.equal(sound.audio, "running");
            assert.deepEqual(await accessibilityFaults(page), [], "accessibility once started");

            await press(page, "Enter");
            const ran = await waitForScreen(page, atPrompt, "the DOS prompt after the program");
            keyedEnd = ran;
            await page.screenshot({ path: path.join(shots, "3-program-line.png") });
            const prompt = promptCells(ran, lastLine(textRows(ran)));

            // The program's line is pixel for pixel the line DOS prints for `echo` of its text.
            const line = "This is zvfile03, a target program. Arguments: []";
            await typeCommand(page, lastLine(textRows(ran)), `echo ${line}`);
            const echoed = await waitForScreen(
                page,
                (image) => atPrompt(image) && textRows(image).filter((row) => row !== "").length >= textRows(ran).filter((row) => row !== "").length + 2,
                "the echoed line");
            const rows = textRows(echoed);
            const end = lastLine(rows);
            const echoRow = rows.slice(0, end).reduce((last, row, i) => (row ? i : last), -1);
            const programRow = rows.indexOf(rows[echoRow]);
            assert.ok(programRow >= 0 && programRow < echoRow - 1, `the program's line "${line}" is not on the screen`);

            // Restart through the keyboard: Tab from the screen reaches it past Fullscreen.
            await page.keyboard.press("Tab");
            await page.keyboard.press("Tab");
            assert.equal(await page.evaluate(() => document.activeElement.id), "restart");
            await page.keyboard.press("Enter");
            await waitForScreen(page, menuWithLit(1), "the menu after Restart");
            assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
            await press(page, "Escape");
            const quit = await waitForScreen(page, atPrompt, "the DOS prompt after Esc");
            await page.screenshot({ path: path.join(shots, "4-esc-prompt.png") });
            const quitRows = textRows(quit);
            assert.equal(promptCells(quit, lastLine(quitRows)), prompt);
            assert.deepEqual(quitRows.filter((row) => row !== "").length, 1, "more than the prompt on the screen after Esc");

            // Fullscreen shows the player (the screen and its buttons); the same button, now
            // named for it, leaves it.
            const fullscreen = () => page.evaluate(() => document.fullscreenElement && document.fullscreenElement.id);
            await page.click("#fullscreen");
            await page.waitForFunction(() => document.fullscreenElement, { timeout: waitMs });
            assert.equal(await fullscreen(), "player");
            assert.equal(await page.$eval("#fullscreen", (b) => b.textContent), "Leave fullscreen");
            await page.click("#fullscreen");
            await page.waitForFunction(() => !document.fullscreenElement, { timeout: waitMs });
            assert.equal(await page.$eval("#fullscreen", (b) => b.textContent), "Fullscreen");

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
            console.log(`# ${kind}: first lit menu frame ${Math.round(timing.litAt)} ms after navigation start ` +
                `(started at ${Math.round(timing.clickedAt)} ms); ${seen.bytes} bytes in ${seen.requests} responses`);
            await close();
        });

        test("touch: the on-screen Down, Down, Enter do what the keys do, and Menu brings the menu back", async () => {
            const { page, seen, close } = await openPage(browser, { touch: true, viewport: { width: 390, height: 844 } });
            await start(page, () => page.tap("#start"));
            assert.notEqual(await page.$eval("#touch", (e) => getComputedStyle(e).display), "none");
            assert.equal(await page.$eval("#menu-key", (b) => b.disabled), true, "Menu can be tapped in the menu");
            await page.tap('#touch [data-key="Down"]');
            await waitForScreen(page, menuWithLit(2), "the menu with item 2 lit");
            await page.tap('#touch [data-key="Down"]');
            await waitForScreen(page, menuWithLit(3), "the menu with item 3 lit");
            await page.screenshot({ path: path.join(shots, "5-touch-item3.png") });
            await page.tap('#touch [data-key="Enter"]');
            const ran = await waitForScreen(page, atPrompt, "the DOS prompt after the program");
            await page.screenshot({ path: path.join(shots, "6-touch-program-line.png") });
            if (keyedEnd) {
                // The same screen as after the keys, the blinking cursor aside.
                assert.deepEqual(textRows(ran, 0, 4), textRows(keyedEnd, 0, 4));
                assert.deepEqual(textRows(ran, 5, 80), textRows(keyedEnd, 5, 80));
            }
            await page.waitForFunction(() => !document.getElementById("menu-key").disabled, { timeout: waitMs });
            await page.tap("#menu-key");
            await waitForScreen(page, menuWithLit(1), "the menu again after Menu");
            await page.screenshot({ path: path.join(shots, "7-touch-back-to-menu.png") });
            assert.deepEqual(seen.outside, []);
            assert.deepEqual(seen.errors, []);
            await close();
        });

        test("sound that cannot start: DOS runs all the same, silently, and the page says so", async () => {
            const cases = [
                // [what, change to the browser, what the page says]
                ["no audio worklet (a page served over plain http from another host)", () => {
                    Object.defineProperty(BaseAudioContext.prototype, "audioWorklet", { get: () => undefined });
                }, /plays no sound here: it gives a page the PC speaker only over https or from localhost/],
                ["no sound output: the audio stays suspended, its resume() never settles", () => {
                    window.AudioContext = class extends AudioContext {
                        constructor(...args) {
                            super(...args);
                            super.suspend();
                        }
                        resume() {
                            return new Promise(() => {});
                        }
                    };
                }, /No sound: the browser has not started the page's audio/],
            ];
            for (const [what, change, note] of cases) {
                const { page, seen, close } = await openPage(browser, { before: (p) => p.evaluateOnNewDocument(change) });
                // Space on the start control starts too.
                await page.focus("#start");
                await start(page, () => page.keyboard.press(" "));
                await press(page, "ArrowDown");
                await waitForScreen(page, menuWithLit(2), `${what}: the menu with item 2 lit`);
                assert.equal(await page.evaluate(() => window.menuPage.soundPeak), 0, what);
                await page.waitForFunction(() => document.getElementById("sound-note").textContent !== "", { timeout: waitMs });
                assert.match(await page.$eval("#sound-note", (e) => e.textContent), note, what);
                assert.deepEqual(seen.outside, [], what);
                assert.deepEqual(seen.errors, [], what);
                await close();
            }
        });

        test("a hidden tab pauses the emulator, shown again it goes on; Restarts at once leave one PC", async () => {
            const { page, context, seen, close } = await openPage(browser, {
                // Live emulator workers: those made less those ended.
                before: (p) => p.evaluateOnNewDocument(() => {
                    const Original = window.Worker;
                    window.liveWorkers = 0;
                    window.Worker = class extends Original {
                        constructor(...args) {
                            super(...args);
                            window.liveWorkers += 1;
                        }
                        terminate() {
                            window.liveWorkers -= 1;
                            super.terminate();
                        }
                    };
                }),
            });
            await start(page, () => page.click("#start"));
            const other = await context.newPage();
            await other.goto("about:blank");
            await other.bringToFront();
            await page.waitForFunction(() => document.visibilityState === "hidden" && window.menuPage.paused, { timeout: waitMs });
            // Frames stop once the engine has taken the pause: none in 1.5 s.
            let frames = await page.evaluate(() => window.menuPage.frames);
            for (const deadline = Date.now() + 10000; ;) {
                await sleep(1500);
                const now = await page.evaluate(() => window.menuPage.frames);
                if (now === frames) break;
                assert.ok(Date.now() < deadline, "frames still drawn 10 s after the tab was hidden");
                frames = now;
            }
            await page.bringToFront();
            await other.close();
            await page.waitForFunction((n) => window.menuPage.frames > n + 10, { timeout: waitMs }, frames);
            await press(page, "ArrowDown");
            await waitForScreen(page, menuWithLit(2), "the menu with item 2 lit once shown again");

            assert.equal(await page.evaluate(() => window.liveWorkers), 1);
            // The button twice in one task, then the page's own restart twice.
            await page.evaluate(() => {
                const restart = document.getElementById("restart");
                restart.click();
                restart.click();
                window.menuPage.restartDisk();
                window.menuPage.restartDisk();
            });
            await waitForScreen(page, menuWithLit(1), "the menu after the Restarts");
            await sleep(500);
            assert.equal(await page.evaluate(() => window.liveWorkers), 1, "emulators left running");
            assert.deepEqual(seen.outside, []);
            assert.deepEqual(seen.errors, []);
            await close();
        });
    });
}
