// Benchmark, not a test: how long the DOS program takes to load its picture, on the emulated
// PC's own clock. TIMEIT.COM times whole menu runs (Esc typed ahead) on two pictures that
// differ only in their pixel data: all literal bytes (64,000 of them) and all runs of 63.
// The difference between the two is the extra time the literal picture's decoding costs.
//
// Usage: node picture-bench.js [--menu PATH/MENU.COM] [--runs N] [cycles ...]
// (default: the build's MENU.COM, 3 runs, "fixed 3000" and "fixed 20000").
"use strict";
const fs = require("fs");
const { runDos, buildFile } = require("./emu.js");

// A 320x200, 8-bit PCX picture with the given pixel data and a grey palette.
function pcx(pixelData) {
    const header = Buffer.alloc(128);
    header.set([10, 5, 1, 8]);
    header.writeUInt16LE(319, 8);
    header.writeUInt16LE(199, 10);
    header[65] = 1;
    header.writeUInt16LE(320, 66);
    const palette = Buffer.alloc(769);
    palette[0] = 12;
    for (let i = 1; i < 769; ++i) palette[i] = Math.floor((i - 1) / 3);
    return Buffer.concat([header, pixelData, palette]);
}

// Literal bytes below C0h, changing from pixel to pixel.
const allLiteral = pcx(Buffer.from(Array.from({ length: 64000 }, (_, i) => (i * 7) % 0xc0)));
// Runs of 63 bytes (the last one reaches 8 bytes past the picture), values changing per run.
const runs = [];
for (let pixel = 0, n = 0; pixel < 64000; pixel += 63, ++n) runs.push(0xc0 | 63, n % 256);
const allRun = pcx(Buffer.from(runs));

const CLOCKS_PER_SECOND = 1193182;

function parseArgs(argv) {
    const options = { menu: null, runs: 3, speeds: [] };
    for (let i = 0; i < argv.length; ++i) {
        if (argv[i] === "--menu") options.menu = argv[++i];
        else if (argv[i] === "--runs") options.runs = Number(argv[++i]);
        else options.speeds.push(argv[i]);
    }
    if (options.speeds.length === 0) options.speeds = ["fixed 3000", "fixed 20000"];
    return options;
}

// Milliseconds of each menu run on picture at the given speed.
async function timeMenu(menu, picture, cycles, count) {
    const batch = ["@echo off"];
    for (let i = 0; i < count; ++i) batch.push("cls", "STUFF 011B", "TIMEIT MENU.COM tamrok");
    const { files } = await runDos({
        cycles,
        files: {
            "MENU.COM": menu,
            "STUFF.COM": buildFile("tests/STUFF.COM"),
            "TIMEIT.COM": buildFile("tests/TIMEIT.COM"),
            "SCREEN_1.ZV0": picture,
        },
        batch,
        timeoutMs: 300000,
    });
    return files["TIME.TXT"].toString().trim().split("\r\n")
        .map((line) => (Number(line.match(/^clocks=(\d+)$/)[1]) * 1000) / CLOCKS_PER_SECOND);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const show = (values) => values.map((v) => v.toFixed(1)).join(", ");

(async () => {
    const options = parseArgs(process.argv.slice(2));
    const menu = options.menu ? fs.readFileSync(options.menu) : buildFile("MENU.COM");
    for (const cycles of options.speeds) {
        const literal = await timeMenu(menu, allLiteral, cycles, options.runs);
        const run = await timeMenu(menu, allRun, cycles, options.runs);
        const extra = median(literal) - median(run);
        console.log(`cycles=${cycles}: menu run ms, all-literal [${show(literal)}], all-run [${show(run)}]; ` +
            `all-literal extra ${extra.toFixed(1)} ms (medians)`);
    }
})().catch((e) => {
    console.error(e);
    process.exit(1);
});
