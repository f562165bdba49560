// The menu editor: a menu file, its picture as the menu shows it, Run in the page's player,
// and the disk to take away. Everything menu-disk does is done by its own code, compiled to
// WebAssembly and run in editor-worker.js; this file is the page around it.
import { zipSync, deflateSync, inflateSync, strToU8, strFromU8 } from "./fflate.js";

const base = new URL(".", import.meta.url);
const storageKey = "menu-editor.menu";
const fragmentKey = "#menu=";
// ZIP entries dated 1 January 2000, like the page's disk.zip: the same files, the same bytes.
const zipDate = new Date(2000, 0, 1);
// The largest background taken: its pixels and their copies must fit the module's memory.
const maxPixels = 40e6;

const html = `
<h2 id="editor-title">Make your own menu</h2>
<p class="editor-help">Edit the menu file; the picture shows what the disk will hold. Choose the
lit item with the arrow keys or a click on the picture. Run starts your menu in the player.</p>
<div class="editor-grid">
  <div class="editor-text">
    <label for="editor-menu">Menu file</label>
    <div class="editor-lines">
      <pre class="editor-gutter" aria-hidden="true"></pre>
      <div class="editor-mark" hidden></div>
      <textarea id="editor-menu" spellcheck="false" autocomplete="off" wrap="off"
        aria-describedby="editor-message"></textarea>
    </div>
    <p id="editor-message" role="status" aria-live="polite"></p>
  </div>
  <div class="editor-side">
    <canvas id="editor-preview" width="320" height="200" tabindex="0"
      aria-label="Preview of the menu: arrow keys or 1 to 4 choose the lit item"></canvas>
    <p id="editor-item" aria-live="polite">Item 1 lit</p>
    <fieldset class="editor-background">
      <legend>Background picture (PNG or JPEG)</legend>
      <input id="editor-background" type="file" accept="image/png,image/jpeg">
      <button id="editor-remove" type="button" disabled>Remove background</button>
      <p id="editor-background-name">None: the default picture. Or drop a picture here.</p>
    </fieldset>
    <div class="editor-actions">
      <button id="editor-run" type="button">Run</button>
      <button id="editor-zip" type="button">Download ZIP</button>
      <button id="editor-image" type="button">Download floppy image</button>
      <button id="editor-file" type="button">Download menu file</button>
      <button id="editor-link" type="button">Copy link</button>
      <button id="editor-example" type="button">Start again from the example</button>
    </div>
    <label class="editor-link-out" hidden>Link to this menu
      <input id="editor-link-text" type="text" readonly></label>
  </div>
</div>`;

let opened = null;

// Opens the editor beside the player; `player` is the page's state, whose runDisk(zip) starts
// the player again on a disk given as a ZIP's ArrayBuffer.
export function open(player) {
    if (!opened) opened = start(player);
    opened.then((section) => section.scrollIntoView({ block: "start" }));
    return opened;
}

async function start(player) {
    const css = document.createElement("link");
    css.rel = "stylesheet";
    css.href = new URL("editor.css", base).href;
    document.head.append(css);
    const section = document.createElement("section");
    section.id = "editor";
    section.setAttribute("aria-labelledby", "editor-title");
    section.innerHTML = html;
    document.getElementById("player").after(section);
    document.body.classList.add("editing");
    const opener = document.getElementById("open-editor");
    if (opener) opener.hidden = true;
    const editor = new Editor(section, player);
    window.menuEditor = editor; // for tests and the benchmark
    await editor.ready;
    return section;
}

