// Writes a FIT activity with the FIT SDK's own encoder, as a device other than ours would:
// node encode_fixture.mjs <sdk folder> <out.fit>
// Ten 1-s records, one without power, two 3 s apart (recorded on change), a 30-s pause,
// two records after it, a developer field on every record, a lap, a session.
import { writeFileSync } from "node:fs";
import { pathToFileURL } from "node:url";

const [sdkDir, out] = process.argv.slice(2);
const { Encoder, Profile } = await import(pathToFileURL(`${sdkDir}/src/index.js`).href);

const start = new Date("2026-03-01T10:00:00Z");
const at = (s) => new Date(start.getTime() + s * 1000);
const developerDataIdMesg = {
  mesgNum: Profile.MesgNum.DEVELOPER_DATA_ID, applicationId: Array(16).fill(7),
  applicationVersion: 1, developerDataIndex: 0,
};
const fieldDescriptionMesg = {
  mesgNum: Profile.MesgNum.FIELD_DESCRIPTION, developerDataIndex: 0, fieldDefinitionNumber: 0,
  fitBaseTypeId: 0x84, fieldName: "Smoothness", units: "%", nativeMesgNum: Profile.MesgNum.RECORD,
};
const encoder = new Encoder({ fieldDescriptions: { 0: { developerDataIdMesg, fieldDescriptionMesg } } });
const mesg = (num, fields) => encoder.onMesg(num, fields);
const N = Profile.MesgNum;

mesg(N.FILE_ID, { type: "activity", manufacturer: "development", product: 0, timeCreated: start,
  serialNumber: 1234 });
mesg(N.DEVELOPER_DATA_ID, developerDataIdMesg);
mesg(N.FIELD_DESCRIPTION, fieldDescriptionMesg);
mesg(N.EVENT, { timestamp: at(0), event: "timer", eventType: "start" });
for (let s = 0; s < 10; ++s) {
  mesg(N.RECORD, { timestamp: at(s), power: 200 + s, heartRate: 120, cadence: 90, speed: 8.0,
    distance: 8 * s, developerFields: { 0: 50 } });
}
mesg(N.RECORD, { timestamp: at(10), heartRate: 121, cadence: 85, speed: 7.5, distance: 80,
  developerFields: { 0: 51 } });
mesg(N.RECORD, { timestamp: at(13), power: 250, heartRate: 125, speed: 8.5, distance: 103 });
mesg(N.RECORD, { timestamp: at(16), power: 260, heartRate: 130, speed: 8.5, distance: 128.5 });
mesg(N.EVENT, { timestamp: at(17), event: "timer", eventType: "stopAll" });
mesg(N.EVENT, { timestamp: at(47), event: "timer", eventType: "start" });
mesg(N.RECORD, { timestamp: at(47), power: 180, heartRate: 110, cadence: 80, speed: 7, distance: 136 });
mesg(N.RECORD, { timestamp: at(48), power: 181, heartRate: 111, cadence: 81, speed: 7, distance: 143 });
mesg(N.EVENT, { timestamp: at(49), event: "timer", eventType: "stopAll" });
mesg(N.LAP, { timestamp: at(49), startTime: at(0), totalElapsedTime: 49, totalTimerTime: 19,
  event: "lap", eventType: "stop" });
mesg(N.SESSION, { timestamp: at(49), startTime: at(0), totalElapsedTime: 49, totalTimerTime: 19,
  sport: "cycling", subSport: "indoorCycling", event: "session", eventType: "stop" });
mesg(N.ACTIVITY, { timestamp: at(49), totalTimerTime: 19, numSessions: 1, type: "manual",
  event: "activity", eventType: "stop" });
writeFileSync(out, encoder.close());
