// web/serve.js against hostile requests: a folder holding links out of it, a FIFO, a file whose
// reads fail and odd names, served on 127.0.0.1; each request below, then a bounded loop of
// random and malformed request paths. The server must stay up, serve only the files inside the
// folder and keep no file open after a request has ended.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const net = require("net");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const { startServer } = require("./server.js");

const top = fs.mkdtempSync(path.join(os.tmpdir(), "serve-test-"));
const folder = path.join(top, "site");
const secret = "SECRET outside the served folder\n";
// name: contents, for every file the server may send.
const served = {
    "index.html": "<p>the page</p>\n",
    "sub/page.txt": "a page in a folder\n",
    "name with space.txt": "spaced\n",
    "ü.txt": "unicode\n",
    "empty.txt": "",
    "big.bin": "0123456789abcdef".repeat(16384),
    "unreadable.bin": "x".repeat(200000),
};
let server;

before(async () => {
    for (const [name, contents] of Object.entries(served)) {
        fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
        fs.writeFileSync(path.join(folder, name), contents);
    }
    fs.writeFileSync(path.join(top, "secret.txt"), secret);
    fs.symlinkSync("index.html", path.join(folder, "alias.html"));
    fs.symlinkSync("/", path.join(folder, "rootlink"));
    fs.symlinkSync("../secret.txt", path.join(folder, "escape.txt"));
    fs.symlinkSync(top, path.join(folder, "up"));
    fs.symlinkSync("/proc/self/mem", path.join(folder, "mem"));
    fs.symlinkSync("missing.txt", path.join(folder, "dangling.txt"));
    fs.mkdirSync(path.join(folder, "empty-dir"));
    execFileSync("mkfifo", [path.join(folder, "fifo")]);
    server = await startServer(folder, ["--require", path.join(__dirname, "failing-reads.js")]);
});
after(() => {
    if (server) server.process.kill();
    fs.rmSync(top, { recursive: true, force: true });
});

// Sends a raw request line (any bytes) and resolves with {status, headers, body, complete}:
// complete when the body has the length announced. Leaves early when `hangUp` is set.
function rawGet(target, { method = "GET", hangUp = false } = {}) {
    return new Promise((resolve, reject) => {
        const socket = net.connect(server.port, "127.0.0.1");
        const chunks = [];
        socket.setTimeout(10000, () => {
            socket.destroy();
            reject(new Error(`no answer to ${JSON.stringify(target)} in 10 s`));
        });
        socket.on("connect", () => {
            socket.write(Buffer.concat([Buffer.from(`${method} `), Buffer.from(target, "latin1"),
                Buffer.from(" HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")]));
            if (hangUp) {
                socket.destroy();
                resolve(null);
            }
        });
        socket.on("data", (data) => chunks.push(data));
        socket.on("error", () => {}); // a reset counts as the end of the answer
        socket.on("close", () => {
            if (hangUp) return;
            const all = Buffer.concat(chunks);
            const split = all.indexOf("\r\n\r\n");
            const head = all.subarray(0, split < 0 ? all.length : split).toString("latin1").split("\r\n");
            const status = Number((head[0].match(/^HTTP\/1\.1 (\d{3})/) || [])[1]);
            const headers = {};
            for (const line of head.slice(1)) {
                const at = line.indexOf(":");
                headers[line.slice(0, at).toLowerCase()] = line.slice(at + 1).trim();
            }
            const body = split < 0 ? Buffer.alloc(0) : all.subarray(split + 4);
            const length = Number(headers["content-length"]);
            resolve({ status, headers, body, complete: Number.isNaN(length) || body.length === length });
        });
    });
}

// The server's open files inside the test's folder.
function openFiles() {
    const fds = `/proc/${server.process.pid}/fd`;
    return fs.readdirSync(fds).map((fd) => {
        try {
            return fs.readlinkSync(path.join(fds, fd));
        } catch {
            return ""; // closed meanwhile
        }
    }).filter((file) => file.startsWith(top));
}

// Each answer: a status the server gives, and a body that is one of the folder's files.
// Only a file whose reads fail may end in a closed connection, with or without its headers.
function checkAnswer(target, answer) {
    if (Number.isNaN(answer.status) && target.includes("unreadable")) return;
    assert.ok([200, 400, 404, 405].includes(answer.status), `${JSON.stringify(target)}: status ${answer.status}`);
    const text = answer.body.toString("latin1");
    assert.ok(!text.includes("SECRET") && !text.includes("root:"), `${JSON.stringify(target)}: served a file from outside`);
    if (answer.status === 200 && answer.complete) {
        assert.ok(Object.values(served).some((c) => Buffer.from(c).equals(answer.body)),
            `${JSON.stringify(target)}: a body that is no file of the folder`);
    }
}

