// Plays the emulator's sound samples, posted from the page, as they come; silence while
// none are queued. `step` is the emulator's sample rate over the audio device's.
class Speaker extends AudioWorkletProcessor {
    constructor() {
        super();
        this.queue = [];
        this.position = 0;
        this.step = 1;
        this.queued = 0;
        this.port.onmessage = ({ data }) => {
            if (data.step) {
                this.step = data.step;
                return;
            }
            this.queue.push(data.samples);
            this.queued += data.samples.length;
            // More than half a second behind: drop the oldest, so sound keeps up with the screen.
            while (this.queued > 22050 && this.queue.length > 1) {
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
        return true;
    }
}

registerProcessor("speaker", Speaker);