class Editor {
    constructor(section, player) {
        this.player = player;
        const $ = (id) => section.querySelector(`#${id}`);
        this.text = $("editor-menu");
        this.gutter = section.querySelector(".editor-gutter");
        this.mark = section.querySelector(".editor-mark");
        this.message = $("editor-message");
        this.canvas = $("editor-preview");
        this.itemText = $("editor-item");
        this.buttons = { run: $("editor-run"), zip: $("editor-zip"), image: $("editor-image") };
        this.backgroundName = $("editor-background-name");
        this.removeButton = $("editor-remove");
        this.linkBox = section.querySelector(".editor-link-out");
        this.linkText = $("editor-link-text");
        this.item = 1;
        this.last = null; // the last answer that made a disk
        this.previews = null;
        this.items = null;
        this.pending = null; // text waiting for the worker
        this.busy = false;
        this.madeAt = 0; // for the benchmark: when the last preview was drawn
        this.typedAt = 0;
        this.calls = new Map();
        this.nextCall = 1;

        this.worker = new Worker(new URL("editor-worker.js", base));
        this.worker.onmessage = ({ data }) => {
            const call = this.calls.get(data.id);
            this.calls.delete(data.id);
            if (data.failure) call.reject(new Error(data.failure));
            else call.resolve(data);
        };
        this.worker.onerror = (event) => this.say(`The editor cannot run here: ${event.message || "its worker failed"}`);

        this.text.addEventListener("input", () => this.changed());
        this.text.addEventListener("scroll", () => this.drawLines());
        this.canvas.addEventListener("keydown", (event) => this.previewKey(event));
        this.canvas.addEventListener("click", (event) => this.previewClick(event));
        $("editor-background").addEventListener("change", (event) => {
            const file = event.target.files[0];
            if (file) this.setBackground(file, true);
        });
        this.removeButton.addEventListener("click", () => this.setBackground(null, true));
        section.addEventListener("dragover", (event) => {
            event.preventDefault();
            section.classList.add("editor-drop");
        });
        section.addEventListener("dragleave", () => section.classList.remove("editor-drop"));
        section.addEventListener("drop", (event) => {
            event.preventDefault();
            section.classList.remove("editor-drop");
            const file = [...event.dataTransfer.files].find((f) => /^image\/(png|jpeg)$/.test(f.type));
            if (file) this.setBackground(file, true);
            else this.say("Drop a PNG or JPEG picture.");
        });
        this.buttons.run.addEventListener("click", () => this.run());
        this.buttons.zip.addEventListener("click", () => this.download("menu-disk.zip", this.zip()));
        this.buttons.image.addEventListener("click", () => this.downloadImage());
        $("editor-file").addEventListener("click", () => this.download("menu.txt", strToU8(this.text.value)));
        $("editor-link").addEventListener("click", () => this.copyLink());
        $("editor-example").addEventListener("click", async () => {
            this.text.value = (await this.call({ type: "example" })).text;
            this.changed();
        });
        this.ready = this.load().then(() => this.restore());
        // A link to a menu opened in this tab while the editor is open.
        window.addEventListener("hashchange", () => {
            const text = this.fromLink();
            if (text !== null) {
                this.text.value = text;
                this.changed();
            }
        });
    }

    // The module's bytes and the DOS programs the disks hold, fetched by the page and sent to
    // the worker (0 MENU.COM, 1 the order runner, 2 the demo ORDER.EXE, 3 TAMROKH.COM).
    async load() {
        const names = ["menu-editor.wasm", "MENU.COM", "ORDERRUN.COM", "ORDER.EXE", "TAMROKH.COM"];
        const [wasm, ...programs] = await Promise.all(
            names.map(async (name) => {
                const response = await fetch(new URL(name, base));
                if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
                return new Uint8Array(await response.arrayBuffer());
            }),
        );
        await this.call({ type: "load", wasm, programs });
    }

    // Sends the worker a call; the buffers in `transfer` move to it instead of being copied.
    call(message, transfer = []) {
        const id = this.nextCall++;
        return new Promise((resolve, reject) => {
            this.calls.set(id, { resolve, reject });
            this.worker.postMessage({ ...message, id }, transfer);
        });
    }

    // The menu from a link, else the one kept in this browser, else the example; and the
    // background kept in this browser.
    async restore() {
        let text = this.fromLink();
        text ??= localStorage.getItem(storageKey);
        text ??= (await this.call({ type: "example" })).text;
        this.text.value = text;
        const kept = await keptBackground().catch(() => null);
        if (kept) await this.setBackground(kept, false);
        await this.changed();
    }

    // The menu file in the address's fragment, or null. The fragment is taken off the address
    // once read, so that a reload shows the menu as edited since.
    fromLink() {
        if (!location.hash.startsWith(fragmentKey)) return null;
        const coded = location.hash.slice(fragmentKey.length);
        history.replaceState(null, "", location.pathname + location.search);
        try {
            return strFromU8(inflateSync(fromBase64Url(coded)), false);
        } catch {
            this.say("The link's menu file cannot be read (is the link whole?); showing the last menu instead.");
            this.linkFailed = true;
            return null;
        }
    }

    say(text) {
        this.message.textContent = text;
    }

    // The text changed: keep it, and make the disk from it once the worker is free.
    changed() {
        this.typedAt = performance.now();
        try {
            localStorage.setItem(storageKey, this.text.value);
        } catch {
            // A full or forbidden storage keeps nothing; the editor works on.
        }
        this.drawLines();
        this.pending = this.text.value;
        return this.pump();
    }

    async pump() {
        if (this.busy || this.pending === null) return this.idle;
        const text = this.pending;
        this.pending = null;
        this.busy = true;
        let done;
        this.idle = new Promise((resolve) => (done = resolve));
        try {
            this.show(await this.call({ type: "make", text }));
        } catch (error) {
            this.say(`The editor failed: ${error.message}`);
        }
        this.busy = false;
        if (this.pending !== null) await this.pump();
        done();
    }

