// End-to-end tests of MENU.COM in a DOS emulator: what the user sees and gets.
//
// Each test runs a batch file on a fresh emulated PC. Keys are either typed ahead into the
// BIOS keyboard buffer by STUFF.COM or sent as key events while the menu is on screen.
// SCRDUMP.COM writes the text screen and the cursor to SCREEN.TXT after the program; the
// exit code lands in EL.TXT.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { runDos, exitCodeLines, press, waitForScreen, pixel, Key, sleep, buildFile } = require("./emu.js");

const picture = buildFile("tests/PICTURE.PCX");
const programs = () => ({
    "MENU.COM": buildFile("MENU.COM"),
    "STUFF.COM": buildFile("tests/STUFF.COM"),
    "SCRDUMP.COM": buildFile("tests/SCRDUMP.COM"),
    "ORDER.EXE": buildFile("tests/ORDERT.COM"),
    "ATTR.COM": buildFile("tests/ATTR.COM"),
    "GFXMODE.COM": buildFile("tests/GFXMODE.COM"),
});

// Key words for STUFF.COM: scan code and character.
const Typed = { Down: "5000", Up: "4800", Enter: "1C0D", Esc: "011B", Two: "0332", Four: "0534" };

const vectorsKept = "1B same\r\n23 same\r\n24 same\r\n";

const scriptFor = (item) =>
    item === 0
        ? "@echo off\r\n"
        : `@echo off\r\nzvfile0${item} %1 %2 %3\r\nzvfile00 %1 %2 %3\r\n`;

// Runs MENU with the given command tail after `before` batch lines; returns the files, the
// exit code and the text screen's lines with the cursor line split off.
async function runMenu({ tail = "tamrok", before = ["cls"], files = {}, typed = [], interact, withPicture = true }) {
    const all = { ...programs(), ...files };
    if (withPicture && !all["SCREEN_1.ZV0"]) all["SCREEN_1.ZV0"] = picture;
    const batch = ["@echo off", ...before];
    if (typed.length > 0) batch.push(`STUFF ${typed.join(" ")}`);
    batch.push(`MENU${tail ? " " + tail : ""} > OUT.TXT`, ...exitCodeLines(), "SCRDUMP SCREEN.TXT", "echo %EL%>EL.TXT");
    const { files: out } = await runDos({ files: all, batch, interact });
    const screen = out["SCREEN.TXT"].toString("latin1").split("\r\n");
    const cursor = screen[25].match(/^cursor (\d+) (\d+) mode (\d+) attr (\d+) (\d+)$/);
    return {
        files: out,
        exitCode: Number(out["EL.TXT"].toString().trim()),
        output: out["OUT.TXT"].toString("latin1"),
        screen: screen.slice(0, 25),
        cursor: { row: Number(cursor[1]), column: Number(cursor[2]) },
        mode: Number(cursor[3]),
        attributes: [Number(cursor[4]), Number(cursor[5])],
        script: out["ZVFILE05.BAT"] ? out["ZVFILE05.BAT"].toString("latin1") : null,
    };
}

// The test picture's marker of item j (see make_picture.cpp); the lit item's marker is white.
// DOSBox-X shows mode 13h doubled, as 640x400.
const markerOf = (image, item) => {
    const scale = image.width / 320;
    return pixel(image, 65 * scale, (12 + 46 * (item - 1) + 18) * scale);
};
const isWhite = ([r, g, b]) => r > 240 && g > 240 && b > 240;
const litItems = (image) => [1, 2, 3, 4].filter((item) => isWhite(markerOf(image, item)));
const isGraphics = (image) => image.width * 5 === image.height * 8; // 320x200, 640x400
const menuShown = (image) => isGraphics(image) && litItems(image).length === 1;

