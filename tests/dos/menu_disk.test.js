// End-to-end tests of the disks menu-disk makes: the folder (and once the floppy image) in a
// DOS emulator, started with TAMROK as a user would.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const { runDos, press, waitForScreen, pixel, buildFile } = require("./emu.js");

const menuDisk = process.env.MENU_DISK || path.join(__dirname, "../../build/tools/menu-disk");

// Item 1 changes folder and drive, item 2 writes two lines and measures its memory, item 3
// ends at the prompt, item 4 runs its lines through our ORDER.EXE (and changes folder).
const menuFile = `title = TEST MENU
[1]
label = Elsewhere
run = md SUB1
run = cd SUB1
run = echo one>ONE.TXT
run = z:
run = echo one>C:\\ONE.TXT
[2]
label = Two lines
colour = 200,80,40
run = echo first>>C:\\LOG2.TXT
run = echo second>>C:\\LOG2.TXT
run = C:\\ORDERT.COM item2
[3]
label = To the prompt
run = echo three>C:\\THREE.TXT
after = prompt
[4]
label = Order
run = C:\\ORDERT.COM item4
run = md SUB4
run = cd SUB4
run = echo four>>C:\\LOG4.TXT
`;

// Makes the disk; returns its files ({NAME: Buffer}) and the image.
function makeDisk() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "menu-disk-test-"));
    try {
        fs.writeFileSync(path.join(dir, "menu.txt"), menuFile);
        execFileSync(menuDisk, [path.join(dir, "menu.txt"), path.join(dir, "out"), "--image", path.join(dir, "disk.img")]);
        const files = {};
        for (const name of fs.readdirSync(path.join(dir, "out"))) files[name] = fs.readFileSync(path.join(dir, "out", name));
        return { files, image: fs.readFileSync(path.join(dir, "disk.img")) };
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
}
const disk = makeDisk();

const helpers = () => ({
    "STUFF.COM": buildFile("tests/STUFF.COM"),
    "SCRDUMP.COM": buildFile("tests/SCRDUMP.COM"),
    "ORDERT.COM": buildFile("tests/ORDERT.COM"),
});
// Key words for STUFF.COM.
const Typed = { One: "0231", Two: "0332", Three: "0433", Four: "0534", Enter: "1C0D", Esc: "011B" };

// The marker of item j in a generated picture: white while the item is lit.
const litItems = (image) =>
    [1, 2, 3, 4].filter((j) => pixel(image, 60, 51 + 36 * (j - 1)).every((v) => v > 240));
const menuShown = (image) => image.width === 320 && litItems(image).length === 1;

// Runs TAMROK from the disk folder on drive C after typing keys ahead; returns the files
// and the text screen and the mode after it.
async function runTamrok({ typed, interact, before = [] }) {
    const batch = ["@echo off", ...before];
    if (typed) batch.push(`STUFF ${typed.join(" ")}`);
    batch.push("call TAMROK", "echo %ZVHOME%.>WHERE.TXT", "SCRDUMP SCREEN.TXT");
    const { files } = await runDos({ files: { ...disk.files, ...helpers() }, batch, interact });
    const screen = files["SCREEN.TXT"].toString("latin1").split("\r\n");
    return { files, screen, mode: Number(screen[25].match(/ mode (\d+) /)[1]) };
}

const text = (files, name) => (files[name] ? files[name].toString("latin1") : null);

test("item 2 runs its lines in order and the menu comes back; Esc then ends at the prompt in text mode", async () => {
    const seen = [];
    const r = await runTamrok({
        interact: async (ci) => {
            seen.push(litItems(await waitForScreen(ci, menuShown)));
            await press(ci, 50); // "2"
            await press(ci, 257); // Enter
            await waitForScreen(ci, (image) => image.width !== 320 || litItems(image).length === 0);
            seen.push(litItems(await waitForScreen(ci, menuShown)));
            await press(ci, 256); // Esc
        },
    });
    assert.deepEqual(seen, [[1], [1]]);
    assert.equal(text(r.files, "LOG2.TXT"), "first\r\nsecond\r\n");
    assert.equal(text(r.files, "ZVFILE05.BAT"), "@echo off\r\n");
    assert.equal(r.mode, 3);
    // At the prompt in the menu's folder, the way back cleared from the environment.
    assert.equal(text(r.files, "WHERE.TXT"), ".\r\n");
});

test("item 1 changes folder and drive, and still comes back to the menu", async () => {
    const r = await runTamrok({ typed: [Typed.One, Typed.Enter, Typed.Esc] });
    assert.equal(text(r.files, "ONE.TXT"), "one\r\n");
    assert.equal(text(r.files, "ZVFILE05.BAT"), "@echo off\r\n"); // the second menu took Esc
    assert.equal(text(r.files, "WHERE.TXT"), ".\r\n");
});

test("after = prompt: item 3 leaves the user at the prompt in the menu's folder", async () => {
    // Were the menu shown again, Two and Enter would run item 2.
    const r = await runTamrok({ typed: [Typed.Three, Typed.Enter, Typed.Two, Typed.Enter] });
    assert.equal(text(r.files, "THREE.TXT"), "three\r\n");
    assert.equal(text(r.files, "LOG2.TXT"), null);
    assert.ok(r.screen.includes("Type TAMROK to come back to the menu."), r.screen.join("|"));
    assert.equal(text(r.files, "WHERE.TXT"), ".\r\n");
    assert.equal(r.mode, 3);
});

test("item 4 runs its lines through ORDER.EXE and the menu comes back; the memory the programs get", async () => {
    const r = await runTamrok({
        before: ["ORDERT prompt"],
        typed: [Typed.Four, Typed.Enter, Typed.Two, Typed.Enter, Typed.Esc],
    });
    assert.equal(text(r.files, "LOG4.TXT"), "four\r\n");
    assert.equal(text(r.files, "LOG2.TXT"), "first\r\nsecond\r\n");
    assert.equal(text(r.files, "ZVFILE05.BAT"), "@echo off\r\n");
    const block = {};
    for (const line of text(r.files, "ORDERLOG.TXT").trim().split("\r\n")) {
        const m = line.match(/^order block=(\d+) largest=\d+ window=\w+ tail=\[(.*)\]$/);
        block[m[2]] = Number(m[1]);
    }
    console.log(`# memory block of a program: ${block.prompt} bytes from the prompt, ${block.item2} as item 2 (${block.prompt - block.item2} less), ${block.item4} as item 4 through the menu, ORDER.EXE and COMMAND.COM (${block.prompt - block.item4} less)`);
    // Items 1 to 3 run after the menu has ended: only the way back's variables cost memory.
    assert.ok(block.prompt - block.item2 <= 128, `${block.prompt} from the prompt, ${block.item2} as item 2`);
    assert.ok(block.item4 > 0 && block.item4 < block.item2);
});

test("the floppy image works through imgmount", async () => {
    const { files } = await runDos({
        files: { "DISK.IMG": disk.image, ...helpers() },
        batch: [
            "@echo off",
            "imgmount a DISK.IMG -t floppy",
            `STUFF ${[Typed.Two, Typed.Enter, Typed.Esc].join(" ")}`,
            "a:",
            "call TAMROK",
            "c:",
            "SCRDUMP SCREEN.TXT",
        ],
    });
    assert.equal(text(files, "LOG2.TXT"), "first\r\nsecond\r\n");
    assert.match(files["SCREEN.TXT"].toString("latin1").split("\r\n")[25], / mode 3 /);
});
