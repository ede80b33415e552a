# Reads WAV files with Python's wave module, independently of our writer, and prints one line per
# file: channels, sample width, rate, frames, the largest magnitude, the largest step between
# neighbouring samples and the step from the last sample to the first.
import struct
import sys
import wave

for path in sys.argv[1:]:
    with wave.open(path, "rb") as w:
        n = w.getnframes()
        data = w.readframes(n)
        values = struct.unpack("<%dh" % (len(data) // 2), data)
        peak = max(abs(v) for v in values)
        step = max(abs(values[i] - values[i - 1]) for i in range(1, len(values)))
        wrap = abs(values[0] - values[-1])
        print(w.getnchannels(), w.getsampwidth(), w.getframerate(), n, peak, step, wrap)
