// Runs the emulator tests (menu.test.js, or the test files named). A run in which an emulator trapped (see emu.js) says nothing about
// MENU.COM, so the suite then runs once more in a fresh process and that run decides.
"use strict";
const { spawnSync } = require("child_process");
const path = require("path");
const { trapMessage } = require("./emu.js");

const files = process.argv.length > 2 ? process.argv.slice(2) : [path.join(__dirname, "menu.test.js")];

function runSuite() {
    const r = spawnSync(process.execPath, ["--test", ...files], {
        cwd: __dirname,
        encoding: "latin1",
        maxBuffer: 64 << 20,
    });
    process.stdout.write(r.stdout);
    process.stderr.write(r.stderr);
    // WebAssembly's RuntimeError is the trap itself, wherever the runner reported it.
    const output = r.stdout + r.stderr;
    return { code: r.status === null ? 1 : r.status, trapped: output.includes(trapMessage) || output.includes("RuntimeError") };
}

let result = runSuite();
if (result.code !== 0 && result.trapped) {
    console.log("# an emulator trapped during the run above; running the suite once more");
    result = runSuite();
}
process.exit(result.code);
