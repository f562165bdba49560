// The DOS menu in a web page: DOSBox (WebAssembly, from the `emulators` package) runs the
// disk in disk.zip as drive C: and starts TAMROK. Every file comes from this page's own host.
"use strict";

const dosboxConf = [
    "[cpu]",
    "cycles=fixed 20000",
    "[autoexec]",
    "echo off",
    "mount c .",
    "c:",
    "TAMROK",
    "",
].join("\r\n");

// Browser key codes to the emulator's (GLFW's) key codes. Tab stays the browser's, so the
// keyboard can leave the screen.
const keyCodes = {
    Escape: 256, Enter: 257, Backspace: 259, Insert: 260, Delete: 261,
    ArrowRight: 262, ArrowLeft: 263, ArrowDown: 264, ArrowUp: 265, PageUp: 266, PageDown: 267,
    Home: 268, End: 269, CapsLock: 280, ScrollLock: 281, NumLock: 282, Pause: 284,
    ShiftLeft: 340, ControlLeft: 341, AltLeft: 342, ShiftRight: 344, ControlRight: 345, AltRight: 346,
    Space: 32, Quote: 39, Comma: 44, Minus: 45, Period: 46, Slash: 47, Semicolon: 59, Equal: 61,
    BracketLeft: 91, Backslash: 92, BracketRight: 93, Backquote: 96,
    NumpadEnter: 335, NumpadDecimal: 330, NumpadDivide: 331, NumpadMultiply: 332,
    NumpadSubtract: 333, NumpadAdd: 334,
};
for (let n = 0; n <= 9; ++n) {
    keyCodes[`Digit${n}`] = 48 + n;
    keyCodes[`Numpad${n}`] = 320 + n;
}
for (let c = 65; c <= 90; ++c) keyCodes[`Key${String.fromCharCode(c)}`] = c;
// F11 and F12 stay the browser's.
for (let n = 1; n <= 10; ++n) keyCodes[`F${n}`] = 289 + n;
const touchKeys = { Up: 265, Down: 264, Enter: 257, Esc: 256 };

const $ = (id) => document.getElementById(id);
const screen = $("screen");
const canvas = $("canvas");
const context = canvas.getContext("2d");
const startButton = $("start");
const restartButton = $("restart");
const status = $("status");

emulators.pathPrefix = "";

// What a test or a curious visitor can look at: the running emulator, the page's timings and
// the loudest swing the speaker has played.
const state = (window.menuPage = {
    ci: null,
    frames: 0,
    firstFrameAt: null,
    startedAt: null,
    onFrame: null,
    audio: null,
    soundPeak: 0,
});

// The disk and the engine load while the visitor reads the page.
const disk = fetch("disk.zip").then((response) => {
    if (!response.ok) throw new Error(`disk.zip: ${response.status} ${response.statusText}`);
    return response.arrayBuffer();
});
const engine = emulators.wasmModules().then((modules) => modules.dosbox());
disk.catch(showError);
engine.catch(showError);

function showError(error) {
    status.textContent = `Cannot run the disk: ${error.message || error}`;
}

// Keys reach the emulator one at a time, at least 20 ms apart: events closer than its key
// timer can leave the keyboard stuck.
const keyQueue = [];
let keyTimer = null;
const held = new Set();
function sendKey(code, pressed) {
    if (pressed ? held.has(code) : !held.has(code)) return;
    if (pressed) held.add(code);
    else held.delete(code);
    keyQueue.push([code, pressed]);
    if (keyTimer === null) drainKeys();
}
function drainKeys() {
    const next = keyQueue.shift();
    if (!next) {
        keyTimer = null;
        return;
    }
    if (state.ci) state.ci.sendKeyEvent(next[0], next[1]);
    keyTimer = setTimeout(drainKeys, 20);
}
function releaseAll() {
    for (const code of [...held]) sendKey(code, false);
}

function onKey(event, pressed) {
    const code = keyCodes[event.code];
    if (code === undefined || event.metaKey) return;
    event.preventDefault();
    if (!event.repeat || !pressed) sendKey(code, pressed);
}
screen.addEventListener("keydown", (event) => onKey(event, true));
screen.addEventListener("keyup", (event) => onKey(event, false));
screen.addEventListener("blur", releaseAll);

for (const button of document.querySelectorAll("#touch button")) {
    const code = touchKeys[button.dataset.key];
    button.addEventListener("pointerdown", (event) => {
        event.preventDefault();
        button.setPointerCapture(event.pointerId);
        sendKey(code, true);
    });
    for (const type of ["pointerup", "pointercancel", "lostpointercapture"]) {
        button.addEventListener(type, () => sendKey(code, false));
    }
    // The screen keeps the keyboard.
    button.addEventListener("mousedown", (event) => event.preventDefault());
}

