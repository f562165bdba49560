// scripts/build-web.sh (make web DISK=folder) on disk folders that would publish more than
// their own files: links out of the folder, hidden files, FIFOs, link loops; and what it must
// still do: follow links inside the folder, warn about a disk larger than a floppy, write the
// same ZIP for the same disk and draw the poster from the disk's own picture.
"use strict";
const { test, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawnSync, execFileSync } = require("child_process");
const { unzip } = require("./zip.js");

const root = path.join(__dirname, "..", "..");
const build = path.resolve(process.env.BUILD_DIR || path.join(root, "build"));
const menuPicture = path.join(build, "tools", "menu-picture");
const demoPicture = path.join(root, "demo", "screen_1.zv0");
const top = fs.mkdtempSync(path.join(os.tmpdir(), "build-web-test-"));
after(() => fs.rmSync(top, { recursive: true, force: true }));

let made = 0;
const tamrok = "@echo off\r\necho hello\r\n";
const readme = "read me\r\n";
// A disk folder with TAMROK.BAT and README.TXT, then `setup(folder)`.
function makeDisk(setup = () => {}) {
    const folder = path.join(top, `disk${++made}`);
    fs.mkdirSync(folder);
    fs.writeFileSync(path.join(folder, "TAMROK.BAT"), tamrok);
    fs.writeFileSync(path.join(folder, "README.TXT"), readme);
    setup(folder);
    return folder;
}

// Runs build-web.sh; returns {status, stderr, out, files (disk.zip's, or null)}.
function buildWeb(folder, env = {}) {
    const out = path.join(top, `out${++made}`);
    const run = spawnSync(path.join(root, "scripts", "build-web.sh"), [folder, out], {
        env: { ...process.env, MENU_PICTURE: menuPicture, ...env },
        encoding: "utf8",
    });
    const zip = path.join(out, "disk.zip");
    const files = fs.existsSync(zip) ? unzip(fs.readFileSync(zip)) : null;
    return { status: run.status, stderr: run.stderr, out, files };
}

const names = (files) => Object.keys(files).filter((name) => !name.endsWith("/")).sort();

test("refuses links out of the folder, to nothing, to a folder holding them, and FIFOs, naming each", () => {
    const cases = [
        // [what, setup, words the error must hold]
        ["a link to a file outside", (d) => fs.symlinkSync("/etc/passwd", path.join(d, "PASSWD.TXT")), ["PASSWD.TXT", "/etc/passwd"]],
        ["a link to a folder outside", (d) => fs.symlinkSync("/etc", path.join(d, "ETC")), ["ETC", "out of the folder"]],
        ["a link out by ..", (d) => fs.symlinkSync("../disk1/README.TXT", path.join(d, "UP.TXT")), ["UP.TXT", "out of the folder"]],
        ["a link in a sub-folder", (d) => {
            fs.mkdirSync(path.join(d, "GAMES"));
            fs.symlinkSync("/etc/shadow", path.join(d, "GAMES", "SHADOW"));
        }, ["GAMES/SHADOW", "/etc/shadow"]],
        ["a link to nothing", (d) => fs.symlinkSync("MISSING.TXT", path.join(d, "GONE.TXT")), ["GONE.TXT", "a link to nothing"]],
        ["a link to the folder that holds it", (d) => {
            fs.mkdirSync(path.join(d, "SUB"));
            fs.symlinkSync("..", path.join(d, "SUB", "LOOP"));
        }, ["SUB/LOOP", "holds it"]],
        ["a FIFO", (d) => execFileSync("mkfifo", [path.join(d, "PIPE")]), ["PIPE", "not a file or a folder"]],
    ];
    for (const [what, setup, words] of cases) {
        const result = buildWeb(makeDisk(setup));
        assert.equal(result.status, 1, `${what}: built`);
        for (const word of words) assert.ok(result.stderr.includes(word), `${what}: "${word}" not in ${result.stderr}`);
        assert.ok(!fs.existsSync(result.out), `${what}: wrote the page`);
    }
});