    show(answer) {
        this.errorLine = answer.ok ? 0 : answer.errorLine;
        this.drawLines();
        if (answer.ok) {
            this.last = answer;
            let note = "";
            if (answer.backgroundLine && !this.hasBackground) {
                note = `Line ${answer.backgroundLine} names a background: choose it below to use it; until then the default picture is drawn.`;
            } else if (!answer.backgroundLine && this.hasBackground) {
                note = `The menu file is fine: ${answer.diskFiles} files on the disk. For menu-disk on a PC, add a line "background = ${this.backgroundName.textContent}" before the items.`;
            }
            if (this.linkFailed) this.linkFailed = false;
            else this.say(note || `The menu file is fine: ${answer.diskFiles} files on the disk.`);
            this.message.classList.remove("editor-error");
        } else {
            this.last = null;
            this.say(answer.error);
            this.message.classList.add("editor-error");
            if (answer.errorLine) {
                const jump = document.createElement("button");
                jump.type = "button";
                jump.textContent = `Go to line ${answer.errorLine}`;
                jump.addEventListener("click", () => this.goToLine(answer.errorLine));
                this.message.append(" ", jump);
            }
        }
        for (const button of Object.values(this.buttons)) button.disabled = !answer.ok;
        if (answer.previews.length === 5) {
            this.previews = answer.previews;
            this.items = answer.items;
        }
        this.canvas.classList.toggle("editor-stale", !answer.ok);
        this.drawPreview();
    }

    drawPreview() {
        if (!this.previews) return;
        const context = this.canvas.getContext("2d");
        const image = new ImageData(new Uint8ClampedArray(this.previews[this.item]), 320, 200);
        context.putImageData(image, 0, 0);
        this.itemText.textContent = `Item ${this.item} lit`;
        this.madeAt = performance.now();
    }

    // Line numbers beside the text, the faulty one marked, and the mark over its line.
    drawLines() {
        const count = this.text.value.split("\n").length;
        let numbers = "";
        for (let n = 1; n <= count; ++n) numbers += `${n}\n`;
        this.gutter.textContent = numbers;
        this.gutter.scrollTop = this.text.scrollTop;
        const line = this.errorLine || 0;
        this.mark.hidden = line === 0;
        this.text.setAttribute("aria-invalid", line ? "true" : "false");
        if (line) {
            const height = parseFloat(getComputedStyle(this.text).lineHeight);
            const padding = parseFloat(getComputedStyle(this.text).paddingTop);
            this.mark.style.top = `${padding + (line - 1) * height - this.text.scrollTop}px`;
            this.mark.style.height = `${height}px`;
            this.mark.dataset.line = line;
        }
    }

    // Puts the cursor on line `line` of the text.
    goToLine(line) {
        const lines = this.text.value.split("\n");
        const at = lines.slice(0, line - 1).reduce((sum, l) => sum + l.length + 1, 0);
        this.text.focus();
        this.text.setSelectionRange(at, at + (lines[line - 1] || "").length);
    }

    previewKey(event) {
        const keys = { ArrowUp: -1, ArrowLeft: -1, ArrowDown: 1, ArrowRight: 1 };
        if (event.key in keys) {
            this.item = ((this.item - 1 + keys[event.key] + 4) % 4) + 1;
        } else if (/^[1-4]$/.test(event.key)) {
            this.item = Number(event.key);
        } else {
            return;
        }
        event.preventDefault();
        this.drawPreview();
    }

    previewClick(event) {
        if (!this.items) return;
        const box = this.canvas.getBoundingClientRect();
        const x = Math.floor(((event.clientX - box.left) / box.width) * 320);
        const y = Math.floor(((event.clientY - box.top) / box.height) * 200);
        const item = this.items[y * 320 + x];
        if (item) {
            this.item = item;
            this.drawPreview();
        }
    }

    // A picked or dropped picture (a File or Blob), or null to remove it; kept in this
    // browser when `keep` is set.
    async setBackground(file, keep) {
        // Until the disk is made again, the old one is not offered.
        this.changingBackground = true;
        const buttons = Object.values(this.buttons);
        for (const button of buttons) button.disabled = true;
        try {
            await this.changeBackground(file, keep);
        } finally {
            this.changingBackground = false;
            for (const button of buttons) button.disabled = !this.last;
        }
    }

