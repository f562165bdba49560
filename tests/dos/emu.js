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

// An emulator can trap inside its own WebAssembly (DOSBox-X's shell does, rarely, when its
// console output meets the emulator's yield to JavaScript). The trap surfaces as an uncaught
// exception and leaves the instance dead, so the run in progress fails at once with a message
// that names it (run-tests.js reruns the suite on it) instead of waiting on an emulator that
// will never answer.
const trapMessage = "the emulator trapped";
let failRun = null;
process.on("uncaughtException", (e) => {
    if (failRun && e instanceof WebAssembly.RuntimeError) {
        failRun(e);
    } else if (e instanceof WebAssembly.RuntimeError) {
        console.log(`# ${trapMessage} between runs: ${e}`);
    } else if (process.listenerCount("uncaughtException") === 1) {
        // No test runner reports it: fail as Node would.
        console.error(e);
        process.exit(1);
    }
});

// Runs `batch` (lines) as C:\RUN.BAT with files ({name: Buffer}) on drive C, in DOSBox or,
// with backend "x", in DOSBox-X. `interact(ci)`, when given, runs alongside. Returns
// {files: {NAME: Buffer}} once doneFile exists (with folders, also the files in folders, as
// {"DIR/NAME": Buffer}); the batch's last line, added here, writes DONE.TXT. Files given as
// "DIR/NAME" are put in folders.
async function runDos({ files = {}, batch, cycles = "fixed 20000", interact, timeoutMs = 40000, backend = "dosbox", doneFile = "DONE.TXT", folders = false }) {
    const config = [
        "[cpu]", `cycles=${cycles}`, "[autoexec]", "mount c .", "c:", "call RUN.BAT", "",
    ].join("\r\n");
    const entries = [config];
    const all = { ...files, "RUN.BAT": Buffer.from([...batch, "echo done>DONE.TXT", ""].join("\r\n")) };
    for (const [name, contents] of Object.entries(all)) {
        // A fresh array: the API sends contents.buffer whole.
        entries.push({ path: name, contents: new Uint8Array(contents) });
    }
    let trapped = null;
    const trap = new Promise((_, reject) => {
        failRun = (e) => {
            trapped = new Error(`${trapMessage}: ${e.stack}`);
            reject(trapped);
        };
    });
    trap.catch(() => {});
    // Every call into the emulator also loses to a trap.
    const guard = (promise) => Promise.race([promise, trap]);
    const ci = await guard(backend === "x" ? emulators.dosboxXNode(entries) : emulators.dosboxNode(entries));
    ci.events().onMessage(() => {});
    try {
        const interaction = interact ? interact(ci) : Promise.resolve();
        let interactionError = null;
        interaction.catch((e) => { interactionError = e; });
        const deadline = Date.now() + timeoutMs;
        for (;;) {
            if (trapped) throw trapped;
            if (interactionError) throw interactionError;
            const tree = await guard(ci.fsTree());
            if (tree.nodes.some((n) => n.name.toUpperCase() === doneFile)) break;
            if (Date.now() > deadline) throw new Error("the DOS run did not finish in time");
            await sleep(100);
        }
        await guard(interaction);
        const out = {};
        const read = async (nodes, prefix) => {
            for (const node of nodes) {
                if (node.nodes === null) out[(prefix + node.name).toUpperCase()] = Buffer.from(await guard(ci.fsReadFile(prefix + node.name)));
                else if (folders) await read(node.nodes, `${prefix}${node.name}/`);
            }
        };
        await read((await guard(ci.fsTree())).nodes, "");
        return { files: out };
    } finally {
        failRun = null;
        // A trapped instance may never confirm its exit.
        await Promise.race([ci.exit().catch(() => {}), sleep(5000)]);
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

module.exports = { trapMessage, runDos, exitCodeLines, press, waitForScreen, pixel, Key, sleep, buildFile };