test("typical run: Down, Down, Enter lights item 3 and writes its launch script", async () => {
    const seen = {};
    const r = await runMenu({
        interact: async (ci) => {
            seen.first = litItems(await waitForScreen(ci, menuShown));
            await press(ci, Key.Down);
            await press(ci, Key.Down);
            seen.after = litItems(await waitForScreen(ci, (image) => menuShown(image) && litItems(image)[0] === 3));
            // The other items are dimmed, not black.
            const dimmed = markerOf(await ci.screenshot(), 2);
            seen.dimmed = dimmed;
            await press(ci, Key.Enter);
        },
    });
    assert.deepEqual(seen.first, [1]);
    assert.deepEqual(seen.after, [3]);
    assert.ok(seen.dimmed[0] > 60 && seen.dimmed[0] < 200, `dimmed marker ${seen.dimmed}`);
    assert.equal(r.script, scriptFor(3));
    assert.equal(r.exitCode, 0);
    assert.equal(r.output, "");
    // Back in 80x25 text, the screen cleared, the cursor at column 1 of row 25.
    assert.equal(r.mode, 3);
    assert.ok(r.screen.every((line) => line === ""), r.screen.join("|"));
    assert.deepEqual(r.cursor, { row: 25, column: 1 });
});

test("Esc writes a launch script that starts nothing, over a longer old one", async () => {
    const old = Buffer.from("@echo off\r\n" + "rem an older and much longer launch script\r\n".repeat(8));
    const r = await runMenu({ typed: [Typed.Down, Typed.Esc], files: { "ZVFILE05.BAT": old } });
    assert.equal(r.script, scriptFor(0));
    assert.equal(r.exitCode, 0);
});

test("the screen is cleared in the attribute found under the cursor at start, blink bit cleared", async () => {
    // Blinking yellow on blue under the cursor at start.
    const r = await runMenu({ before: ["ATTR 9E"], typed: [Typed.Esc] });
    assert.equal(r.script, scriptFor(0));
    assert.deepEqual(r.attributes, [0x1e, 0x1e]);
    assert.ok(r.screen.every((line) => line === ""), r.screen.join("|"));
});

test("the order item runs order.exe with the memory the menu leaves free, then the menu returns", async () => {
    const r = await runMenu({
        before: ["cls", "order before"],
        typed: [Typed.Four, Typed.Enter, Typed.Enter, Typed.Two, Typed.Enter],
    });
    const runs = r.files["ORDERLOG.TXT"].toString().trim().split("\r\n");
    assert.equal(runs.length, 3, runs.join("\n"));
    const parse = (line) => {
        const m = line.match(/^order block=(\d+) largest=(\d+) window=(\w+) tail=\[(.*)\]$/);
        assert.ok(m, line);
        return { block: Number(m[1]), window: m[3], tail: m[4] };
    };
    const [alone, first, second] = runs.map(parse);
    assert.equal(alone.tail, "before");
    assert.equal(first.tail, "");
    // The menu cleared its picture before the order program's start, while all was black.
    assert.equal(first.window, "zero");
    assert.deepEqual(second, first);
    // The menu keeps its own 64 KiB segment at most: a 16 KiB stack, an 8 KiB heap, its code
    // and data; everything else goes to the order program.
    const kept = alone.block - first.block;
    console.log(`order program's memory block: ${alone.block} bytes alone, ${first.block} from the menu (the menu keeps ${kept})`);
    assert.ok(kept > 0 && kept <= 40000, `the menu kept ${kept} bytes`);
    assert.equal(r.script, scriptFor(2));
    assert.equal(r.exitCode, 0);
});

// Leaving the menu, the screen fades up to white, down to black, and then shows the cleared
// text screen: no frame in between shows the old picture read as text (coloured stripes).
// DOSBox shows mode 13h as 320x200 and text as 640x400.
test("no colour flash at the switch to text mode after the menu", async () => {
    const frames = [];
    await runMenu({
        interact: async (ci) => {
            await waitForScreen(ci, menuShown);
            await press(ci, Key.Esc);
            const deadline = Date.now() + 10000;
            while (Date.now() < deadline && !(frames.length > 0 && frames[frames.length - 1].width === 640)) {
                const image = await ci.screenshot().catch(() => null);
                if (image) frames.push(image);
                await sleep(5);
            }
        },
    });
    const coloured = (image) => {
        let n = 0;
        for (let i = 0; i < image.data.length; i += 4) {
            if (image.data[i] !== image.data[i + 1] || image.data[i + 1] !== image.data[i + 2]) ++n;
        }
        return n;
    };
    const white = frames.findIndex((image) => image.width === 320 && coloured(image) === 0);
    assert.ok(white >= 0, "the fade never reached white");
    assert.equal(frames[frames.length - 1].width, 640, "text mode never came");
    const flashes = frames.slice(white).map(coloured).filter((n) => n > 0);
    assert.deepEqual(flashes, [], `${flashes.length} coloured frames after the fade`);
});

