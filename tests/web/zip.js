// Reads a ZIP archive, for the tests of the disk the page publishes.
"use strict";
const assert = require("node:assert/strict");
const zlib = require("zlib");

// The files of a ZIP archive, {name: Buffer}, from its central directory.
function unzip(zip) {
    const files = {};
    const end = zip.lastIndexOf("PK\x05\x06");
    assert.ok(end >= 0, "not a ZIP archive");
    for (let n = 0, at = zip.readUInt32LE(end + 16); n < zip.readUInt16LE(end + 10); ++n) {
        const method = zip.readUInt16LE(at + 10);
        const size = zip.readUInt32LE(at + 20);
        const name = zip.toString("latin1", at + 46, at + 46 + zip.readUInt16LE(at + 28));
        const local = zip.readUInt32LE(at + 42);
        const start = local + 30 + zip.readUInt16LE(local + 26) + zip.readUInt16LE(local + 28);
        const data = zip.subarray(start, start + size);
        files[name] = method === 8 ? zlib.inflateRawSync(data) : Buffer.from(data);
        at += 46 + zip.readUInt16LE(at + 28) + zip.readUInt16LE(at + 30) + zip.readUInt16LE(at + 32);
    }
    return files;
}

module.exports = { unzip };
