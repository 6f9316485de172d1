"""The sounds in a recording of 16-bit mono samples at 44.1 kHz: runs of samples above a
threshold (closer than 20 ms joined into one), each with its start and length in seconds and
its pitch from the rising zero crossings. Prints them as JSON, one per line."""
import array
import json
import sys

RATE = 44100
samples = array.array("h", open(sys.argv[1], "rb").read())
bursts, start, last = [], None, None
for i, s in enumerate(samples):
    if abs(s) > 2000:
        if start is None or i - last > RATE // 50:
            if start is not None:
                bursts.append((start, last))
            start = i
        last = i
if start is not None:
    bursts.append((start, last))
for a, b in bursts:
    part = samples[a:b]
    rising = sum(1 for i in range(1, len(part)) if part[i - 1] < 0 <= part[i])
    print(json.dumps({"at": a / RATE, "secs": (b - a) / RATE,
                      "hz": rising / (len(part) / RATE) if len(part) else 0}))