// Sound: an audio context made in the visitor's click, fed the emulator's samples.
async function startAudio() {
    const audio = new AudioContext({ latencyHint: "interactive" });
    state.audio = audio;
    // Fetched by the page itself, so that the request is an ordinary one (a worklet's own
    // loads escape request checks).
    const response = await fetch("speaker.js");
    if (!response.ok) throw new Error(`speaker.js: ${response.status} ${response.statusText}`);
    const module = URL.createObjectURL(await response.blob());
    await audio.audioWorklet.addModule(module);
    URL.revokeObjectURL(module);
    const node = new AudioWorkletNode(audio, "speaker", { numberOfInputs: 0, outputChannelCount: [1] });
    node.connect(audio.destination);
    node.port.onmessage = ({ data }) => {
        state.soundPeak = Math.max(state.soundPeak, data.peak);
    };
    if (audio.state !== "running") await audio.resume();
    return node;
}

function drawFrame(ci, rgb, rgba) {
    // The size is the emulator's own: its size event may come before the page listens.
    const width = ci.width();
    const height = ci.height();
    if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
    }
    const image = context.createImageData(width, height);
    if (rgba) {
        image.data.set(rgba.subarray(0, image.data.length));
    } else if (rgb) {
        for (let i = 0, j = 0; j < image.data.length; i += 3, j += 4) {
            image.data[j] = rgb[i];
            image.data[j + 1] = rgb[i + 1];
            image.data[j + 2] = rgb[i + 2];
            image.data[j + 3] = 255;
        }
    } else {
        return;
    }
    context.putImageData(image, 0, 0);
    state.frames += 1;
    if (state.firstFrameAt === null) state.firstFrameAt = performance.now();
    if (state.onFrame) state.onFrame(image);
}

let speaker = null;
let runDisk = disk; // the disk Start and Restart run: disk.zip, or one the menu editor made
async function run() {
    status.textContent = "Starting DOS…";
    restartButton.disabled = true;
    const [bytes] = await Promise.all([runDisk, engine]);
    state.startedAt = performance.now();
    // A copy each run: the emulator takes the buffer it is given.
    const ci = await emulators.dosboxWorker([dosboxConf, new Uint8Array(bytes.slice(0))]);
    state.ci = ci;
    const events = ci.events();
    // A PC left by Restart may still send a frame or sound: only the current one counts.
    events.onFrame((rgb, rgba) => {
        if (state.ci === ci) drawFrame(ci, rgb, rgba);
    });
    // The sample rate is known once the sound starts.
    events.onSoundPush((samples) => {
        if (state.ci === ci && speaker) speaker.port.postMessage({ samples, rate: ci.soundFrequency() });
    });
    events.onMessage(() => {});
    status.textContent = "";
    restartButton.disabled = false;
}

startButton.addEventListener("click", async () => {
    startButton.hidden = true;
    screen.focus();
    try {
        // Without sound (an audio worklet needs https or localhost) DOS still runs.
        speaker = await startAudio().catch((error) => {
            console.warn("no sound:", error);
            $("sound-note").textContent =
                "Click the screen first so it gets the keys. This browser plays no sound here: " +
                "it gives a page the PC speaker only over https or from localhost.";
            return null;
        });
        await run();
    } catch (error) {
        showError(error);
    }
});

async function restart() {
    const ci = state.ci;
    state.ci = null;
    keyQueue.length = 0;
    held.clear();
    context.clearRect(0, 0, canvas.width, canvas.height);
    screen.focus();
    try {
        if (ci) await ci.exit();
        await run();
    } catch (error) {
        showError(error);
    }
}
restartButton.addEventListener("click", restart);

// The menu editor's Run: the player starts again on another disk (a ZIP, an ArrayBuffer).
state.runDisk = async (zip) => {
    runDisk = Promise.resolve(zip);
    if (startButton.hidden) return restart();
    startButton.click();
};

// The menu editor loads only when it is opened (or a link to a menu in it is followed).
const openEditor = () => import("./editor/editor.js").then((editor) => editor.open(state));
$("open-editor").addEventListener("click", openEditor);
const openLinkedMenu = () => location.hash.startsWith("#menu=") && openEditor();
openLinkedMenu();
addEventListener("hashchange", openLinkedMenu);

$("fullscreen").addEventListener("click", () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else $("player").requestFullscreen().catch(showError);
    screen.focus();
});

screen.addEventListener("pointerdown", () => screen.focus());
