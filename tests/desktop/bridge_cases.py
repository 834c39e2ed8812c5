"""Cases of the bridge under strain: large calls and large events one after the
other."""
import os

from harness import TIMEOUT, expect, expect_ok


def case_bridge_large_alternating(c):
    # Each round moves some 60 MB of text each way; six rounds take minutes.
    script = c.compose("bridge_alternating.js", (), {"DIR": c.tmp})
    status, lines = c.run(script, timeout=TIMEOUT * 6)
    expect_ok(status, lines)
    with open(os.path.join(c.tmp, "big.bin"), "rb") as f:
        expect(f.read() == bytes([7]) * (20 << 20), "the last save holds other bytes")
