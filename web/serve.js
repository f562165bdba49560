// `make serve`: serves a folder (default build/web) on http://localhost:8000/ with Node's
// standard library alone. Usage: node serve.js [FOLDER] [PORT]; port 0 picks a free one.
// Ctrl-C stops it.
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");

const root = path.resolve(process.argv[2] || path.join(__dirname, "..", "build", "web"));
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

if (!fs.existsSync(path.join(root, "index.html"))) {
    console.error(`serve.js: no index.html in ${root}: run make web first`);
    process.exit(1);
}

function handle(request, response) {
    let file;
    try {
        file = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    } catch {
        file = null;
    }
    if (file !== null && file.endsWith("/")) file += "index.html";
    const full = file === null ? null : path.join(root, path.normalize(file));
    if (request.method !== "GET" && request.method !== "HEAD") {
        response.writeHead(405, { Allow: "GET, HEAD" }).end();
        return;
    }
    if (full === null || !full.startsWith(root + path.sep)) {
        response.writeHead(400).end();
        return;
    }
    fs.stat(full, (error, stats) => {
        if (error || !stats.isFile()) {
            response.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
            return;
        }
        // Always asked again, sent again only when changed.
        const modified = stats.mtime.toUTCString();
        const headers = { "Cache-Control": "no-cache", "Last-Modified": modified };
        if (request.headers["if-modified-since"] === modified) {
            response.writeHead(304, headers).end();
            return;
        }
        response.writeHead(200, {
            ...headers,
            "Content-Type": types[path.extname(full).toLowerCase()] || "application/octet-stream",
            "Content-Length": stats.size,
        });
        if (request.method === "HEAD") response.end();
        else fs.createReadStream(full).pipe(response);
    });
}

// Loopback only, on IPv4 and, where the machine has it, IPv6: "localhost" may be either.
const server = http.createServer(handle);
server.listen(port, "127.0.0.1", () => {
    const actual = server.address().port;
    const v6 = http.createServer(handle);
    v6.on("error", () => {});
    v6.listen(actual, "::1");
    console.log(`Serving ${root} on http://localhost:${actual}/ (Ctrl-C stops it)`);
});
server.on("error", (error) => {
    console.error(`serve.js: ${error.message}`);
    process.exit(1);
});
process.on("SIGINT", () => process.exit(0));
