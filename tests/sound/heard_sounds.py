"""The sounds in a recording of 16-bit mono samples at 44.1 kHz: runs of samples above a
threshold, parts closer than 250 ms joined into one sound (a busy machine can break a tone
into two parts; the ride's sounds are never closer than that). Each sound is printed as JSON,
one per line: its start, its audible length (the parts' lengths summed) and its pitch from the
rising zero crossings."""
import array
import json
import sys

RATE = 44100
JOIN = RATE // 4
samples = array.array("h", open(sys.argv[1], "rb").read())
parts, start, last = [], None, None
for i, s in enumerate(samples):
    if abs(s) > 2000:
        if start is None or i - last > RATE // 50:
            if start is not None:
                parts.append((start, last))
            start = i
        last = i
if start is not None:
    parts.append((start, last))
sounds = []
for a, b in parts:
    if sounds and a - sounds[-1][-1][1] <= JOIN:
        sounds[-1].append((a, b))
    else:
        sounds.append([(a, b)])
for sound in sounds:
    rising, length = 0, 0
    for a, b in sound:
        part = samples[a:b]
        rising += sum(1 for i in range(1, len(part)) if part[i - 1] < 0 <= part[i])
        length += b - a
    print(json.dumps({"at": sound[0][0] / RATE, "secs": length / RATE,
                      "hz": rising / (length / RATE) if length else 0}))
