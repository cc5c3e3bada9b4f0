# The first channel of an ABF recording's first sweep, read by neo, against
# the rows of an Igor text export (time from the sweep's start in s, current
# in A). Prints the number of rows compared and the largest difference in
# steps of the recording's resolution.
import sys

import neo
import numpy as np

recording, text = sys.argv[1], sys.argv[2]
signal = neo.io.AxonIO(recording).read_block(signal_group_mode="split-all").segments[0].analogsignals[0]
amperes = np.asarray(signal.rescale("A").magnitude, dtype=float).ravel()
interval = float(signal.sampling_period.rescale("s").magnitude)
levels = np.unique(amperes)
step = float(np.min(np.diff(levels))) if levels.size > 1 else 1.0

rows = []
with open(text) as f:
    inside = False
    for line in f:
        line = line.strip()
        if line == "BEGIN":
            inside = True
        elif line == "END":
            break
        elif inside:
            cells = line.split("\t")
            rows.append((float(cells[0]), float(cells[1])))

worst = 0.0
for time, current in rows:
    index = int(round(time / interval))
    if index < 0 or index >= amperes.size:
        print(f"row at {time} s lies outside the recording's {amperes.size} samples")
        sys.exit(1)
    worst = max(worst, abs(current - amperes[index]) / step)
print(len(rows), worst)
