// The DOS menu in a web page: DOSBox (WebAssembly, from the `emulators` package) runs the
// disk in disk.zip as drive C: and starts TAMROK. Every file comes from this page's own host.
//
// The player, for other parts of the page too:
//   startPage()      the start control: the page's own disk on a fresh PC;
//   runDisk(bytes)   (re)starts DOS on a fresh PC from a disk ZIP's bytes (the PC running
//                    before is ended first); resolves once the new PC runs. The first start,
//                    by either, also starts the sound: call it in the visitor's gesture;
//   restartDisk()    the Restart button: runDisk on the disk last run;
//   stopDos()        ends the running PC.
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
// What the Menu key types at the DOS prompt: TAMROK and Enter.
const backToMenu = [..."TAMROK"].map((c) => keyCodes[`Key${c}`]).concat(keyCodes.Enter);

const $ = (id) => document.getElementById(id);
const screen = $("screen");
const canvas = $("canvas");
const context = canvas.getContext("2d");
const poster = $("poster");
const startButton = $("start");
const restartButton = $("restart");
const fullscreenButton = $("fullscreen");
const menuKey = $("menu-key");
const status = $("status");
const soundNote = $("sound-note");

emulators.pathPrefix = "";

// What a test or a curious visitor can look at: the running emulator, the page's timings and
// the loudest swing the speaker has played.
const state = (window.menuPage = {
    ci: null,
    started: false,
    paused: false,
    frames: 0,
    firstFrameAt: null,
    startedAt: null,
    posterAt: undefined,
    onFrame: null,
    audio: null,
    soundPeak: 0,
    startPage,
    runDisk,
    restartDisk,
    stopDos,
});

// The disk and the engine load while the visitor reads the page.
const pageDisk = fetch("disk.zip").then((response) => {
    if (!response.ok) throw new Error(`disk.zip: ${response.status} ${response.statusText}`);
    return response.arrayBuffer();
});
const engine = emulators.wasmModules().then((modules) => modules.dosbox());
pageDisk.catch(showError);
engine.catch(showError);

function showError(error) {
    status.textContent = `Cannot run the disk: ${error.message || error}`;
}

// The poster: the menu's own picture, made with the page; none when the disk has none.
poster.addEventListener("error", () => {
    poster.hidden = true;
});
poster
    .decode()
    .then(() => requestAnimationFrame(() => (state.posterAt = performance.now())))
    .catch(() => {});

// Keys reach the emulator one at a time, at least 20 ms apart: events closer than its key
// timer can leave the keyboard stuck.
const keyQueue = [];
let keyTimer = null;
const held = new Set();
function sendKey(code, pressed, gapMs = 20) {
    if (pressed ? held.has(code) : !held.has(code)) return;
    if (pressed) held.add(code);
    else held.delete(code);
    keyQueue.push([code, pressed, gapMs]);
    if (keyTimer === null) drainKeys();
}
function drainKeys() {
    const next = keyQueue.shift();
    if (!next) {
        keyTimer = null;
        return;
    }
    if (state.ci) state.ci.sendKeyEvent(next[0], next[1]);
    keyTimer = setTimeout(drainKeys, next[2]);
}
function releaseAll() {
    for (const code of [...held]) sendKey(code, false);
}
// Types keys one after the other, slowly enough for DOS's command line to take each.
function typeKeys(codes) {
    for (const code of codes) {
        sendKey(code, true, 60);
        sendKey(code, false, 60);
    }
}

function onKey(event, pressed) {
    // Keys on the start control and other buttons are theirs.
    if (event.target !== screen) return;
    const code = keyCodes[event.code];
    if (code === undefined || event.metaKey) return;
    event.preventDefault();
    if (!state.started) {
        if (pressed && (event.code === "Enter" || event.code === "Space")) startPage();
        return;
    }
    if (!event.repeat || !pressed) sendKey(code, pressed);
}
screen.addEventListener("keydown", (event) => onKey(event, true));
screen.addEventListener("keyup", (event) => onKey(event, false));
screen.addEventListener("blur", releaseAll);

for (const button of document.querySelectorAll("#touch [data-key]")) {
    const code = touchKeys[button.dataset.key];
    button.addEventListener("pointerdown", (event) => {
        event.preventDefault();
        button.setPointerCapture(event.pointerId);
        sendKey(code, true);
    });
    for (const type of ["pointerup", "pointercancel", "lostpointercapture"]) {
        button.addEventListener(type, () => sendKey(code, false));
    }
}
for (const button of document.querySelectorAll("#touch button")) {
    // The screen keeps the keyboard.
    button.addEventListener("mousedown", (event) => event.preventDefault());
}
menuKey.addEventListener("click", () => typeKeys(backToMenu));
// A first touch anywhere shows the touch keys, also where the browser does not say it has a
// touch screen.
document.addEventListener("pointerdown", (event) => {
    if (event.pointerType === "touch") document.documentElement.classList.add("touch");
});

// Sound: an audio context made in the visitor's click, fed the emulator's samples. DOS does
// not wait for it: where the browser cannot open a sound output, resume() may never settle.
let speaker = null;
const soundWaitMs = 3000;
function startSound() {
    let audio;
    try {
        audio = new AudioContext({ latencyHint: "interactive" });
    } catch (error) {
        noSound(`This browser plays no sound here (${error.message}).`);
        return;
    }
    state.audio = audio;
    audio.resume().catch(() => {});
    if (!audio.audioWorklet) {
        noSound("This browser plays no sound here: it gives a page the PC speaker only over https or from localhost.");
        return;
    }
    connectSpeaker(audio).then(
        (node) => {
            speaker = node;
        },
        (error) => noSound(`This browser plays no sound here (${error.message}).`),
    );
    const silent = "No sound: the browser has not started the page's audio (is there a sound output?). The menu runs without it.";
    setTimeout(() => {
        if (audio.state !== "running") noSound(silent);
    }, soundWaitMs);
    audio.addEventListener("statechange", () => {
        if (audio.state === "running" && soundNote.textContent === silent) soundNote.textContent = "";
    });
}
function noSound(text) {
    console.warn("no sound:", text);
    soundNote.textContent = text;
}
async function connectSpeaker(audio) {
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
    return node;
}