for (const [name, tail] of [
    ["no argument", ""],
    ["another argument", "tamrokx"],
    ["the argument in second place", "x tamrok"],
]) {
    test(`${name}: the usage lines, no launch script`, async () => {
        const r = await runMenu({ tail, typed: [Typed.Esc] });
        assert.deepEqual(r.screen.slice(0, 4), ["", "Please type TAMROK to begin.", "", ""]);
        assert.deepEqual(r.cursor, { row: 4, column: 1 });
        assert.equal(r.script, null);
        assert.equal(r.exitCode, 0);
    });
}

test("cursor below the top row: no menu, a launch script that starts nothing", async () => {
    // Were the menu shown, the typed keys would choose item 2.
    const r = await runMenu({ before: ["cls", "echo ABOVE"], typed: [Typed.Two, Typed.Enter] });
    assert.equal(r.script, scriptFor(0));
    assert.equal(r.exitCode, 0);
    assert.equal(r.screen[0], "ABOVE");
    assert.deepEqual(r.cursor, { row: 25, column: 1 });
});

test("started in a graphics mode, it switches to text mode with the cursor on the top row and shows the menu", async () => {
    // In mode 13h with the cursor on row 6: without the switch the menu would be skipped.
    const r = await runMenu({ before: ["GFXMODE"], typed: [Typed.Two, Typed.Enter] });
    assert.equal(r.script, scriptFor(2));
    assert.equal(r.exitCode, 0);
    assert.equal(r.mode, 3);
    // The screen the menu leaves is in the attribute of the BIOS's mode switch, light grey.
    assert.deepEqual(r.attributes, [7, 7]);
});

const report = (code) => new RegExp(`^Runtime error ${String(code).padStart(3, "0")} at [0-9A-F]{4}:[0-9A-F]{4}\\.\\r\\n$`);

for (const c of [
    { name: "missing picture", code: 2, withPicture: false },
    { name: "truncated picture", code: 100, files: { "SCREEN_1.ZV0": picture.subarray(0, 128 + 2000) } },
    { name: "launch script that cannot be written (a directory of that name)", code: 5, before: ["cls", "md ZVFILE05.BAT"], typed: [Typed.Esc] },
]) {
    test(`${c.name}: the run-time error report through DOS and exit code ${c.code}`, async () => {
        const r = await runMenu({ withPicture: c.withPicture !== false, files: c.files || {}, before: c.before, typed: c.typed || [] });
        assert.match(r.output, report(c.code));
        assert.equal(r.exitCode, c.code);
        assert.equal(r.script, null);
        // Reported in text mode.
        assert.equal(r.mode, 3);
    });
}

// The emulators never raise critical errors on their drives, so RUNREC.COM /W plays a
// write-protected disk for the menu: creating the launch script raises one.
test("write-protected disk: the critical error is failed without a prompt, run-time error 150", async () => {
    const { files } = await runDos({
        files: { "MENU.COM": buildFile("MENU.COM"), "RUNREC.COM": buildFile("tests/RUNREC.COM") },
        // The cursor below the top row: the menu is skipped and the launch script written.
        batch: ["@echo off", "cls", "echo above", "RUNREC /W MENU.COM tamrok > OUT.TXT"],
    });
    assert.equal(files["CRITICAL.TXT"].toString().trim(), "answer 3");
    assert.equal(files["EL.TXT"].toString().trim(), "150 0");
    assert.match(files["OUT.TXT"].toString("latin1"), report(150));
    assert.doesNotMatch(files["SCREEN.TXT"].toString("latin1"), /Abort|Retry|Fail/i);
    assert.equal(files["ZVFILE05.BAT"], undefined);
    assert.equal(files["VECTORS.TXT"].toString(), vectorsKept);
});

// A critical error on which the call may not fail (DOS before 3.1, or a call DOS cannot fail):
// DOS ends the program on the handler's answer, putting back only its own vectors. Raised
// here when the menu opens its picture, in graphics mode.
test("critical error that may not fail: DOS ends the menu, which has put back Ctrl-Break and text mode", async () => {
    const { files } = await runDos({
        files: { "MENU.COM": buildFile("MENU.COM"), "RUNREC.COM": buildFile("tests/RUNREC.COM"), "SCREEN_1.ZV0": picture },
        batch: ["@echo off", "cls", "RUNREC /A MENU.COM tamrok > OUT.TXT"],
    });
    assert.equal(files["CRITICAL.TXT"].toString().trim(), "answer 2");
    assert.equal(files["VECTORS.TXT"].toString(), vectorsKept);
    assert.match(files["SCREEN.TXT"].toString("latin1").split("\r\n")[25], / mode 3 /);
    assert.equal(files["ZVFILE05.BAT"], undefined);
});

