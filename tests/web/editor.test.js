// The page's menu editor in Debian's Chromium: the preview follows the typing, errors are the
// command line's, Run starts the new menu in the player, the downloads hold menu-disk's bytes,
// and the menu survives a reload and a shared link. The command line's files come from
// build/tools/menu-disk (OUTDIR and --image).
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const { execFileSync, spawn, spawnSync } = require("child_process");
const { root, site, startBrowser, openPage, clickToLitMenu, pcxPixels } = require("./browser.js");
const { unzip } = require("./zip.js");

const build = path.resolve(process.env.BUILD_DIR || path.join(root, "build"));
const menuDisk = path.join(build, "tools", "menu-disk");
const waitMs = 90000;
const shots = path.resolve(process.env.WEB_TEST_OUT || path.join(build, "web-test"));

let chromium;
let work;
before(async () => {
    work = fs.mkdtempSync(path.join(os.tmpdir(), "editor-test-"));
    fs.writeFileSync(path.join(work, "bg.png"), makePng(411, 263, false));
    fs.writeFileSync(path.join(work, "opaque.png"), makePng(150, 500, true));
    // Higher than the screen's shape, and big enough to be shrunk while it is read.
    fs.writeFileSync(path.join(work, "tall.png"), makePng(2560, 2400, true));
    chromium = await startBrowser();
});
after(async () => {
    if (chromium) await chromium.close();
    if (work) fs.rmSync(work, { recursive: true, force: true });
});

// A PNG of width x height, 8-bit RGBA, opaque or with see-through and half-transparent parts
// (which the page reads another way).
function makePng(width, height, opaque) {
    const rows = [];
    for (let y = 0; y < height; ++y) {
        const row = Buffer.alloc(1 + 4 * width);
        for (let x = 0; x < width; ++x) {
            const alpha = opaque || (Math.floor(x / 40) + Math.floor(y / 40)) % 3 ? 255 : (x * 3) % 256;
            row.set([(x * 7 + y * 3) % 256, (Math.floor((x * x) / 50) + y) % 256, (y * 5) % 256, alpha], 1 + 4 * x);
        }
        rows.push(row);
    }
    const chunk = (type, data) => {
        const length = Buffer.alloc(4);
        length.writeUInt32BE(data.length);
        const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
        const crc = Buffer.alloc(4);
        crc.writeUInt32BE(zlib.crc32 ? zlib.crc32(body) : crc32(body));
        return Buffer.concat([length, body, crc]);
    };
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header.set([8, 6, 0, 0, 0], 8);
    return Buffer.concat([
        Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
        chunk("IHDR", header),
        chunk("IDAT", zlib.deflateSync(Buffer.concat(rows), { level: 9 })),
        chunk("IEND", Buffer.alloc(0)),
    ]);
}
function crc32(bytes) {
    let crc = ~0;
    for (const byte of bytes) {
        crc ^= byte;
        for (let bit = 0; bit < 8; ++bit) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
    }
    return ~crc >>> 0;
}

const example = () => execFileSync(menuDisk, ["--example"], { encoding: "utf8" });

// Opens the editor and waits until it has made the disk of the menu it shows.
async function openEditor(page) {
    await page.click("#open-editor");
    await settled(page);
}
async function settled(page) {
    await page.waitForFunction(
        () => {
            const e = window.menuEditor;
            return e && !e.busy && !e.changingBackground && e.pending === null && e.text.value.length > 0 && e.previews;
        },
        { timeout: waitMs, polling: 20 },
    );
}
// The whole text replaced, as a paste does.
async function setText(page, text) {
    await page.$eval("#editor-menu", (area, value) => {
        area.value = value;
        area.dispatchEvent(new Event("input"));
    }, text);
    await settled(page);
}
const previewOf = (page, item) =>
    page.evaluate((n) => btoa(String.fromCharCode(...window.menuEditor.previews[n].subarray(0, 60000))), item);

// Every download the page starts, as the bytes of its blob.
async function catchDownloads(page) {
    await page.evaluate(() => {
        window.downloads = [];
        const make = URL.createObjectURL;
        URL.createObjectURL = (blob) => {
            window.downloads.push(blob);
            return make(blob);
        };
    });
}
async function lastDownload(page, click) {
    const count = await page.evaluate(() => window.downloads.length);
    await page.click(click);
    await page.waitForFunction((n) => window.downloads.length > n, { timeout: waitMs }, count);
    const base64 = await page.evaluate(async () => {
        const bytes = new Uint8Array(await window.downloads[window.downloads.length - 1].arrayBuffer());
        let text = "";
        for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        return btoa(text);
    });
    return Buffer.from(base64, "base64");
}

