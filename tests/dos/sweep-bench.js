// Benchmark, not a test: times the menu's SweepDown (SWEEPT.COM) in DOSBox at two very
// different emulated CPU speeds. Usage: node sweep-bench.js [cycles ...]
"use strict";
const { runDos, buildFile } = require("./emu.js");

(async () => {
    const speeds = process.argv.slice(2);
    for (const cycles of speeds.length > 0 ? speeds : ["fixed 3000", "fixed 50000"]) {
        const { files } = await runDos({
            cycles,
            files: { "SWEEPT.COM": buildFile("tests/SWEEPT.COM") },
            batch: ["@echo off", "SWEEPT"],
            timeoutMs: 120000,
        });
        console.log(`cycles=${cycles}: ${files["SWEEP.TXT"].toString().trim().replace(/\r\n/g, "; ")}`);
    }
})().catch((e) => {
    console.error(e);
    process.exit(1);
});