    async changeBackground(file, keep) {
        try {
            if (file) {
                const bitmap = await createImageBitmap(file, {
                    colorSpaceConversion: "none",
                    premultiplyAlpha: "none",
                });
                if (bitmap.width * bitmap.height > maxPixels) {
                    this.say(`${file.name || "The picture"} has ${bitmap.width}×${bitmap.height} pixels; the page takes pictures of up to ${maxPixels / 1e6} megapixels: make it smaller first.`);
                    bitmap.close();
                    return;
                }
                const rgba = straightRgba(bitmap);
                await this.call({ type: "background", width: bitmap.width, height: bitmap.height, rgba }, [rgba.buffer]);
                bitmap.close();
            } else {
                await this.call({ type: "background" });
            }
        } catch (error) {
            const name = file && file.name ? file.name : "The picture";
            // The browser's decoder fails with a DOMException; anything else is the editor's.
            this.say(error instanceof DOMException ? `${name} cannot be read as a PNG or JPEG picture.` : `${name} cannot be used: ${error.message}`);
            return;
        }
        this.hasBackground = Boolean(file);
        this.backgroundName.textContent = file
            ? `${file.name || "The picture kept in this browser"}`
            : "None: the default picture. Or drop a picture here.";
        this.pending = this.text.value;
        const made = this.pump();
        if (keep) await keepBackground(file).catch(() => {});
        this.removeButton.disabled = !file;
        await made;
    }

    zip() {
        const files = {};
        for (const file of this.last.files) files[file.name] = [file.bytes, { mtime: zipDate }];
        return zipSync(files, { level: 9 });
    }

    async run() {
        if (!this.last) return;
        this.ranAt = performance.now();
        await this.player.runDisk(this.zip().buffer);
        document.getElementById("screen").focus();
    }

    async downloadImage() {
        const answer = await this.call({ type: "floppy" });
        if (answer.image) this.download("menu-disk.img", answer.image);
        else this.say(answer.error);
    }

    download(name, bytes) {
        const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
        const link = document.createElement("a");
        link.href = url;
        link.download = name;
        document.body.append(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(url), 10000);
    }

    async copyLink() {
        const link = `${location.href.split("#")[0]}${fragmentKey}${toBase64Url(deflateSync(strToU8(this.text.value), { level: 9 }))}`;
        this.linkBox.hidden = false;
        this.linkText.value = link;
        try {
            await navigator.clipboard.writeText(link);
            this.say("The link to this menu is copied. The background stays in this browser.");
        } catch {
            this.linkText.focus();
            this.linkText.select();
            this.say("Copy the link below. The background stays in this browser.");
        }
    }
}

// Straight (not premultiplied) RGBA of a decoded picture. A 2D canvas gives it fast and exact
// for an opaque picture; it premultiplies half-transparent pixels and loses bits of them, so
// a picture with any is read again through WebGL, which reads the pixels as decoded.
function straightRgba(bitmap) {
    const { width, height } = bitmap;
    const context = new OffscreenCanvas(width, height).getContext("2d", { willReadFrequently: true });
    context.drawImage(bitmap, 0, 0);
    const rgba = new Uint8Array(context.getImageData(0, 0, width, height).data.buffer);
    for (let i = 3; i < rgba.length; i += 4) {
        if (rgba[i] !== 255) return webglRgba(bitmap) || rgba;
    }
    return rgba;
}

function webglRgba(bitmap) {
    const { width, height } = bitmap;
    const gl = new OffscreenCanvas(width, height).getContext("webgl", { premultipliedAlpha: false });
    if (!gl || width > gl.getParameter(gl.MAX_TEXTURE_SIZE) || height > gl.getParameter(gl.MAX_TEXTURE_SIZE)) return null;
    const texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
    gl.bindFramebuffer(gl.FRAMEBUFFER, gl.createFramebuffer());
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
    let rgba = null;
    if (gl.checkFramebufferStatus(gl.FRAMEBUFFER) === gl.FRAMEBUFFER_COMPLETE) {
        rgba = new Uint8Array(width * height * 4);
        gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
    }
    gl.getExtension("WEBGL_lose_context")?.loseContext();
    return rgba;
}

function toBase64Url(bytes) {
    let text = "";
    for (const byte of bytes) text += String.fromCharCode(byte);
    return btoa(text).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function fromBase64Url(text) {
    const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

// The background kept in this browser's IndexedDB, as the file picked.
function database() {
    return new Promise((resolve, reject) => {
        const request = indexedDB.open("menu-editor", 1);
        request.onupgradeneeded = () => request.result.createObjectStore("kept");
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
    });
}

async function keepBackground(file) {
    const db = await database();
    await new Promise((resolve, reject) => {
        const store = db.transaction("kept", "readwrite").objectStore("kept");
        const request = file ? store.put(file, "background") : store.delete("background");
        request.onsuccess = resolve;
        request.onerror = () => reject(request.error);
    });
    db.close();
}

async function keptBackground() {
    const db = await database();
    const file = await new Promise((resolve, reject) => {
        const request = db.transaction("kept").objectStore("kept").get("background");
        request.onsuccess = () => resolve(request.result || null);
        request.onerror = () => reject(request.error);
    });
    db.close();
    return file;
}