// Ctrl+Pause: Ctrl-Break on the emulated keyboard.
async function pressCtrlBreak(ci) {
    ci.sendKeyEvent(Key.LeftControl, true);
    await sleep(40);
    await press(ci, Key.Pause);
    ci.sendKeyEvent(Key.LeftControl, false);
}

// The emulator with the keyboard that can send Ctrl-Break (DOSBox-X) ends the batch file
// after it, so RUNREC.COM runs the menu and records its exit code and the screen.
// ATTR.COM rather than cls clears the screen: DOSBox-X's shell can trap while its cls
// writes to the console.
// Also under CLOBBER.COM (see the test of the whole scenario under it, below): the ending by
// Ctrl-Break empties the keyboard buffer, leaves graphics and writes "^C" there.
for (const c of [
    { name: "", before: [] },
    { name: ", under a resident program that changes every register DOS and the BIOS may change", before: ["CLOBBER"] },
]) {
    test(`Ctrl-Break in the menu: ^C, exit code 255, the old launch script untouched${c.name}`, async () => {
        const old = Buffer.from("@echo off\r\nrem the old script\r\n");
        const { files } = await runDos({
            backend: "x",
            doneFile: "SCREEN.TXT",
            files: {
                "MENU.COM": buildFile("MENU.COM"),
                "RUNREC.COM": buildFile("tests/RUNREC.COM"),
                "SCREEN_1.ZV0": picture,
                "ZVFILE05.BAT": old,
                "ATTR.COM": buildFile("tests/ATTR.COM"),
                "CLOBBER.COM": buildFile("tests/CLOBBER.COM"),
            },
            batch: ["@echo off", ...c.before, "ATTR 07", "RUNREC MENU.COM tamrok"],
            interact: async (ci) => {
                await waitForScreen(ci, menuShown);
                await pressCtrlBreak(ci);
            },
        });
        await sleep(200);
        // Exit code 255, ended normally (type 0).
        assert.equal(files["EL.TXT"].toString().trim(), "255 0");
        assert.equal(files["ZVFILE05.BAT"].toString("latin1"), old.toString("latin1"));
        const screen = files["SCREEN.TXT"].toString("latin1").split("\r\n");
        assert.equal(screen[0], "^C");
        assert.match(screen[25], / mode 3 /);
        assert.equal(files["VECTORS.TXT"].toString(), vectorsKept);
    });
}

// The order program runs with the vectors found before the menu started, so Ctrl-C stops it the
// DOS way (DOSBox-X's DOS does; DOSBox's ignores Ctrl-C); the menu then comes back and takes
// Esc. CTRLC.COM, as the order program, records the vectors it finds and whether it was stopped.
test("Ctrl-C stops the order program the DOS way, and the menu comes back", async () => {
    const { files } = await runDos({
        backend: "x",
        files: {
            "MENU.COM": buildFile("MENU.COM"),
            "STUFF.COM": buildFile("tests/STUFF.COM"),
            "CTRLC.COM": buildFile("tests/CTRLC.COM"),
            "ORDER.EXE": buildFile("tests/CTRLC.COM"),
            "ATTR.COM": buildFile("tests/ATTR.COM"),
            "SCREEN_1.ZV0": picture,
        },
        batch: [
            "@echo off",
            "STUFF 2D78", // x: run outside the menu, for the vectors it finds there
            "CTRLC",
            "ATTR 07",
            `STUFF ${Typed.Four} ${Typed.Enter} 2E03 ${Typed.Esc}`, // 4, Enter, Ctrl-C, Esc
            "MENU tamrok",
            ...exitCodeLines(),
            "echo %EL%>EL.TXT",
        ],
    });
    const log = files["CTRLC.TXT"].toString().trim().split("\r\n");
    assert.equal(log.length, 3, log.join("\n"));
    assert.match(log[0], /^vectors 1B=\S+ 23=\S+ 24=\S+$/);
    assert.equal(log[1], "not stopped");
    assert.equal(log[2], log[0]);
    assert.equal(files["EL.TXT"].toString().trim(), "0");
    assert.equal(files["ZVFILE05.BAT"].toString("latin1"), scriptFor(0));
});

