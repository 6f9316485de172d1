#!/usr/bin/python3
"""The phone's side of scripts/phone-resume-demo.sh: waits for the ride that the ride screen
paused, resumes it, times how long the trainer takes to be back on its target, then stops the
ride and holds the stored average against the workout's targets worked out here.

Usage: phone_resume_check.py PORT FTP. Exits non-zero when a check fails.
"""
import asyncio
import json
import math
import sys

import websockets


async def next_of(ws, kind, timeout=10.0, where=None):
    loop = asyncio.get_running_loop()
    end = loop.time() + timeout
    while True:
        msg = json.loads(await asyncio.wait_for(ws.recv(), max(0.1, end - loop.time())))
        if msg["type"] == kind and (where is None or where(msg)):
            return msg


def warmup_target(second, ftp):
    """Sweet Spot 3x10's warm-up: 40 % to 75 % of FTP over 600 s, whole watts cut off."""
    return math.floor(ftp * (0.40 + 0.35 * second / 600))


async def main(port, ftp):
    async with websockets.connect(f"ws://127.0.0.1:{port}/") as ws:
        paused = (await next_of(ws, "ride_state", 90,
                                lambda m: m["state"]["session_paused"]))["state"]
        print(f"paused from the ride screen at {paused['elapsed_secs']} s")
        await asyncio.sleep(5)
        loop = asyncio.get_running_loop()
        await ws.send(json.dumps({"type": "command", "action": "resume"}))
        resumed_at = loop.time()
        print("status:", (await next_of(ws, "status"))["message"])
        # The trainer runs again: its power climbs towards the target at once (a stopped
        # trainer would stay at 0 W), and settles on it as fast as the flywheel lets it.
        def toward(fraction):
            return lambda m: (m["state"]["target_power_w"] and not m["state"]["session_paused"]
                              and m["state"]["power_w"] >= fraction * m["state"]["target_power_w"])
        rising = (await next_of(ws, "ride_state", 10, toward(0.3)))["state"]
        took = loop.time() - resumed_at
        print(f"trainer running again after {took:.2f} s: {rising['power_w']} W for "
              f"{rising['target_power_w']} W")
        settled = (await next_of(ws, "ride_state", 10, toward(0.97)))["state"]
        print(f"on target after {loop.time() - resumed_at:.2f} s: {settled['power_w']} W for "
              f"{settled['target_power_w']} W")
        await next_of(ws, "ride_state", 60, lambda m: m["state"]["elapsed_secs"] >= 60)
        await ws.send(json.dumps({"type": "command", "action": "stop"}))
        record = (await next_of(ws, "ride_added"))["record"]
        secs = record["duration_secs"]
        # The rider holds each riding second's target; the average is theirs, pause left out.
        paper = sum(warmup_target(s, ftp) for s in range(secs)) / secs
        print(f"stored: {secs} s at {record['avg_power_w']} W average; on paper "
              f"{paper:.1f} W")
        ok = took <= 1.0 and abs(record["avg_power_w"] - paper) <= 2
        print("OK" if ok else "FAILED")
        return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(asyncio.run(main(int(sys.argv[1]), int(sys.argv[2]))))
