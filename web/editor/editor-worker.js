// The menu editor's worker: menu-disk's own code (menu-editor.wasm) makes the picture, its
// previews, the disk's files and the floppy image here, away from the page's typing. The page
// fetches the module's bytes and the DOS programs and sends them first; the worker itself
// requests nothing but this script and menu-editor.js.
"use strict";
importScripts("menu-editor.js");

// The module, once the page has sent its bytes and the DOS programs ("load").
let ready = null;

async function load({ wasm, programs }) {
    const module = await MenuEditor({ wasmBinary: wasm });
    programs.forEach((program, which) => withCopy(module, program, (at) => module._editor_set_program(which, at, program.length)));
    // Wrapped: a promise resolved with the module itself would wait on it as on a promise.
    return { module };
}

// Calls use(address) with bytes copied into the module's memory, freed afterwards.
function withCopy(module, bytes, use) {
    const at = module._editor_alloc(Math.max(bytes.length, 1));
    if (!at) throw new Error(`no memory left for ${bytes.length} bytes`);
    module.HEAPU8.set(bytes, at);
    try {
        return use(at);
    } finally {
        module._editor_free(at);
    }
}

const copyOut = (module, at, size) => module.HEAPU8.slice(at, at + size);

function make(module, text) {
    const utf8 = new TextEncoder().encode(text);
    const ok = withCopy(module, utf8, (at) => module._editor_make(at, utf8.length)) === 1;
    const answer = {
        ok,
        error: module.UTF8ToString(module._editor_error()),
        errorLine: module._editor_error_line(),
        backgroundLine: module._editor_background_line(),
        diskFiles: module._editor_disk_file_count(),
        previews: [],
        files: [],
    };
    for (let item = 0; item <= 4; ++item) {
        const at = module._editor_preview(item);
        if (at) answer.previews.push(copyOut(module, at, 320 * 200 * 4));
    }
    // Which item's panel each pixel lies in, for choosing an item with a click.
    answer.items = new Uint8Array(320 * 200);
    for (let y = 0; y < 200; ++y) {
        for (let x = 0; x < 320; ++x) answer.items[y * 320 + x] = module._editor_item_at(x, y);
    }
    // The folder menu-disk writes: the disk's files (diskFiles of them), then MENUDISK.TXT.
    for (let n = 0; ok && n < module._editor_file_count(); ++n) {
        answer.files.push({
            name: module.UTF8ToString(module._editor_file_name(n)),
            bytes: copyOut(module, module._editor_file_bytes(n), module._editor_file_size(n)),
        });
    }
    return answer;
}

onmessage = async ({ data }) => {
    try {
        if (data.type === "load") {
            ready = load(data);
        }
        const { module } = await ready;
        let answer = {};
        if (data.type === "make") {
            answer = make(module, data.text);
        } else if (data.type === "background") {
            if (data.rgba) {
                withCopy(module, data.rgba, (at) => module._editor_set_background(data.width, data.height, at));
            } else {
                module._editor_set_background(0, 0, 0);
            }
            answer = {};
        } else if (data.type === "floppy") {
            const size = module._editor_floppy();
            answer = size ? { image: copyOut(module, module._editor_floppy_bytes(), size) } : { error: module.UTF8ToString(module._editor_error()) };
        } else if (data.type === "example") {
            answer = { text: module.UTF8ToString(module._editor_example()) };
        }
        // The answer's buffers move to the page instead of being copied.
        const transfer = [...(answer.previews || []), ...(answer.files || []).map((file) => file.bytes)];
        if (answer.image) transfer.push(answer.image);
        postMessage({ id: data.id, ...answer }, transfer.map((bytes) => bytes.buffer));
    } catch (error) {
        postMessage({ id: data.id, failure: String(error && error.message ? error.message : error) });
    }
};