// Back from the order program, the menu has its own handlers again: Ctrl-Break ends it with 255.
test("Ctrl-Break in the menu after the order program: ^C, exit code 255", async () => {
    const { files } = await runDos({
        backend: "x",
        doneFile: "SCREEN.TXT",
        files: {
            "MENU.COM": buildFile("MENU.COM"),
            "RUNREC.COM": buildFile("tests/RUNREC.COM"),
            "STUFF.COM": buildFile("tests/STUFF.COM"),
            "ORDER.EXE": buildFile("tests/ORDERT.COM"),
            "ATTR.COM": buildFile("tests/ATTR.COM"),
            "SCREEN_1.ZV0": picture,
        },
        batch: ["@echo off", "ATTR 07", `STUFF ${Typed.Four} ${Typed.Enter}`, "RUNREC MENU.COM tamrok"],
        interact: async (ci) => {
            const deadline = Date.now() + 20000;
            while (!(await ci.fsTree()).nodes.some((n) => n.name.toUpperCase() === "ORDERLOG.TXT")) {
                if (Date.now() > deadline) throw new Error("the order program did not run");
                await sleep(100);
            }
            await waitForScreen(ci, (image) => menuShown(image) && litItems(image)[0] === 4);
            await pressCtrlBreak(ci);
        },
    });
    assert.equal(files["ORDERLOG.TXT"].toString().trim().split("\r\n").length, 1);
    assert.equal(files["EL.TXT"].toString().trim(), "255 0");
    const screen = files["SCREEN.TXT"].toString("latin1").split("\r\n");
    assert.equal(screen[0], "^C");
    assert.equal(files["VECTORS.TXT"].toString(), vectorsKept);
});

// After every way of ending, the Ctrl-Break, Ctrl-C and critical-error vectors hold what they
// held before the menu started.
for (const c of [
    { name: "Esc in the menu", typed: [Typed.Esc], code: "0 0", picture: true },
    { name: "run-time error 2, picture missing", typed: [], code: "2 0", picture: false },
]) {
    test(`interrupt vectors restored after ${c.name}`, async () => {
        const files = {
            "MENU.COM": buildFile("MENU.COM"),
            "RUNREC.COM": buildFile("tests/RUNREC.COM"),
            "STUFF.COM": buildFile("tests/STUFF.COM"),
        };
        if (c.picture) files["SCREEN_1.ZV0"] = picture;
        const batch = ["@echo off", "cls"];
        if (c.typed.length > 0) batch.push(`STUFF ${c.typed.join(" ")}`);
        batch.push("RUNREC MENU.COM tamrok");
        const { files: out } = await runDos({ files, batch, doneFile: "SCREEN.TXT" });
        assert.equal(out["EL.TXT"].toString().trim(), c.code);
        assert.equal(out["VECTORS.TXT"].toString(), vectorsKept);
    });
}

// The demo disk's TAMROK.BAT runs the launch script only after a normal end: a menu stopped by
// a run-time error or Ctrl-Break leaves an older script behind, which must not start.
const tamrok = fs.readFileSync(path.join(__dirname, "TAMROK.BAT"));
for (const c of [
    { name: "Two, Enter: the new launch script runs with the arguments", typed: [Typed.Two, Typed.Enter], picture: true, ran: { "RAN2.TXT": "ARG" } },
    { name: "picture missing: the old launch script does not run", typed: [], picture: false, ran: {} },
]) {
    test(`TAMROK.BAT, ${c.name}`, async () => {
        const files = {
            "MENU.COM": buildFile("MENU.COM"),
            "STUFF.COM": buildFile("tests/STUFF.COM"),
            "TAMROK.BAT": tamrok,
            "ZVFILE05.BAT": Buffer.from("@echo off\r\necho old>OLD.TXT\r\n"),
            "ZVFILE02.BAT": Buffer.from("@echo off\r\necho %1>RAN2.TXT\r\n"),
        };
        if (c.picture) files["SCREEN_1.ZV0"] = picture;
        const batch = ["@echo off"];
        if (c.typed.length > 0) batch.push(`STUFF ${c.typed.join(" ")}`);
        batch.push("call TAMROK ARG");
        const { files: out } = await runDos({ files, batch });
        const ran = {};
        for (const name of ["OLD.TXT", "RAN2.TXT"]) {
            if (out[name]) ran[name] = out[name].toString("latin1").trim();
        }
        assert.deepEqual(ran, c.ran);
    });
}

