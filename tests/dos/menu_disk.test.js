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

// Every file under dir, as {"DIR/NAME": Buffer} with upper-case names, as runDos gives them.
function readTree(dir, prefix = "") {
    const files = {};
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
        const name = prefix + entry.name.toUpperCase();
        if (entry.isDirectory()) Object.assign(files, readTree(path.join(dir, entry.name), `${name}/`));
        else files[name] = fs.readFileSync(path.join(dir, entry.name));
    }
    return files;
}

// Files ({"DIR/NAME": Buffer}) into dir.
function writeTree(dir, files) {
    for (const [name, contents] of Object.entries(files)) {
        fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
        fs.writeFileSync(path.join(dir, name), contents);
    }
}

// Makes the disk of a menu file; returns its files ({NAME: Buffer}, without the record
// menu-disk keeps beside them) and the image.
function makeDisk(text = menuFile) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "menu-disk-test-"));
    try {
        fs.writeFileSync(path.join(dir, "menu.txt"), text);
        execFileSync(menuDisk, [path.join(dir, "menu.txt"), path.join(dir, "out"), "--image", path.join(dir, "disk.img")]);
        const files = readTree(path.join(dir, "out"));
        delete files["MENUDISK.TXT"];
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

test("the floppy image works through imgmount, started from drive C as a:tamrok", async () => {
    const { files } = await runDos({
        files: { "DISK.IMG": disk.image, ...helpers() },
        batch: [
            "@echo off",
            "imgmount a DISK.IMG -t floppy",
            `STUFF ${[Typed.Two, Typed.Enter, Typed.Esc].join(" ")}`,
            "call a:tamrok",
            "echo back>BACK.TXT",
            "SCRDUMP SCREEN.TXT",
        ],
    });
    assert.equal(text(files, "LOG2.TXT"), "first\r\nsecond\r\n");
    assert.match(files["SCREEN.TXT"].toString("latin1").split("\r\n")[25], / mode 3 /);
    // Back on drive C, where nothing of the menu's was written.
    assert.equal(text(files, "BACK.TXT"), "back\r\n");
    assert.equal(text(files, "ZVHOME.BAT"), null);
    assert.equal(text(files, "ZVFILE05.BAT"), null);
});

// Items that call a batch file after '@' and after IF, a '%%' line, and item folders that are
// there (item 4, through ORDER.EXE) and missing (item 3, through its batch file).
const menuFile2 = `title = TEST MENU 2
[1]
label = At wp
run = @wp
run = echo after>>C:\\WP.TXT
[2]
label = If exist
run = if exist wp.bat wp
run = echo 100%% done>C:\\PCT.TXT
[3]
label = Missing dir
dir = C:\\NOPE
run = echo ran>C:\\RAN3.TXT
[4]
label = Order dir
dir = C:\\GAMES\\FLIGHT
run = echo four>HERE4.TXT
`;

test("a rebuild keeps the user's files; menu\\tamrok from the drive's root; @wp, if exist, %% and dir", async () => {
    // The user's C: drive: programs, AUTOEXEC.BAT, and the menu's folder holding the menu
    // file, a photo and the user's WP.BAT beside the disk's files.
    const root = fs.mkdtempSync(path.join(os.tmpdir(), "menu-disk-rebuild-"));
    try {
        writeTree(root, {
            "AUTOEXEC.BAT": Buffer.from("@echo off\r\ncall menu\\tamrok\r\n"),
            "GAMES/FLIGHT/FLIGHT.EXE": Buffer.from("MZ not really"),
            "MENU/MENU.TXT": Buffer.from(menuFile),
            "MENU/PHOTO.JPG": Buffer.from([0xff, 0xd8, 0xff, 0xe0]),
            "MENU/WP.BAT": Buffer.from("echo wp>>C:\\WP.TXT\r\n"),
        });
        execFileSync(menuDisk, [path.join(root, "MENU/MENU.TXT"), path.join(root, "MENU")]);
        const batch = (keys) => ["@echo off", `STUFF ${keys.join(" ")}`, "call menu\\tamrok", "echo back>BACK.TXT", "SCRDUMP SCREEN.TXT"];
        const first = await runDos({ files: { ...readTree(root), ...helpers() }, batch: batch([Typed.Esc]), folders: true });
        // The menu wrote its files in its own folder only, and the batch ended where it began.
        assert.equal(text(first.files, "MENU/ZVFILE05.BAT"), "@echo off\r\n");
        assert.ok(first.files["MENU/ZVHOME.BAT"]);
        assert.equal(text(first.files, "ZVHOME.BAT"), null);
        assert.equal(text(first.files, "BACK.TXT"), "back\r\n");

        // The drive as DOS left it, with the menu file changed: rebuilt without --force.
        fs.rmSync(root, { recursive: true });
        const drive = { ...first.files };
        for (const name of Object.keys(helpers()).concat(["RUN.BAT", "DONE.TXT", "SCREEN.TXT", "BACK.TXT"])) delete drive[name];
        drive["MENU/MENU.TXT"] = Buffer.from(menuFile2);
        writeTree(root, drive);
        execFileSync(menuDisk, [path.join(root, "MENU/MENU.TXT"), path.join(root, "MENU")]);
        const rebuilt = readTree(root);
        const ours = new Set(Object.keys(makeDisk(menuFile2).files).map((name) => `MENU/${name}`).concat(["MENU/MENUDISK.TXT"]));
        for (const [name, contents] of Object.entries(drive)) {
            if (!ours.has(name)) assert.deepEqual(rebuilt[name], contents, `${name} changed`);
        }
        assert.deepEqual(Object.keys(rebuilt).filter((name) => !ours.has(name)).sort(), Object.keys(drive).filter((name) => !ours.has(name)).sort());

        const keys = [Typed.One, Typed.Enter, Typed.Two, Typed.Enter, Typed.Three, Typed.Enter, Typed.Enter, Typed.Four, Typed.Enter, Typed.Esc];
        const second = await runDos({ files: { ...rebuilt, ...helpers() }, batch: batch(keys), folders: true });
        const f = second.files;
        assert.equal(text(f, "WP.TXT"), "wp\r\nafter\r\nwp\r\n"); // items 1 and 2 came back from WP.BAT
        assert.equal(text(f, "PCT.TXT"), "100% done\r\n");
        assert.equal(text(f, "RAN3.TXT"), null); // item 3's folder is missing: its line did not run
        assert.equal(text(f, "GAMES/FLIGHT/HERE4.TXT"), "four\r\n");
        assert.equal(text(f, "MENU/ZVFILE05.BAT"), "@echo off\r\n"); // the menu came back for Esc
        assert.equal(text(f, "BACK.TXT"), "back\r\n");
        assert.deepEqual(Object.keys(f).filter((name) => !name.includes("/")).sort(), ["AUTOEXEC.BAT", "BACK.TXT", "DONE.TXT", "ORDERT.COM", "PCT.TXT", "RUN.BAT", "SCRDUMP.COM", "SCREEN.TXT", "STUFF.COM", "WP.TXT"]);
    } finally {
        fs.rmSync(root, { recursive: true, force: true });
    }
});

test("TAMROK through PATH from another folder; an item's dir there, and item 4's missing", async () => {
    const disk3 = makeDisk(`[1]
label = Dir there
dir = C:\\GAMES
run = echo one>ONE.TXT
[2]
label = Two
run = echo two
[3]
label = Three
run = echo three
[4]
label = Missing dir
dir = C:\\NOPE
run = echo ran>C:\\RAN4.TXT
`);
    const files = { "GAMES/KEEP.TXT": Buffer.from("keep"), "WORK/KEEP.TXT": Buffer.from("keep"), ...helpers() };
    for (const [name, contents] of Object.entries(disk3.files)) files[`MENU/${name}`] = contents;
    const keys = [Typed.One, Typed.Enter, Typed.Four, Typed.Enter, Typed.Enter, Typed.Esc];
    const { files: f } = await runDos({
        files,
        batch: ["@echo off", `STUFF ${keys.join(" ")}`, "set PATH=C:\\MENU;%PATH%", "cd WORK", "call tamrok", "echo back>BACK.TXT", "cd \\"],
        folders: true,
    });
    assert.equal(text(f, "GAMES/ONE.TXT"), "one\r\n");
    assert.equal(text(f, "RAN4.TXT"), null);
    assert.equal(text(f, "MENU/ZVFILE05.BAT"), "@echo off\r\n");
    assert.deepEqual(Object.keys(f).filter((name) => name.startsWith("WORK/")).sort(), ["WORK/BACK.TXT", "WORK/KEEP.TXT"]);
});
