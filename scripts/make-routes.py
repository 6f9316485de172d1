#!/usr/bin/env python3
"""Writes the routes shipped with Torvel from their formulas (run again after changing one):
  Rolling Loop 10 km: a circle of 10 km around 45° N 6° E, the road rising and falling as
      300 m + 15 m·sin(3θ) + 8 m·sin(7θ) (θ the angle round the circle), back to its start.
  Steady Climb 6 km at 5 %: due north from 45.2° N 6.1° E, 400 m up to 700 m at an even 5 %.
A point every 10 m; coordinates to 7 decimals (about 1 cm)."""
import math
import os

R = 6371000.0
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "routes")


def gpx(name, points):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<gpx version="1.1" creator="Torvel" xmlns="http://www.topografix.com/GPX/1/1">',
             f"  <metadata><name>{name}</name></metadata>",
             f"  <trk><name>{name}</name><trkseg>"]
    for lat, lon, ele in points:
        lines.append(f'    <trkpt lat="{lat:.7f}" lon="{lon:.7f}"><ele>{ele:.2f}</ele></trkpt>')
    lines += ["  </trkseg></trk>", "</gpx>", ""]
    return "\n".join(lines)


def rolling_loop():
    length = 10000.0
    radius = length / (2 * math.pi)
    lat0, lon0 = 45.0, 6.0
    n = int(length / 10)
    pts = []
    for i in range(n + 1):
        theta = 2 * math.pi * i / n
        north = radius * math.sin(theta)
        east = radius * (1 - math.cos(theta))
        lat = lat0 + math.degrees(north / R)
        lon = lon0 + math.degrees(east / (R * math.cos(math.radians(lat0))))
        ele = 300 + 15 * math.sin(3 * theta) + 8 * math.sin(7 * theta)
        pts.append((lat, lon, ele))
    return pts


def steady_climb():
    lat0, lon0 = 45.2, 6.1
    pts = []
    for i in range(601):
        d = 10.0 * i
        pts.append((lat0 + math.degrees(d / R), lon0, 400 + 0.05 * d))
    return pts


for name, points in (("Rolling Loop 10 km", rolling_loop()),
                     ("Steady Climb 6 km at 5 %", steady_climb())):
    path = os.path.join(OUT, name.replace(" %", " pct").replace(" ", "_") + ".gpx")
    with open(path, "w", encoding="utf-8") as f:
        f.write(gpx(name, points))
    print(path)