// A disk that is full after 20 bytes: DOS writes what fits and says how much; the menu reports
// error 101 and leaves the script as far as it got.
test("disk full while writing the launch script: run-time error 101, the script truncated", async () => {
    const { files } = await runDos({
        files: {
            "MENU.COM": buildFile("MENU.COM"),
            "RUNREC.COM": buildFile("tests/RUNREC.COM"),
            "STUFF.COM": buildFile("tests/STUFF.COM"),
            "SCREEN_1.ZV0": picture,
        },
        batch: ["@echo off", "cls", `STUFF ${Typed.Enter}`, "RUNREC /F MENU.COM tamrok > OUT.TXT"],
        doneFile: "SCREEN.TXT",
    });
    assert.equal(files["EL.TXT"].toString().trim(), "101 0");
    assert.match(files["OUT.TXT"].toString("latin1"), report(101));
    assert.equal(files["ZVFILE05.BAT"].toString("latin1"), "@echo off\r\nzvfile01 ");
    assert.equal(files["VECTORS.TXT"].toString(), vectorsKept);
});

// The test picture's colour classes (see make_picture.cpp): the item bars, their markers and
// the grey stripes. The decoded picture is exact when every pixel shows its class's colour.
const pictureClass = (x, y) => {
    for (let item = 1; item <= 4; ++item) {
        const top = 12 + 46 * (item - 1);
        if (x >= 40 && x < 280 && y >= top && y < top + 36) {
            return 32 * item + (x >= 50 && x < 80 && y >= top + 8 && y < top + 28 ? 1 : 2);
        }
    }
    return 8 + Math.floor(x / 40);
};
const pictureExact = (image) => {
    const scale = image.width / 320;
    const colours = new Map();
    for (let y = 0; y < 200; ++y) {
        for (let x = 0; x < 320; ++x) {
            const colour = pixel(image, x * scale, y * scale).join(",");
            const known = colours.get(pictureClass(x, y));
            if (known === undefined) colours.set(pictureClass(x, y), colour);
            else if (known !== colour) return false;
        }
    }
    return true;
};

const colourCount = (image) => {
    const colours = new Set();
    for (let i = 0; i < image.data.length; i += 4) colours.add(image.data.slice(i, i + 3).join(","));
    return colours.size;
};

// The test picture with every pixel a literal byte (64,897 bytes): its decoding reads the file
// in eight blocks, so that the loader's refills run while it writes the display.
const literalPicture = (() => {
    const pixels = [];
    for (let y = 0; y < 200; ++y) for (let x = 0; x < 320; ++x) pixels.push(pictureClass(x, y));
    return Buffer.concat([picture.subarray(0, 128), Buffer.from(pixels), picture.subarray(picture.length - 769)]);
})();

