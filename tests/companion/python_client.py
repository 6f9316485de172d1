#!/usr/bin/python3
"""A companion client written with python3-websockets, speaking the protocol from outside.

Usage: python_client.py PORT. Prints one line per check and exits 0 when all hold.
"""
import asyncio
import json
import sys

import websockets


async def main(port: int) -> int:
    async with websockets.connect(f"ws://127.0.0.1:{port}/") as ws:
        hello = json.loads(await asyncio.wait_for(ws.recv(), 5))
        assert list(hello) == ["type", "version", "host_name", "app_version"], hello
        assert hello["type"] == "hello" and hello["version"] == 1, hello
        assert hello["app_version"] == "0.1.3", hello
        print("hello", hello["host_name"])

        sync = json.loads(await asyncio.wait_for(ws.recv(), 5))
        assert sync["type"] == "sync", sync
        assert list(sync["data"]) == ["active_profile_id", "profiles", "rides"], sync
        print("sync", sync["data"]["active_profile_id"])

        states = 0
        loop = asyncio.get_running_loop()
        start = loop.time()
        while loop.time() - start < 1.1:
            msg = json.loads(await asyncio.wait_for(ws.recv(), 5))
            if msg["type"] == "ride_state":
                assert msg["state"]["workout_name"] is None, msg
                states += 1
        assert 4 <= states <= 6, states
        print("ride_state", states)

        await ws.send(json.dumps({"extra": True, "type": "request_sync"}))
        while True:
            msg = json.loads(await asyncio.wait_for(ws.recv(), 5))
            if msg["type"] == "sync":
                break
        print("request_sync answered")

        await ws.send(json.dumps({"type": "command", "action": "pause"}))
        await ws.send("not json")
        await ws.send(b"\x00binary")
        await ws.send(json.dumps({"action": "skip_interval", "type": "command"}))
        await ws.ping()
        print("commands sent")
    return 0


if __name__ == "__main__":
    sys.exit(asyncio.run(main(int(sys.argv[1]))))
