// Loaded into web/serve.js by its test (node --require): every read of a file whose name holds
// "unreadable" fails with EIO, as a failing disk would, after the file opened fine. As root no
// file mode makes a read fail, so the test needs this stand-in.
"use strict";
const fs = require("fs");

const failing = new Set();
const { open, read, close } = fs;
fs.open = function (file, ...rest) {
    const done = rest.pop();
    open.call(fs, file, ...rest, (error, fd) => {
        if (!error && String(file).includes("unreadable")) failing.add(fd);
        done(error, fd);
    });
};
fs.read = function (fd, ...rest) {
    if (!failing.has(fd)) return read.call(fs, fd, ...rest);
    const done = rest.pop();
    const error = Object.assign(new Error("EIO: i/o error, read"), { code: "EIO", errno: -5 });
    process.nextTick(done, error);
};
fs.close = function (fd, ...rest) {
    failing.delete(fd);
    return close.call(fs, fd, ...rest);
};