test("typing changes the preview; arrow keys and a click choose the lit item", async () => {
    const { page, seen, close } = await openPage(chromium);
    try {
        await openEditor(page);
        const before = await previewOf(page, 1);
        // Type into item 1's label.
        const at = await page.$eval("#editor-menu", (area) => area.value.indexOf("\n", area.value.indexOf("label =")));
        await page.focus("#editor-menu");
        await page.$eval("#editor-menu", (area, n) => area.setSelectionRange(n, n), at);
        await page.keyboard.type(" XY");
        await settled(page);
        assert.notEqual(await previewOf(page, 1), before, "the preview did not change");
        assert.match(await page.$eval("#editor-message", (e) => e.textContent), /fine/);

        await page.focus("#editor-preview");
        await page.keyboard.press("ArrowDown");
        assert.equal(await page.$eval("#editor-item", (e) => e.textContent), "Item 2 lit");
        await page.keyboard.press("ArrowUp");
        await page.keyboard.press("ArrowUp");
        assert.equal(await page.$eval("#editor-item", (e) => e.textContent), "Item 4 lit");
        // A click on item 3's panel (the default picture's panels lie at x 64 to 255).
        const y3 = await page.evaluate(() => window.menuEditor.items.indexOf(3) / 320 + 4);
        const box = await (await page.$("#editor-preview")).boundingBox();
        await page.mouse.click(box.x + (160 / 320) * box.width, box.y + (y3 / 200) * box.height);
        assert.equal(await page.$eval("#editor-item", (e) => e.textContent), "Item 3 lit");
        assert.deepEqual(seen.outside, []);
        assert.deepEqual(seen.errors, []);
    } finally {
        await close();
    }
});

test("a bad line shows the command line's message, marks the line, and nothing runs", async () => {
    const { page, close } = await openPage(chromium);
    try {
        await openEditor(page);
        const good = example();
        const cases = [
            good.replace(/^\[1\]$/m, "[1]\nlable = Files"),
            good.replace(/^label = .*$/m, `label = ${"W".repeat(40)}`),
        ];
        for (const text of cases) {
            await setText(page, text);
            const file = path.join(work, "bad.txt");
            fs.writeFileSync(file, text);
            const cli = spawnSync(menuDisk, [file, path.join(work, "bad-out")], { encoding: "utf8" });
            const [, line, message] = cli.stderr.match(/^menu-disk: [^\n]*bad\.txt:(\d+): ([^\n]*)/);
            assert.equal(await page.$eval("#editor-message", (e) => e.firstChild.textContent), `${line}: ${message}`);
            assert.equal(await page.$eval(".editor-mark", (e) => (e.hidden ? "" : e.dataset.line)), line);
            assert.equal(await page.$eval("#editor-menu", (e) => e.getAttribute("aria-invalid")), "true");
            for (const id of ["#editor-run", "#editor-zip", "#editor-image"]) {
                assert.ok(await page.$eval(id, (b) => b.disabled), `${id} is not disabled`);
            }
            // The message's button takes the cursor to the line.
            await page.click("#editor-message button");
            const selected = await page.$eval("#editor-menu", (e) => e.value.slice(0, e.selectionStart).split("\n").length);
            assert.equal(String(selected), line);
        }
        await page.$eval("#editor-run", (b) => b.click());
        assert.equal(await page.evaluate(() => window.menuPage.ci), null, "a menu with an error ran");
    } finally {
        await close();
    }
});

test("Run starts the new menu in the player: the emulated screen shows the preview", async () => {
    const { page, close } = await openPage(chromium);
    try {
        await openEditor(page);
        await setText(page, example().replace(/^label = .*$/m, "label = Runs Here").replace(/^title = .*$/m, "title = MY OWN MENU"));
        await clickToLitMenu(page, () => page.click("#editor-run"), waitMs);
        // Outside item 1's panel (which pulses), the emulated screen comes to be the preview
        // with item 1 lit: the title, the other labels and the hint.
        await page.waitForFunction(
            () => {
                const canvas = document.getElementById("canvas");
                if (canvas.width !== 320 || canvas.height !== 200) return false;
                const screen = canvas.getContext("2d").getImageData(0, 0, 320, 200).data;
                const { previews, items } = window.menuEditor;
                for (let i = 0; i < 320 * 200; ++i) {
                    if (items[i] === 1) continue;
                    for (let c = 0; c < 3; ++c) if (Math.abs(screen[4 * i + c] - previews[1][4 * i + c]) > 4) return false;
                }
                return true;
            },
            { timeout: 15000, polling: 50 },
        );
        fs.mkdirSync(shots, { recursive: true });
        await page.screenshot({ path: path.join(shots, "editor-run.png") });
    } finally {
        await close();
    }
});