function drawFrame(ci, rgb, rgba) {
    // The size is the emulator's own: its size event may come before the page listens.
    const width = ci.width();
    const height = ci.height();
    if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        // The Menu key types at the DOS prompt only: in the menu its Enter would choose.
        menuKey.disabled = width === 320 && height === 200;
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
    poster.hidden = true;
    state.frames += 1;
    if (state.firstFrameAt === null) state.firstFrameAt = performance.now();
    if (state.onFrame) state.onFrame(image);
}

// The emulator runs only while the page is shown: a hidden tab costs no CPU.
function followVisibility() {
    const ci = state.ci;
    state.paused = document.hidden;
    if (document.hidden) releaseAll();
    if (ci) {
        if (document.hidden) {
            ci.pause();
            wakeEngineNow();
        } else {
            ci.resume();
        }
    }
    if (state.audio && state.audio.state !== "closed") {
        (document.hidden ? state.audio.suspend() : state.audio.resume()).catch(() => {});
    }
}
document.addEventListener("visibilitychange", followVisibility);

// The engine's worker waits for its next tick by sending the page a message and getting it
// back, over and over until the time has come, which keeps a core busy whatever DOS does.
// Answering each such message 1 ms later lets the worker sleep in between: the emulated PC's
// timing stays the same (it runs by the clock), at about a third of the CPU. Where the engine
// works otherwise, it runs as it comes.
const engineWaitMs = 1;
let pendingWake = null;
function paceEngine(ci) {
    if (typeof ci.sendClientMessage !== "function") return;
    const send = ci.sendClientMessage.bind(ci);
    ci.sendClientMessage = (name, ...rest) => {
        if (name !== "wc-sync-sleep") {
            send(name, ...rest);
            return;
        }
        const wake = () => {
            pendingWake = null;
            send(name, ...rest);
        };
        pendingWake = { timer: setTimeout(wake, engineWaitMs), wake };
    };
}
// A hidden tab's timers may wait a second: the engine is woken at once to see its pause.
function wakeEngineNow() {
    if (pendingWake === null) return;
    clearTimeout(pendingWake.timer);
    pendingWake.wake();
}

// One PC at a time: each (re)start waits for the one before, and a start asked for while
// another waits replaces it.
let currentDisk = null;
let generation = 0;
let pcQueue = Promise.resolve();

async function stopDos() {
    const ci = state.ci;
    state.ci = null;
    keyQueue.length = 0;
    held.clear();
    if (ci) await ci.exit();
}

function runDisk(bytes) {
    const mine = ++generation;
    currentDisk = bytes;
    showPlayer();
    status.textContent = "Starting DOS…";
    restartButton.disabled = true;
    const run = pcQueue.then(async () => {
        if (mine !== generation) return state.ci;
        await stopDos();
        context.clearRect(0, 0, canvas.width, canvas.height);
        await engine;
        state.startedAt = performance.now();
        // A copy each run: the emulator takes the buffer it is given.
        const ci = await emulators.dosboxWorker([dosboxConf, new Uint8Array(bytes.slice(0))]);
        state.ci = ci;
        paceEngine(ci);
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
        if (document.hidden) followVisibility();
        if (mine === generation) {
            status.textContent = "";
            restartButton.disabled = false;
        }
        return ci;
    });
    pcQueue = run.catch((error) => {
        showError(error);
        restartButton.disabled = currentDisk === null;
    });
    return run;
}

function restartDisk() {
    screen.focus();
    return currentDisk === null ? Promise.resolve(null) : runDisk(currentDisk);
}

// The screen replaces the start control and takes the keyboard; the sound starts, in the
// visitor's gesture.
function showPlayer() {
    if (state.started) return;
    state.started = true;
    startSound();
    startButton.hidden = true;
    screen.tabIndex = 0;
    screen.setAttribute("aria-label", "DOS screen: it has the keyboard, Tab leaves it");
    screen.focus();
}

function startPage() {
    if (state.started) return;
    showPlayer();
    status.textContent = "Starting DOS…";
    pageDisk.then(runDisk).catch(showError);
}

startButton.addEventListener("click", startPage);
restartButton.addEventListener("click", () => restartDisk().catch(showError));

// The menu editor loads only when it is opened (or a link to a menu in it is followed); its
// Run calls runDisk with the disk it made.
const openEditor = () => import("./editor/editor.js").then((editor) => editor.open(state));
$("open-editor").addEventListener("click", openEditor);
const openLinkedMenu = () => location.hash.startsWith("#menu=") && openEditor();
openLinkedMenu();
addEventListener("hashchange", openLinkedMenu);

fullscreenButton.addEventListener("click", () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else $("player").requestFullscreen().catch(showError);
    if (state.started) screen.focus();
});
document.addEventListener("fullscreenchange", () => {
    fullscreenButton.textContent = document.fullscreenElement ? "Leave fullscreen" : "Fullscreen";
});

screen.addEventListener("pointerdown", () => {
    if (state.started) screen.focus();
});
