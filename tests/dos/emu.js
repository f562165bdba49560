// Runs DOS programs in the `emulators` package (DOSBox compiled to WebAssembly) from Node:
// a C: drive made of the given files, a batch file that runs them, and the files read back.
"use strict";
const fs = require("fs");
const path = require("path");

const packageDir = path.join(__dirname, "node_modules", "emulators");
require(packageDir);
const emulators = global.emulators;
emulators.pathPrefix = path.join(packageDir, "dist") + "/";
// screenshot() builds an ImageData, which Node lacks.
global.ImageData = class {
    constructor(data, width, height) {
        this.data = data;
        this.width = width;
        this.height = height;
    }
};

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Batch lines that leave the exact exit code of the program run just before in EL.TXT.
function exitCodeLines() {
    const lines = [];
    for (let n = 0; n <= 255; ++n) lines.push(`if errorlevel ${n} set EL=${n}`);
    return lines;
}

// Key codes for sendKeyEvent.
const Key = {
    Esc: 256, Enter: 257, Right: 262, Left: 263, Down: 264, Up: 265,
    ScrollLock: 281, Pause: 284, LeftControl: 341,
};

// Runs `batch` (lines) as C:\RUN.BAT with files ({name: Buffer}) on drive C, in DOSBox or,
// with backend "x", in DOSBox-X. `interact(ci)`, when given, runs alongside. Returns
// {files: {NAME: Buffer}} once doneFile exists; the batch's last line, added here, writes
// DONE.TXT.
async function runDos({ files = {}, batch, cycles = "fixed 20000", interact, timeoutMs = 40000, backend = "dosbox", doneFile = "DONE.TXT" }) {
    const config = [
        "[cpu]", `cycles=${cycles}`, "[autoexec]", "mount c .", "c:", "call RUN.BAT", "",
    ].join("\r\n");
    const entries = [config];
    const all = { ...files, "RUN.BAT": Buffer.from([...batch, "echo done>DONE.TXT", ""].join("\r\n")) };
    for (const [name, contents] of Object.entries(all)) {
        // A fresh array: the API sends contents.buffer whole.
        entries.push({ path: name, contents: new Uint8Array(contents) });
    }
    const ci = await (backend === "x" ? emulators.dosboxXNode(entries) : emulators.dosboxNode(entries));
    ci.events().onMessage(() => {});
    try {
        const interaction = interact ? interact(ci) : Promise.resolve();
        let interactionError = null;
        interaction.catch((e) => { interactionError = e; });
        const deadline = Date.now() + timeoutMs;
        for (;;) {
            if (interactionError) throw interactionError;
            const tree = await ci.fsTree();
            if (tree.nodes.some((n) => n.name.toUpperCase() === doneFile)) break;
            if (Date.now() > deadline) throw new Error("the DOS run did not finish in time");
            await sleep(100);
        }
        await interaction;
        const out = {};
        const tree = await ci.fsTree();
        for (const node of tree.nodes) {
            if (node.nodes === null) out[node.name.toUpperCase()] = Buffer.from(await ci.fsReadFile(node.name));
        }
        return { files: out };
    } finally {
        await ci.exit();
    }
}

// Presses and releases a key with real pauses, as the emulator needs.
async function press(ci, code) {
    ci.sendKeyEvent(code, true);
    await sleep(40);
    ci.sendKeyEvent(code, false);
    await sleep(40);
}

// Polls screenshots until test(image) holds; returns that image.
async function waitForScreen(ci, test, timeoutMs = 20000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
        const image = await ci.screenshot().catch(() => null);
        if (image && test(image)) return image;
        if (Date.now() > deadline) throw new Error("the expected screen did not appear");
        await sleep(50);
    }
}

function pixel(image, x, y) {
    const i = 4 * (y * image.width + x);
    return [image.data[i], image.data[i + 1], image.data[i + 2]];
}

function buildFile(name) {
    return fs.readFileSync(path.join(process.env.DOS_BUILD || path.join(__dirname, "../../build/dos"), name));
}

module.exports = { runDos, exitCodeLines, press, waitForScreen, pixel, Key, sleep, buildFile };
