// `make serve`: serves a folder (default build/web) on http://localhost:8000/ with Node's
// standard library alone. Usage: node serve.js [FOLDER] [PORT]; port 0 picks a free one.
// Ctrl-C stops it. Only regular files whose real path (links resolved) lies inside the folder
// are served; a request that fails ends alone, the server goes on.
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");
const { promisify } = require("util");
const { pipeline } = require("stream");

const folder = path.resolve(process.argv[2] || path.join(__dirname, "..", "build", "web"));
const port = Number(process.argv[3] ?? 8000);
const types = {
    ".html": "text/html; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".zip": "application/zip",
    ".png": "image/png",
    ".txt": "text/plain; charset=utf-8",
};

if (!fs.existsSync(path.join(folder, "index.html"))) {
    console.error(`serve.js: no index.html in ${folder}: run make web first`);
    process.exit(1);
}
// The folder's own real path: what every served file's real path must start with.
const root = fs.realpathSync(folder);

// The file a request path names inside the folder, or null for a path that is malformed or
// leads outside it (by "..", a null byte or an encoded separator).
function fileOf(url) {
    let name;
    try {
        name = decodeURIComponent(new URL(url, "http://localhost").pathname);
    } catch {
        return null;
    }
    if (name.includes("\0")) return null;
    if (name.endsWith("/")) name += "index.html";
    const full = path.join(root, path.normalize(name));
    return full.startsWith(root + path.sep) ? full : null;
}

const notFound = (response) => response.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");

async function serve(request, response) {
    if (request.method !== "GET" && request.method !== "HEAD") {
        response.writeHead(405, { Allow: "GET, HEAD" }).end();
        return;
    }
    const file = fileOf(request.url);
    if (file === null) {
        response.writeHead(400).end();
        return;
    }
    // Links are followed only while they stay inside the folder.
    const real = await promisify(fs.realpath)(file).catch(() => null);
    if (real === null || !real.startsWith(root + path.sep)) {
        notFound(response);
        return;
    }
    // Checked before opening, so that a FIFO or a device is never opened.
    const found = await promisify(fs.stat)(real).catch(() => null);
    if (found === null || !found.isFile()) {
        notFound(response);
        return;
    }
    const fd = await promisify(fs.open)(real, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK).catch(() => null);
    if (fd === null) {
        notFound(response);
        return;
    }
    // The file as opened, should it have changed since the check.
    const stats = await promisify(fs.fstat)(fd).catch(() => null);
    // Always asked again, sent again only when changed.
    const modified = stats && stats.mtime.toUTCString();
    const unchanged = request.method === "GET" && request.headers["if-modified-since"] === modified;
    const body = stats !== null && stats.isFile() && stats.size > 0 && request.method === "GET" && !unchanged;
    if (!body) fs.close(fd, () => {});
    if (stats === null || !stats.isFile()) {
        notFound(response);
        return;
    }
    const headers = { "Cache-Control": "no-cache", "Last-Modified": modified };
    if (unchanged) {
        response.writeHead(304, headers).end();
        return;
    }
    response.writeHead(200, { ...headers, "Content-Type": typeOf(real), "Content-Length": stats.size });
    if (!body) {
        response.end();
        return;
    }
    // Never more than the length announced; a read that fails once the headers are out, or a
    // visitor who leaves early, ends the answer and closes the file.
    let sent = 0;
    const stream = fs.createReadStream(null, { fd, start: 0, end: stats.size - 1 });
    stream.on("data", (chunk) => {
        sent += chunk.length;
    });
    pipeline(stream, response, (error) => {
        if (error && error.code !== "ERR_STREAM_PREMATURE_CLOSE") console.error(`serve.js: ${request.url}: ${error.message}`);
        if (error || sent !== stats.size) response.destroy();
    });
}

function typeOf(file) {
    return types[path.extname(file).toLowerCase()] || "application/octet-stream";
}

function handle(request, response) {
    serve(request, response).catch((error) => {
        console.error(`serve.js: ${request.url}: ${error.message}`);
        if (response.headersSent) response.destroy();
        else response.writeHead(500, { "Content-Type": "text/plain" }).end("cannot read the file\n");
    });
}

// Loopback only, on IPv4 and, where the machine has it, IPv6: "localhost" may be either.
const server = http.createServer(handle);
server.listen(port, "127.0.0.1", () => {
    const actual = server.address().port;
    const v6 = http.createServer(handle);
    v6.on("error", () => {});
    v6.listen(actual, "::1");
    console.log(`Serving ${folder} on http://localhost:${actual}/ (Ctrl-C stops it)`);
});
server.on("error", (error) => {
    console.error(`serve.js: ${error.message}`);
    process.exit(1);
});
process.on("SIGINT", () => process.exit(0));
