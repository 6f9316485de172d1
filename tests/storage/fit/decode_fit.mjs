// Decodes a FIT file with the FIT SDK's JavaScript decoder and prints what the tests check,
// as one JSON object: node decode_fit.mjs <sdk folder> <file.fit>
import { readFileSync } from "node:fs";
import { pathToFileURL } from "node:url";

const [sdkDir, file] = process.argv.slice(2);
const { Decoder, Stream } = await import(pathToFileURL(`${sdkDir}/src/index.js`).href);

const decoder = new Decoder(Stream.fromByteArray(readFileSync(file)));
const isFit = decoder.isFIT();
const integrity = decoder.checkIntegrity();
const { messages, errors } = decoder.read();
const time = (d) => (d instanceof Date ? d.toISOString() : d ?? null);
const pick = (m, keys) => Object.fromEntries(keys.map((k) => [k, time(m[k])]));
const totals = ["startTime", "timestamp", "totalElapsedTime", "totalTimerTime", "totalDistance",
  "totalCalories", "avgPower", "maxPower", "avgHeartRate", "maxHeartRate", "avgCadence",
  "totalWork", "totalAscent", "totalDescent", "sport", "subSport", "numLaps"];

console.log(JSON.stringify({
  isFit,
  integrity,
  errors: errors.map(String),
  fileType: messages.fileIdMesgs?.[0]?.type ?? null,
  records: (messages.recordMesgs ?? []).map((r) => pick(r, ["timestamp", "power", "heartRate",
    "cadence", "speed", "distance", "positionLat", "positionLong", "enhancedAltitude", "grade"])),
  events: (messages.eventMesgs ?? []).map((e) => pick(e, ["timestamp", "event", "eventType"])),
  laps: (messages.lapMesgs ?? []).map((l) => pick(l, totals)),
  sessions: (messages.sessionMesgs ?? []).map((s) => pick(s, totals)),
  devices: (messages.deviceInfoMesgs ?? []).map((d) => pick(d, ["deviceIndex", "deviceType",
    "bleDeviceType", "sourceType", "manufacturer"])),
  activities: (messages.activityMesgs ?? []).map((a) => pick(a, ["timestamp", "totalTimerTime",
    "numSessions", "type", "event", "eventType"])),
}));
