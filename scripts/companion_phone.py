#!/usr/bin/python3
"""Plays the phone against the running program: watches a ride, pauses, resumes and stops it.

Usage: companion_phone.py PORT. Prints what it sees; exits non-zero when something the
program owes the phone does not come.
"""
import asyncio
import json
import sys

import websockets


async def next_of(ws, kind, timeout=10.0, where=None):
    """The next message of this type (any type for None) matching `where`, skipping the rest."""
    loop = asyncio.get_running_loop()
    end = loop.time() + timeout
    while True:
        msg = json.loads(await asyncio.wait_for(ws.recv(), max(0.1, end - loop.time())))
        if kind is None or (msg["type"] == kind and (where is None or where(msg))):
            return msg


async def main(port: int) -> int:
    async with websockets.connect(f"ws://127.0.0.1:{port}/") as ws:
        hello = await next_of(ws, "hello")
        print(f"hello: host {hello['host_name']}, app {hello['app_version']}")
        sync = await next_of(ws, "sync")
        names = [p["name"] for p in sync["data"]["profiles"]]
        print(f"sync: riders {names}, {len(sync['data']['rides'])} rides")

        state = (await next_of(ws, "ride_state", 60, lambda m: m["state"]["session_active"]
                               and m["state"]["elapsed_secs"] >= 35))["state"]
        print(f"riding: {state['elapsed_secs']} s, {state['power_w']} W, "
              f"{state['heart_rate_bpm']} bpm, {state['speed_kmh']} km/h, "
              f"trainer {'on' if state['trainer_connected'] else 'off'}")

        await ws.send(json.dumps({"type": "command", "action": "pause"}))
        print("status:", (await next_of(ws, "status"))["message"])
        paused = (await next_of(ws, "ride_state", 5,
                                lambda m: m["state"]["session_paused"]))["state"]
        print(f"paused at {paused['elapsed_secs']} s")
        await asyncio.sleep(3)
        await ws.send(json.dumps({"type": "command", "action": "resume"}))
        print("status:", (await next_of(ws, "status"))["message"])
        await asyncio.sleep(2)

        # Stopping stores the ride: its `ride_added` comes first, then the reply to the
        # command; the new snapshot is there for the asking.
        await ws.send(json.dumps({"type": "command", "action": "stop"}))
        seen = []
        while "status" not in seen:
            msg = await next_of(ws, None)
            if msg["type"] == "ride_added":
                record = msg["record"]
                print(f"ride_added: {record['duration_secs']} s, {record['avg_power_w']} W avg, "
                      f"started {record['started_at']}")
            elif msg["type"] == "status":
                print("status:", msg["message"])
            else:
                continue
            seen.append(msg["type"])
        assert seen == ["ride_added", "status"], seen
        await ws.send(json.dumps({"type": "request_sync"}))
        sync = await next_of(ws, "sync")
        rides = sync["data"]["rides"]
        print(f"sync: {len(rides)} rides, the latest {rides[0]['duration_secs']} s")
    return 0


if __name__ == "__main__":
    sys.exit(asyncio.run(main(int(sys.argv[1]))))
