// Plays the emulator's sound samples, posted from the page with their sample rate, as they
// come; silence while none are queued. Tells the page the loudest swing it has played so far.
class Speaker extends AudioWorkletProcessor {
    constructor() {
        super();
        this.queue = [];
        this.position = 0;
        this.step = 1;
        this.queued = 0;
        this.peak = 0;
        this.port.onmessage = ({ data }) => {
            if (data.rate > 0) this.step = data.rate / sampleRate;
            this.queue.push(data.samples);
            this.queued += data.samples.length;
            // More than half a second behind: drop the oldest, so sound keeps up with the screen.
            while (this.queued > (data.rate || sampleRate) / 2 && this.queue.length > 1) {
                this.queued -= this.queue.shift().length;
                this.position = 0;
            }
        };
    }

    process(inputs, outputs) {
        const out = outputs[0][0];
        for (let i = 0; i < out.length; ++i) {
            const block = this.queue[0];
            if (!block) {
                out[i] = 0;
                continue;
            }
            out[i] = block[Math.floor(this.position)];
            this.position += this.step;
            if (this.position >= block.length) {
                this.position -= block.length;
                this.queued -= block.length;
                this.queue.shift();
            }
        }
        // A silent speaker sits at a constant level: only a swing within the block is sound.
        let swing = 0;
        for (let i = 1; i < out.length; ++i) swing = Math.max(swing, Math.abs(out[i] - out[0]));
        if (swing > this.peak) {
            this.peak = swing;
            this.port.postMessage({ peak: swing });
        }
        return true;
    }
}

registerProcessor("speaker", Speaker);