// The whole scenario on one PC, under CLOBBER.COM (resident, changing on the way back from
// every DOS, video and keyboard call each register those may change) when hostile: the menu
// with its picture, keys, the order item and back, Esc; a choice typed ahead; the picture cut
// short, which ends in run-time error 100. RUNREC.COM runs each and records its exit code,
// the vectors and the screen after; ORDER.EXE (ORDERT.COM) records the free memory before,
// as the order item, and after each. Returns what the runs left, with memory as differences.
async function scenario(hostile) {
    const seen = {};
    const parts = ["A", "B", "C"];
    const keep = (part) => [`ren EL.TXT EL${part}.TXT`, `ren VECTORS.TXT VEC${part}.TXT`, `ren SCREEN.TXT SCR${part}.TXT`];
    const { files } = await runDos({
        files: {
            ...programs(),
            "RUNREC.COM": buildFile("tests/RUNREC.COM"),
            "CLOBBER.COM": buildFile("tests/CLOBBER.COM"),
            "SCREEN_1.ZV0": literalPicture,
            "SHORT.ZV0": literalPicture.subarray(0, 128 + 20000),
        },
        batch: [
            "@echo off",
            ...(hostile ? ["CLOBBER"] : []),
            "ORDER before",
            "cls",
            "RUNREC MENU.COM tamrok",
            ...keep("A"),
            "ren ZVFILE05.BAT SCRIPTA.BAT",
            "ORDER after",
            "cls",
            `STUFF ${Typed.Two} ${Typed.Enter}`,
            "RUNREC MENU.COM tamrok",
            ...keep("B"),
            "ren ZVFILE05.BAT SCRIPTB.BAT",
            "ORDER after",
            "ren SCREEN_1.ZV0 FULL.ZV0",
            "ren SHORT.ZV0 SCREEN_1.ZV0",
            "cls",
            "RUNREC MENU.COM tamrok > OUT.TXT",
            ...keep("C"),
            "ORDER after",
        ],
        interact: async (ci) => {
            // A screen that does not come says what showed instead.
            const waitForMenu = (test, what) => waitForScreen(ci, test).catch(async (e) => {
                const image = await ci.screenshot().catch(() => null);
                const shown = !image ? "nothing"
                    : `${image.width}x${image.height} in ${colourCount(image)} colours, lit items [${litItems(image)}], picture exact: ${pictureExact(image)}`;
                throw new Error(`${e.message} (${what}); the screen shows ${shown}`);
            });
            const first = await waitForMenu(menuShown, "the menu");
            seen.first = { lit: litItems(first), exact: pictureExact(first) };
            for (let i = 0; i < 3; ++i) await press(ci, Key.Down);
            seen.keys = litItems(await waitForMenu((image) => menuShown(image) && litItems(image)[0] === 4, "item 4 lit"));
            await press(ci, Key.Enter);
            const deadline = Date.now() + 20000;
            const logLines = async () => Buffer.from(await ci.fsReadFile("ORDERLOG.TXT")).toString().trim().split("\r\n").length;
            while ((await logLines()) < 2) {
                if (Date.now() > deadline) throw new Error("the order program did not run");
                await sleep(100);
            }
            const back = await waitForMenu((image) => menuShown(image) && litItems(image)[0] === 4, "the menu back");
            seen.back = { lit: litItems(back), exact: pictureExact(back) };
            await press(ci, Key.Esc);
        },
    });
    const text = (name) => (files[name] ? files[name].toString("latin1") : null);
    const log = text("ORDERLOG.TXT").trim().split("\r\n").map((line) => {
        const m = line.match(/^order block=(\d+) largest=\d+ window=(\w+) tail=\[(.*)\]$/);
        assert.ok(m, line);
        return { block: Number(m[1]), window: m[2], tail: m[3] };
    });
    assert.equal(log.length, 5, text("ORDERLOG.TXT"));
    const [before, order, ...after] = log;
    const result = { seen, order: { window: order.window, tail: order.tail } };
    result.memory = { keptByMenu: before.block - order.block, freedAfter: after.map((a) => a.block - before.block) };
    for (const part of parts) {
        result[part] = { exitCode: text(`EL${part}.TXT`), vectors: text(`VEC${part}.TXT`), screen: text(`SCR${part}.TXT`) };
    }
    result.scripts = [text("SCRIPTA.BAT"), text("SCRIPTB.BAT"), text("ZVFILE05.BAT")];
    // The report names the program's segment, which the resident program moves.
    result.report = text("OUT.TXT").replace(/ at [0-9A-F]{4}:/, " at SSSS:");
    return result;
}

test("a resident program that changes every register DOS and the BIOS may change: the menu behaves the same", async () => {
    const plain = await scenario(false);
    assert.deepEqual(plain.seen, { first: { lit: [1], exact: true }, keys: [4], back: { lit: [4], exact: true } });
    assert.deepEqual(plain.order, { window: "zero", tail: "" });
    assert.deepEqual(plain.memory.freedAfter, [0, 0, 0]);
    assert.deepEqual([plain.A.exitCode, plain.B.exitCode, plain.C.exitCode], ["0 0\r\n", "0 0\r\n", "100 0\r\n"]);
    for (const part of ["A", "B", "C"]) assert.equal(plain[part].vectors, vectorsKept);
    assert.deepEqual(plain.scripts, [scriptFor(0), scriptFor(2), null]);
    assert.match(plain.report, /^Runtime error 100 at SSSS:[0-9A-F]{4}\.\r\n$/);
    const hostile = await scenario(true).catch((e) => {
        e.message = `under CLOBBER.COM: ${e.message}`;
        throw e;
    });
    assert.deepEqual(hostile, plain);
});
