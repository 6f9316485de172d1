#!/usr/bin/python3
"""Plays the phone that skips an interval: once the ride has run SKIP_AT seconds, it sends
skip_interval and reports what the next ride_state says.

Usage: skip_phone.py PORT SKIP_AT. Exits non-zero when something the program owes the phone
does not come.
"""
import asyncio
import json
import sys

import websockets


async def next_of(ws, kind, timeout, where=lambda m: True):
    loop = asyncio.get_running_loop()
    end = loop.time() + timeout
    while True:
        msg = json.loads(await asyncio.wait_for(ws.recv(), max(0.1, end - loop.time())))
        if msg["type"] == kind and where(msg):
            return msg


async def main(port: int, skip_at: int) -> int:
    async with websockets.connect(f"ws://127.0.0.1:{port}/") as ws:
        await next_of(ws, "hello", 30)
        await next_of(ws, "sync", 120)
        state = (await next_of(ws, "ride_state", 180, lambda m: m["state"]["session_active"]
                               and m["state"]["elapsed_secs"] >= skip_at))["state"]
        print(f"before: {state['elapsed_secs']} s, {state['workout_segment_remaining_secs']} s "
              "left in the segment", flush=True)
        await ws.send(json.dumps({"type": "command", "action": "skip_interval"}))
        state = (await next_of(ws, "ride_state", 10, lambda m: m["state"]["elapsed_secs"]
                               >= state["elapsed_secs"] + 2))["state"]
        print(f"after: {state['elapsed_secs']} s, {state['workout_segment_remaining_secs']} s "
              "left in the segment", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(asyncio.run(main(int(sys.argv[1]), int(sys.argv[2]))))
