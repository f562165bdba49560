// Starts web/serve.js on a free loopback port, for the tests and the measurement.
"use strict";
const path = require("path");
const { spawn } = require("child_process");

// Serves folder; nodeArgs go to Node before the script. Resolves with {port, process}.
async function startServer(folder, nodeArgs = []) {
    const script = path.join(__dirname, "..", "..", "web", "serve.js");
    const server = spawn(process.execPath, [...nodeArgs, script, folder, "0"], { stdio: ["ignore", "pipe", "inherit"] });
    const port = await new Promise((resolve, reject) => {
        server.on("exit", (code) => reject(new Error(`serve.js ended with ${code}`)));
        server.stdout.on("data", (data) => {
            const m = String(data).match(/http:\/\/localhost:(\d+)\//);
            if (m) resolve(Number(m[1]));
        });
    });
    return { port, process: server };
}

module.exports = { startServer };