test("answers each hostile or odd request alone and serves only the folder's files", async () => {
    const cases = [
        // [request target, status, file whose contents come back]
        ["/", 200, "index.html"],
        ["/index.html", 200, "index.html"],
        ["/sub/page.txt", 200, "sub/page.txt"],
        ["/name%20with%20space.txt", 200, "name with space.txt"],
        ["/%C3%BC.txt", 200, "ü.txt"],
        ["/empty.txt", 200, "empty.txt"],
        ["/big.bin", 200, "big.bin"],
        ["/alias.html", 200, "index.html"],
        ["/index.html?x=1#y", 200, "index.html"],
        ["/%00", 400],
        ["/index.html%00.txt", 400],
        ["/%E0%A4%A", 400],
        ["/../secret.txt", 404],
        ["/%2e%2e/secret.txt", 404],
        ["/sub/..%2f..%2fsecret.txt", 404],
        ["//etc/passwd", 404],
        ["/rootlink/etc/passwd", 404],
        ["/rootlink/proc/self/mem", 404],
        ["/escape.txt", 404],
        ["/up/secret.txt", 404],
        ["/mem", 404],
        ["/dangling.txt", 404],
        ["/fifo", 404],
        ["/sub", 404],
        ["/empty-dir/", 404],
        ["http://127.0.0.1/index.html", 200, "index.html"],
    ];
    for (const [target, status, file] of cases) {
        const answer = await rawGet(target);
        assert.equal(answer.status, status, target);
        if (file !== undefined) {
            assert.ok(answer.complete, `${target}: cut short`);
            assert.equal(answer.body.toString(), served[file], target);
        }
        checkAnswer(target, answer);
    }
    assert.equal((await rawGet("/index.html", { method: "POST" })).status, 405);
    assert.equal((await rawGet("/index.html", { method: "HEAD" })).headers["content-length"],
        String(served["index.html"].length));

    // A read that fails after the headers were sent cuts that answer short, and only that one.
    const broken = await rawGet("/unreadable.bin");
    assert.ok(Number.isNaN(broken.status) || !broken.complete, "the unreadable file came whole");
    await rawGet("/big.bin", { hangUp: true });
    assert.equal((await rawGet("/index.html")).body.toString(), served["index.html"]);
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.deepEqual(openFiles(), [], "files left open");
});

// Random request targets from pieces that have broken file servers: dot segments plain and
// encoded, encoded separators and null bytes, bad escapes, the folder's links, long names
// and raw bytes.
const pieces = ["/", "/", "/", "..", ".", "%2e", "%2E%2e", "%2f", "%2F", "%5c", "\\", "%00", "%", "%zz", "%C3",
    "%C3%BC", "%FF", "index.html", "sub", "page.txt", "rootlink", "etc", "passwd", "escape.txt", "secret.txt",
    "up", "mem", "fifo", "alias.html", "dangling.txt", "unreadable.bin", "big.bin", "empty-dir", "?", "#", "//",
    ";", "%25", "~", "a".repeat(300), "%u002e", "\u00fc", "\u00e9\u00e9"];
function randomTarget(next) {
    const parts = [];
    for (let n = 1 + Math.floor(next() * 8); n > 0; --n) {
        if (next() < 0.1) {
            // A few raw bytes, printable or not.
            for (let k = 1 + Math.floor(next() * 4); k > 0; --k) parts.push(String.fromCharCode(Math.floor(next() * 256)));
        } else {
            parts.push(pieces[Math.floor(next() * pieces.length)]);
        }
    }
    const target = parts.join("");
    return next() < 0.9 ? `/${target}` : target;
}

test("a bounded loop of random and malformed request paths leaves the server up and serving the folder alone", async () => {
    let seed = Number(process.env.SERVE_FUZZ_SEED || 20261213) >>> 0;
    const next = () => {
        // mulberry32
        seed = (seed + 0x6d2b79f5) >>> 0;
        let t = seed;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
    const count = Number(process.env.SERVE_FUZZ_REQUESTS || 3000);
    const deadline = Date.now() + 60000;
    let done = 0;
    const worker = async () => {
        while (done < count && Date.now() < deadline) {
            ++done;
            const target = randomTarget(next);
            const hangUp = next() < 0.05;
            const answer = await rawGet(target, { hangUp });
            if (answer === null) continue;
            // Node's parser answers 400 itself to a request line it cannot read.
            checkAnswer(target, answer);
        }
    };
    await Promise.all([worker(), worker(), worker(), worker()]);
    console.log(`# ${done} random requests`);
    assert.ok(done >= Math.min(count, 500), `only ${done} requests in the time given`);
    assert.equal(server.process.exitCode, null, "the server ended");
    assert.equal((await rawGet("/index.html")).body.toString(), served["index.html"]);
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.deepEqual(openFiles(), [], "files left open");
});