test("leaves hidden files out and names them; follows links that stay inside the folder", () => {
    const folder = makeDisk((d) => {
        fs.writeFileSync(path.join(d, ".env"), "SECRET=1\n");
        fs.mkdirSync(path.join(d, ".git"));
        fs.writeFileSync(path.join(d, ".git", "config"), "SECRET\n");
        fs.mkdirSync(path.join(d, "GAMES"));
        fs.writeFileSync(path.join(d, "GAMES", "GAME.EXE"), "MZgame");
        fs.writeFileSync(path.join(d, "GAMES", ".hidden"), "SECRET\n");
        fs.symlinkSync(".env", path.join(d, "ENV.TXT"));
        fs.symlinkSync("README.TXT", path.join(d, "ALIAS.TXT"));
        fs.symlinkSync("GAMES", path.join(d, "MORE"));
    });
    const result = buildWeb(folder);
    assert.equal(result.status, 0, result.stderr);
    for (const name of [".env", ".git", "GAMES/.hidden", "ENV.TXT"]) {
        assert.ok(result.stderr.includes(`${folder}/${name}\n`), `${name} not named in ${result.stderr}`);
    }
    assert.deepEqual(names(result.files),
        ["ALIAS.TXT", "GAMES/GAME.EXE", "MORE/GAME.EXE", "README.TXT", "TAMROK.BAT"]);
    assert.equal(result.files["ALIAS.TXT"].toString(), readme);
    assert.equal(result.files["MORE/GAME.EXE"].toString(), "MZgame");
    assert.ok(!fs.readFileSync(path.join(result.out, "disk.zip")).includes("SECRET"));
});

test("warns when the disk is larger than a 1.44 MB floppy", () => {
    const small = buildWeb(makeDisk());
    assert.equal(small.status, 0);
    assert.ok(!small.stderr.includes("floppy"), small.stderr);
    const big = buildWeb(makeDisk((d) => fs.writeFileSync(path.join(d, "BIG.DAT"), Buffer.alloc(1474561 - tamrok.length - readme.length, 7))));
    assert.equal(big.status, 0, big.stderr);
    assert.match(big.stderr, /warning: the disk holds 1474561 bytes, more than a 1\.44 MB floppy/);
});

test("the same disk gives the same ZIP, whatever its files' dates and modes and the time zone", () => {
    const first = makeDisk((d) => fs.mkdirSync(path.join(d, "SUB")));
    fs.writeFileSync(path.join(first, "SUB", "A.TXT"), "a");
    const second = makeDisk((d) => fs.mkdirSync(path.join(d, "SUB")));
    fs.writeFileSync(path.join(second, "SUB", "A.TXT"), "a");
    fs.utimesSync(path.join(second, "README.TXT"), new Date("2011-05-06T07:08:09Z"), new Date("2011-05-06T07:08:09Z"));
    fs.chmodSync(path.join(second, "TAMROK.BAT"), 0o700);
    const zips = [
        buildWeb(first, { TZ: "UTC" }),
        buildWeb(second, { TZ: "Asia/Tokyo" }),
        buildWeb(second, { TZ: "America/New_York" }),
    ].map((r) => fs.readFileSync(path.join(r.out, "disk.zip")));
    assert.ok(zips[0].equals(zips[1]) && zips[0].equals(zips[2]), "the ZIPs differ");
});

test("draws the poster from the disk's own SCREEN_1.ZV0, as the menu shows it", () => {
    const folder = makeDisk((d) => fs.copyFileSync(demoPicture, path.join(d, "SCREEN_1.ZV0")));
    const result = buildWeb(folder);
    assert.equal(result.status, 0, result.stderr);
    const preview = path.join(top, "preview");
    execFileSync(menuPicture, ["preview", demoPicture, preview]);
    assert.ok(fs.readFileSync(path.join(result.out, "poster.png")).equals(fs.readFileSync(path.join(preview, "item1-bright.png"))));

    // A picture the menu cannot load, or none: the page goes without a poster, and says so.
    const cases = [
        ["damaged", (d) => fs.writeFileSync(path.join(d, "screen_1.zv0"), Buffer.alloc(300, 0x0a)), /run-time error/],
        ["missing", () => {}, /no SCREEN_1\.ZV0/],
    ];
    for (const [what, setup, message] of cases) {
        const without = buildWeb(makeDisk(setup));
        assert.equal(without.status, 0, `${what}: ${without.stderr}`);
        assert.match(without.stderr, message, what);
        assert.ok(!fs.existsSync(path.join(without.out, "poster.png")), what);
    }
});