// menu-disk's folder and floppy image for a menu file naming `picture`, and `focus` when given.
function commandLineDisk(picture, focus) {
    let text = example().replace(/^# background = .*$/m, `background = ${picture}`);
    if (focus) text = text.replace(/^# background-focus = .*$/m, `background-focus = ${focus}`);
    assert.match(text, focus ? /^background-focus = /m : /^background = /m);
    const stem = path.join(work, `${path.parse(picture).name}-${focus || "centre"}`);
    fs.writeFileSync(`${stem}.txt`, text);
    execFileSync(menuDisk, [`${stem}.txt`, `${stem}-out`, "--image", `${stem}.img`]);
    return { text, files: readFolder(`${stem}-out`), image: fs.readFileSync(`${stem}.img`) };
}
const readFolder = (folder) =>
    Object.fromEntries(fs.readdirSync(folder).sort().map((name) => [name, fs.readFileSync(path.join(folder, name))]));

test("the ZIP and the floppy image hold menu-disk's bytes for the same menu file and PNG", async () => {
    const { page, close } = await openPage(chromium);
    try {
        await openEditor(page);
        await catchDownloads(page);
        let zip;
        const screens = {};
        const rows = [
            { picture: "bg.png" }, // half-transparent parts
            { picture: "opaque.png" },
            // The focus comes from the menu file: another crop of the same picture.
            { picture: "tall.png", focus: "top" },
            { picture: "tall.png", focus: "bottom" },
        ];
        let chosen = null;
        for (const { picture, focus } of rows) {
            const row = `${picture} ${focus || ""}`;
            const expected = commandLineDisk(picture, focus);
            await setText(page, expected.text);
            if (picture !== chosen) {
                await (await page.$("#editor-background")).uploadFile(path.join(work, picture));
                await page.waitForFunction((name) => document.getElementById("editor-background-name").textContent === name, { timeout: waitMs }, picture);
                chosen = picture;
            }
            await settled(page);
            zip = unzip(await lastDownload(page, "#editor-zip"));
            assert.deepEqual(Object.keys(zip).sort(), Object.keys(expected.files));
            for (const name in zip) assert.ok(zip[name].equals(expected.files[name]), `${row}: ${name} differs`);
            const image = await lastDownload(page, "#editor-image");
            assert.ok(image.equals(expected.image), `${row}: the floppy image differs`);
            assert.equal((await lastDownload(page, "#editor-file")).toString("utf8"), expected.text);
            screens[row] = zip["SCREEN_1.ZV0"];
        }
        assert.ok(!screens["tall.png top"].equals(screens["tall.png bottom"]), "the focus changes nothing");

        // Unpacked with a file of the user's beside it, the ZIP's folder is menu-disk's own: a
        // rebuild with another title replaces its files without --force and keeps the user's.
        const unpacked = path.join(work, "unpacked");
        fs.mkdirSync(unpacked);
        for (const name in zip) fs.writeFileSync(path.join(unpacked, name), zip[name]);
        fs.writeFileSync(path.join(unpacked, "AUTOEXEC.BAT"), "@echo off\r\n");
        const again = path.join(work, "again.txt");
        fs.writeFileSync(again, example().replace(/^title = .*$/m, "title = REBUILT"));
        execFileSync(menuDisk, [again, unpacked], { stdio: "pipe" });
        const rebuilt = readFolder(unpacked);
        assert.equal(rebuilt["AUTOEXEC.BAT"].toString(), "@echo off\r\n");
        assert.ok(!rebuilt["README.TXT"].equals(zip["README.TXT"]), "the rebuild left README.TXT as it was");

        // Removed, the default picture comes back.
        await page.click("#editor-remove");
        await settled(page);
        const plain = unzip(await lastDownload(page, "#editor-zip"));
        assert.ok(!plain["SCREEN_1.ZV0"].equals(zip["SCREEN_1.ZV0"]));
    } finally {
        await close();
    }
});

// A JPEG with an Exif block saying how the stored picture is turned for showing (6: a quarter
// turn clockwise, as a phone held upright writes it).
function withOrientation(jpeg, orientation) {
    const tiff = [0x4d, 0x4d, 0, 0x2a, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, orientation, 0, 0, 0, 0, 0, 0];
    const body = Buffer.concat([Buffer.from("Exif\0\0", "latin1"), Buffer.from(tiff)]);
    const length = body.length + 2;
    return Buffer.concat([jpeg.subarray(0, 2), Buffer.from([0xff, 0xe1, length >> 8, length & 0xff]), body, jpeg.subarray(2)]);
}

// How far two menu pictures' colours lie apart, per pixel in RGB (0 to 255 per component):
// the mean and the largest.
function colourDistance(a, b) {
    const [p, q] = [pcxPixels(a), pcxPixels(b)];
    let sum = 0;
    let max = 0;
    for (let i = 0; i < p.pixels.length; ++i) {
        let square = 0;
        for (let c = 0; c < 3; ++c) square += (p.palette[3 * p.pixels[i] + c] - q.palette[3 * q.pixels[i] + c]) ** 2;
        sum += Math.sqrt(square);
        max = Math.max(max, Math.sqrt(square));
    }
    return { mean: sum / p.pixels.length, max };
}

test("a JPEG dropped on the editor becomes the background menu-disk makes of it, up to the decoders' rounding", async () => {
    // A photo big enough to be decoded at half size by menu-disk, and the same turned upright.
    const photo = path.join(work, "photo.jpg");
    execFileSync(path.join(build, "tools", "make-photo"), ["3000", "2000", photo]);
    fs.writeFileSync(path.join(work, "upright.jpg"), withOrientation(fs.readFileSync(photo), 6));
    const { page, close } = await openPage(chromium);
    try {
        await openEditor(page);
        const before = await previewOf(page, 1);
        for (const name of ["photo.jpg", "upright.jpg"]) {
            const expected = commandLineDisk(name);
            await setText(page, expected.text);
            const jpeg = fs.readFileSync(path.join(work, name)).toString("base64");
            await page.evaluate(async (file, base64) => {
                const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
                const transfer = new DataTransfer();
                transfer.items.add(new File([bytes], file, { type: "image/jpeg" }));
                document.getElementById("editor").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
            }, name, jpeg);
            await page.waitForFunction((file) => document.getElementById("editor-background-name").textContent === file, { timeout: waitMs }, name);
            await settled(page);
            assert.notEqual(await previewOf(page, 1), before);
            assert.match(await page.$eval("#editor-message", (e) => e.textContent), /fine/);
            const screen = Buffer.from(
                await page.evaluate(() => btoa(String.fromCharCode(...window.menuEditor.last.files.find((f) => f.name === "SCREEN_1.ZV0").bytes))),
                "base64",
            );
            // The browser decodes the whole picture and the page shrinks it; menu-disk has
            // libjpeg decode the photo at half size. Measured: a mean of 0.98 and at most 28
            // for the photo, nearly nothing for the upright one (decoded whole by both); the
            // crop moved by two thirds of a screen row gives a mean of 2.0 and 140 at most.
            const distance = colourDistance(screen, expected.files["SCREEN_1.ZV0"]);
            assert.ok(distance.mean < 1.5 && distance.max < 60, `${name}: ${JSON.stringify(distance)}`);
        }
    } finally {
        await close();
    }
});

test("the link round-trips the menu file, and a reload keeps the menu and the background", async () => {
    const { page, close } = await openPage(chromium);
    let link;
    const text = example().replace(/^title = .*$/m, "title = SHARED MENU");
    try {
        await openEditor(page);
        await setText(page, text);
        await page.click("#editor-link");
        link = await page.$eval("#editor-link-text", (e) => e.value);
        assert.match(link, /#menu=[A-Za-z0-9_-]+$/);

        await (await page.$("#editor-background")).uploadFile(path.join(work, "bg.png"));
        await page.waitForFunction(() => !document.getElementById("editor-remove").disabled, { timeout: waitMs });
        await settled(page);
        await page.reload({ waitUntil: "load" });
        await openEditor(page);
        assert.equal(await page.$eval("#editor-menu", (e) => e.value), text);
        await page.waitForFunction(() => !document.getElementById("editor-remove").disabled, { timeout: waitMs });
    } finally {
        await close();
    }
    // In another browser: the link opens the editor with the menu, without the background.
    const other = await openPage(chromium);
    try {
        await other.page.goto("about:blank");
        await other.page.goto(link, { waitUntil: "load" });
        await settled(other.page);
        assert.equal(await other.page.$eval("#editor-menu", (e) => e.value), text);
        assert.ok(await other.page.$eval("#editor-remove", (b) => b.disabled));
    } finally {
        await other.close();
    }
});

test("a broken link and a file that is not a picture get a message, and the editor works on", async () => {
    fs.writeFileSync(path.join(work, "broken.png"), Buffer.concat([makePng(64, 64, true).subarray(0, 60), Buffer.alloc(100, 0x55)]));
    const { page, close } = await openPage(chromium);
    try {
        await page.goto("about:blank");
        await page.goto(`${chromium.origin}/#menu=bm90LWRlZmxhdGU`, { waitUntil: "load" });
        await settled(page);
        assert.match(await page.$eval("#editor-message", (e) => e.textContent), /link's menu file cannot be read/);
        assert.equal(await page.$eval("#editor-menu", (e) => e.value), example());
        assert.equal(await page.evaluate(() => location.hash), "", "the link's fragment stays in the address");

        await (await page.$("#editor-background")).uploadFile(path.join(work, "broken.png"));
        await page.waitForFunction(() => /cannot be read as a PNG or JPEG/.test(document.getElementById("editor-message").textContent), { timeout: waitMs });
        await settled(page);
        assert.ok(await page.$eval("#editor-remove", (b) => b.disabled));
        assert.ok(!(await page.$eval("#editor-run", (b) => b.disabled)), "Run stays off after a bad picture");
    } finally {
        await close();
    }
});

test("under a sub-path of its host, the page, the editor and Run work, asking nothing elsewhere", async () => {
    // A host whose root is another site, with the page in its folder /menu/.
    const host = path.join(work, "host");
    fs.mkdirSync(host);
    fs.writeFileSync(path.join(host, "index.html"), "<!doctype html><title>another site</title>");
    fs.cpSync(site, path.join(host, "menu"), { recursive: true });
    const server = spawn(process.execPath, [path.join(root, "web", "serve.js"), host, "0"], { stdio: ["ignore", "pipe", "inherit"] });
    const context = await chromium.browser.createBrowserContext();
    try {
        const port = await new Promise((resolve) => {
            server.stdout.on("data", (data) => {
                const m = String(data).match(/http:\/\/localhost:(\d+)\//);
                if (m) resolve(m[1]);
            });
        });
        const base = `http://127.0.0.1:${port}/menu/`;
        const page = await context.newPage();
        await page.setViewport({ width: 800, height: 600 });
        const wrong = [];
        await page.setRequestInterception(true);
        page.on("request", (request) => {
            const url = request.url();
            if (url.startsWith(base) || url.startsWith("blob:") || url.startsWith("data:")) return request.continue();
            wrong.push(url);
            request.abort();
        });
        page.on("response", (response) => {
            if (response.status() >= 400) wrong.push(`${response.status()} ${response.url()}`);
        });
        await page.goto(base, { waitUntil: "load" });
        await openEditor(page);
        await setText(page, example().replace(/^label = .*$/m, "label = Sub Path"));
        await clickToLitMenu(page, () => page.click("#editor-run"), waitMs);
        assert.deepEqual(wrong, []);
    } finally {
        await context.close();
        server.kill();
    }
});

test("the editor works with the keyboard alone", async () => {
    const { page, close } = await openPage(chromium);
    try {
        const tabTo = async (id) => {
            for (let n = 0; n < 40; ++n) {
                if (await page.evaluate((want) => document.activeElement && document.activeElement.id === want, id)) return;
                await page.keyboard.press("Tab");
            }
            assert.fail(`Tab never reaches #${id}`);
        };
        await tabTo("open-editor");
        await page.keyboard.press("Enter");
        await settled(page);
        await tabTo("editor-menu");
        await page.keyboard.down("Control");
        await page.keyboard.press("KeyA");
        await page.keyboard.up("Control");
        await page.keyboard.type("title = KEYS\n[1]\nlabel = One\nrun = a\n[2]\nlabel = Two\nrun = b\n[3]\nlabel = Three\nrun = c\n[4]\nlabel = Four\n");
        await settled(page);
        assert.match(await page.$eval("#editor-message", (e) => e.textContent), /fine/);
        await tabTo("editor-preview");
        await page.keyboard.press("ArrowDown");
        assert.equal(await page.$eval("#editor-item", (e) => e.textContent), "Item 2 lit");
        await tabTo("editor-run");
        await clickToLitMenu(page, () => page.keyboard.press("Enter"), waitMs);
        assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
    } finally {
        await close();
    }
});
