/*
 * Encodes a ride as FIT messages through one FitWriter. A message layout is defined as a list of
 * field numbers and types under a local type, and later writes pass their values in that order, so
 * a definition and its writes must change together. encode_activity writes the file id and
 * sensors, then records interleaved with timer events, then laps, session and activity. Lap
 * figures are computed from the samples by lap_totals, while the session takes nearly all of its
 * figures from the stored ride.
 */
#include "storage/fit/activity_file.hpp"

#include "storage/fit/fit_writer.hpp"

#include <algorithm>
#include <cmath>

namespace pelmora::storage::fit {
namespace {

using std::chrono::system_clock;

// Global message numbers and the enumeration values used.
constexpr std::uint16_t kFileId = 0, kSession = 18, kLap = 19, kRecord = 20, kEvent = 21,
                        kDeviceInfo = 23, kActivity = 34;
constexpr std::uint64_t kSourceBluetoothLowEnergy = 3;
// ble_device_type values.
constexpr std::uint64_t kBleHeartRate = 1, kBleBikePower = 2, kBleBikeCadence = 5,
                        kBleBikeTrainer = 7;
constexpr std::uint64_t kFileActivity = 4, kManufacturerDevelopment = 255;
constexpr std::uint64_t kEventTimer = 0, kEventLap = 9, kEventSession = 8, kEventActivity = 26;
constexpr std::uint64_t kEventStart = 0, kEventStop = 1, kEventStopAll = 4;
constexpr std::uint64_t kSportCycling = 2, kSubSportIndoorCycling = 6,
                        kSubSportVirtualActivity = 58;

// Local message types.
enum Local : std::uint8_t {
    // A local type ties a write to its definition. The record message has two, so that records
    // with and without a position can alternate without a new definition each time. The format
    // gives a local type four bits, so values must stay below 16.
    FileIdMsg,
    EventMsg,
    RecordMsg,
    RouteRecordMsg,
    LapMsg,
    SessionMsg,
    ActivityMsg,
    DeviceInfoMsg
};

// The cadence sensor leaves the switch for the final return, which also covers a value outside the
// enumeration. Without a default label, compilers can warn when a new role is not handled.
std::uint64_t ble_device_type(core::DeviceRole role) {
    switch (role) {
        case core::DeviceRole::Trainer:
            return kBleBikeTrainer;
        case core::DeviceRole::HeartRate:
            return kBleHeartRate;
        case core::DeviceRole::PowerMeter:
            return kBleBikePower;
        case core::DeviceRole::CadenceSensor:
            break;
    }
    return kBleBikeCadence;
}

// FIT time: seconds since 1989-12-31T00:00:00Z.
std::uint64_t fit_time(system_clock::time_point at) {
    const auto unix_secs =
        std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
    // 631065600 is the number of seconds from the Unix epoch to the FIT epoch. An earlier time
    // becomes 0, since a negative difference would turn into a huge unsigned number.
    return static_cast<std::uint64_t>(std::max<long long>(0, unix_secs - 631065600));
}

// FIT stores fractions as scaled integers: 8.5 m/s at scale 1000 is written as 8500. A negative or
// non-finite value becomes an absent field, and the cap keeps the product below the 32-bit maximum
// of 4294967295.
Value scaled(double value, double scale) {
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    return static_cast<std::uint64_t>(std::llround(std::min(value * scale, 4.0e9)));
}

// For values where zero is a real figure: a lap averaging 0 W is written as 0, whereas nonzero
// leaves out a heart rate of 0.
Value some(std::uint64_t v) {
    return v;
}

// 0 means "no reading" in the ride record: the field stays invalid.
Value nonzero(std::uint64_t v) {
    return v == 0 ? Value{} : Value{v};
}

// One set of figures for a lap or the whole ride, in metres, seconds, metres per second and
// joules; scaling happens only on writing. timer_secs counts riding time, while end minus start
// also includes pauses. lap_totals leaves ascent_m at 0.
struct Totals {
    system_clock::time_point start;
    system_clock::time_point end;
    std::uint64_t timer_secs = 0;
    double distance_m = 0;
    std::uint32_t calories = 0;
    std::uint16_t avg_power = 0, max_power = 0;
    std::uint16_t avg_hr = 0, max_hr = 0;
    std::uint16_t avg_cadence = 0;
    double max_speed_mps = 0;
    std::uint64_t work_j = 0;
    float ascent_m = 0;
};

// Divides by timer time, so pauses don't lower the speed: 9000 m in 1200 s is 7.5 m/s, written as
// 7500. A zero timer gives no value instead of a division by zero.
Value avg_speed(const Totals& t) {
    if (t.timer_secs == 0) return std::nullopt;
    return scaled(t.distance_m / static_cast<double>(t.timer_secs), 1000);
}

// A lap over samples [first, last) of the track, with the ride's energy shared out by power.
Totals lap_totals(const std::vector<core::RideSample>& s, std::size_t first, std::size_t last,
                  double distance_before, const core::RideRecord& ride, double ride_power_sum) {
    // The range must not be empty, because both its first and its last sample are read.
    Totals t;
    // A sample's time is the end of the second it covers. Samples stamped 10:00:01 to 10:01:00
    // therefore make a lap of 60 seconds from 10:00:00.
    t.start = s[first].at - std::chrono::seconds(1);
    t.end = s[last - 1].at;
    // Each sample stands for one riding second, so their count is the timer time, and a pause
    // inside the lap adds nothing.
    t.timer_secs = last - first;
    // distance_m runs on through the ride, so the reading at the end of the previous lap is taken
    // off. A reading that drops gives 0, not a negative length.
    t.distance_m = std::max(0.0, double(s[last - 1].distance_m) - distance_before);
    // Each sensor has its own count, so seconds without its reading don't pull its average down.
    double power_sum = 0, hr_sum = 0, cad_sum = 0;
    std::size_t power_n = 0, hr_n = 0, cad_n = 0;
    for (std::size_t i = first; i < last; ++i) {
        if (s[i].power_w) {
            power_sum += *s[i].power_w;
            ++power_n;
            t.max_power = std::max(t.max_power, *s[i].power_w);
        }
        if (s[i].heart_rate_bpm) {
            hr_sum += *s[i].heart_rate_bpm;
            ++hr_n;
            t.max_hr = std::max<std::uint16_t>(t.max_hr, *s[i].heart_rate_bpm);
        }
        // Seconds without pedalling are left out: cadences of 80, 0 and 90 average 85, not 57.
        if (s[i].cadence_rpm && *s[i].cadence_rpm > 0) {
            cad_sum += *s[i].cadence_rpm;
            ++cad_n;
        }
        t.max_speed_mps = std::max<double>(t.max_speed_mps, s[i].speed_mps);
    }
    if (power_n) t.avg_power = static_cast<std::uint16_t>(std::lround(power_sum / power_n));
    if (hr_n) t.avg_hr = static_cast<std::uint16_t>(std::lround(hr_sum / hr_n));
    if (cad_n) t.avg_cadence = static_cast<std::uint16_t>(std::lround(cad_sum / cad_n));
    // Samples are one second long, so the sum of watts is the work in joules: 60 samples at 200 W
    // make 12000 J.
    t.work_j = static_cast<std::uint64_t>(std::llround(power_sum));
    // A lap with a power sum of 90000 out of 360000 gets 125 of the ride's 500 kcal. Without any
    // power the share would divide by zero, so the calories stay 0. Laps are rounded one by one,
    // and their sum may differ slightly from the ride's figure.
    if (ride_power_sum > 0) {
        t.calories = static_cast<std::uint32_t>(
            std::lround(ride.calories_kcal * (power_sum / ride_power_sum)));
    }
    return t;
}

// The order of each list is the order in which the values are passed, by write_lap for laps and at
// the end of encode_activity for the session. with_descent has an effect only for a session.
void define_totals(FitWriter& w, std::uint8_t local, std::uint16_t global, bool session,
                   bool with_descent = false) {
    // Lap and session share most fields under different numbers.
    if (session && with_descent) {
        // A route's session also has its total descent.
        w.define(local, global,
                 {{254, BaseType::UInt16}, {253, BaseType::UInt32}, {0, BaseType::Enum},
                  {1, BaseType::Enum},     {2, BaseType::UInt32},   {7, BaseType::UInt32},
                  {8, BaseType::UInt32},   {9, BaseType::UInt32},   {11, BaseType::UInt16},
                  {14, BaseType::UInt16},  {15, BaseType::UInt16},  {16, BaseType::UInt8},
                  {17, BaseType::UInt8},   {18, BaseType::UInt8},   {20, BaseType::UInt16},
                  {21, BaseType::UInt16},  {48, BaseType::UInt32},  {22, BaseType::UInt16},
                  {5, BaseType::Enum},     {6, BaseType::Enum},     {25, BaseType::UInt16},
                  {26, BaseType::UInt16},  {23, BaseType::UInt16}});
    } else if (session) {
        w.define(local, global,
                 {{254, BaseType::UInt16}, {253, BaseType::UInt32}, {0, BaseType::Enum},
                  {1, BaseType::Enum},     {2, BaseType::UInt32},   {7, BaseType::UInt32},
                  {8, BaseType::UInt32},   {9, BaseType::UInt32},   {11, BaseType::UInt16},
                  {14, BaseType::UInt16},  {15, BaseType::UInt16},  {16, BaseType::UInt8},
                  {17, BaseType::UInt8},   {18, BaseType::UInt8},   {20, BaseType::UInt16},
                  {21, BaseType::UInt16},  {48, BaseType::UInt32},  {22, BaseType::UInt16},
                  {5, BaseType::Enum},     {6, BaseType::Enum},     {25, BaseType::UInt16},
                  {26, BaseType::UInt16}});
    } else {
        // The same number can mean different things in the two messages: 14 is the average speed
        // in a session but the maximum speed in a lap. Copying a field between the lists needs its
        // number looked up again.
        w.define(local, global,
                 {{254, BaseType::UInt16}, {253, BaseType::UInt32}, {0, BaseType::Enum},
                  {1, BaseType::Enum},     {2, BaseType::UInt32},   {7, BaseType::UInt32},
                  {8, BaseType::UInt32},   {9, BaseType::UInt32},   {11, BaseType::UInt16},
                  {13, BaseType::UInt16},  {14, BaseType::UInt16},  {15, BaseType::UInt8},
                  {16, BaseType::UInt8},   {17, BaseType::UInt8},   {19, BaseType::UInt16},
                  {20, BaseType::UInt16},  {41, BaseType::UInt32},  {21, BaseType::UInt16},
                  {25, BaseType::Enum},    {39, BaseType::Enum}});
    }
}

// LapMsg must already be defined. The message is stamped with the lap's end and carries its start
// separately. The elapsed time that follows includes pauses, and the timer time after it does not.
void write_lap(FitWriter& w, std::uint16_t index, const Totals& t) {
    w.write(LapMsg, {some(index),
                     some(fit_time(t.end)),
                     some(kEventLap),
                     some(kEventStop),
                     some(fit_time(t.start)),
                     scaled(std::chrono::duration<double>(t.end - t.start).count(), 1000),
                     scaled(double(t.timer_secs), 1000),
                     scaled(t.distance_m, 100),
                     some(t.calories),
                     avg_speed(t),
                     scaled(t.max_speed_mps, 1000),
                     nonzero(t.avg_hr),
                     nonzero(t.max_hr),
                     nonzero(t.avg_cadence),
                     some(t.avg_power),
                     some(t.max_power),
                     some(t.work_j),
                     scaled(t.ascent_m, 1),
                     some(kSportCycling),
                     some(kSubSportIndoorCycling)});
}

}  // namespace

std::string encode_activity(const core::RideRecord& ride, const core::RideTrack& track,
                            const std::vector<core::RideDevice>& devices) {
    const auto& samples = track.samples;
    const system_clock::time_point start = track.started_at;
    system_clock::time_point end = samples.empty() ? start : samples.back().at;
    // A ride that ended during a pause runs to the end of that pause. With neither samples nor
    // pauses, the end equals the start.
    for (const auto& p : track.pauses) end = std::max(end, p.end);

    FitWriter w;
    w.define(FileIdMsg, kFileId,
             {{0, BaseType::Enum},
              {1, BaseType::UInt16},
              {2, BaseType::UInt16},
              {3, BaseType::UInt32z},
              {4, BaseType::UInt32}});
    // The serial number has a type in which 0 means invalid, so its lowest bit is set to keep it
    // non-zero even for a start time of 0. Start times 1000 and 1001 thus share the serial number
    // 1001.
    w.write(FileIdMsg, {some(kFileActivity), some(kManufacturerDevelopment), some(1),
                        some(fit_time(start) | 1), some(fit_time(start))});

    // The sensors, Bluetooth LE devices each; the first gave the ride's power.
    if (!devices.empty()) {
        w.define(DeviceInfoMsg, kDeviceInfo,
                 {{253, BaseType::UInt32},
                  {0, BaseType::UInt8},
                  {1, BaseType::UInt8},
                  {2, BaseType::UInt16},
                  {25, BaseType::Enum}});
        for (std::size_t i = 0; i < devices.size(); ++i) {
            // Numbering starts at 1 because the format uses device index 0 for the device that
            // created the file.
            w.write(DeviceInfoMsg,
                    {some(fit_time(start)), some(i + 1), some(ble_device_type(devices[i].role)),
                     some(kManufacturerDevelopment), some(kSourceBluetoothLowEnergy)});
        }
    }

    w.define(EventMsg, kEvent, {{253, BaseType::UInt32}, {0, BaseType::Enum}, {1, BaseType::Enum}});
    // Defined for route rides too, because their samples without a position are written in this
    // form.
    w.define(RecordMsg, kRecord,
             {{253, BaseType::UInt32},
              {7, BaseType::UInt16},
              {3, BaseType::UInt8},
              {4, BaseType::UInt8},
              {6, BaseType::UInt16},
              {5, BaseType::UInt32}});
    // A route ride's records also carry where the rider was: position (semicircles),
    // enhanced altitude (× 5, + 500 m) and grade (× 100).
    if (track.on_route) {
        // The first six fields match the plain record in number, type and order, and the route's
        // own follow.
        w.define(RouteRecordMsg, kRecord,
                 {{253, BaseType::UInt32},
                  {7, BaseType::UInt16},
                  {3, BaseType::UInt8},
                  {4, BaseType::UInt8},
                  {6, BaseType::UInt16},
                  {5, BaseType::UInt32},
                  {0, BaseType::SInt32},
                  {1, BaseType::SInt32},
                  {78, BaseType::UInt32},
                  {9, BaseType::SInt16}});
    }
    // Opens the timer. Each pause written below stops and restarts it, and the event after the
    // records closes it.
    w.write(EventMsg, {some(fit_time(start)), some(kEventTimer), some(kEventStart)});

    // Records in time order, with the timer stopped over each pause.
    std::size_t next_pause = 0;
    for (const core::RideSample& s : samples) {
        // next_pause only moves forward, so the pauses must be in order of their start. Several
        // may fall between two samples, hence the loop. A pause starting exactly at a sample's
        // time is written after that sample's record.
        while (next_pause < track.pauses.size() && track.pauses[next_pause].start < s.at) {
            const core::RidePause& p = track.pauses[next_pause++];
            w.write(EventMsg, {some(fit_time(p.start)), some(kEventTimer), some(kEventStopAll)});
            w.write(EventMsg, {some(fit_time(p.end)), some(kEventTimer), some(kEventStart)});
        }
        // An absent reading stays absent, while a reading of 0 is written as 0, so a coasting
        // rider differs from a missing sensor.
        const Value power = s.power_w ? Value{*s.power_w} : Value{};
        const Value hr = s.heart_rate_bpm ? Value{*s.heart_rate_bpm} : Value{};
        const Value cadence = s.cadence_rpm ? Value{*s.cadence_rpm} : Value{};
        // Both conditions are needed: RouteRecordMsg is defined only for a route ride, and the
        // position is read only where the sample has one.
        if (track.on_route && s.place) {
            const auto semicircles = [](double deg) {
                // Half a turn is 2^31 semicircles, so 45 degrees becomes 536870912; south and west
                // are negative.
                return signed_value(std::llround(deg * (2147483648.0 / 180.0)));
            };
            // An altitude of 100 m is written as (100 + 500) × 5 = 3000, and anything below -500 m
            // as 0. A grade of 4.5 percent becomes 450, and a missing one is written as level
            // ground.
            w.write(RouteRecordMsg,
                    {some(fit_time(s.at)), power, hr, cadence, scaled(s.speed_mps, 1000),
                     scaled(s.distance_m, 100), semicircles(s.place->lat_deg),
                     semicircles(s.place->lon_deg),
                     scaled(std::max(0.0, (double(s.place->altitude_m) + 500.0)), 5),
                     signed_value(std::lround(s.grade_percent.value_or(0.0f) * 100.0f))});
        } else {
            w.write(RecordMsg, {some(fit_time(s.at)), power, hr, cadence, scaled(s.speed_mps, 1000),
                                scaled(s.distance_m, 100)});
        }
    }
    w.write(EventMsg, {some(fit_time(end)), some(kEventTimer), some(kEventStopAll)});

    // The ride's totals, as the history stores them.
    Totals ride_totals;
    ride_totals.start = start;
    ride_totals.end = end;
    ride_totals.timer_secs = ride.duration_secs;
    ride_totals.distance_m = static_cast<double>(ride.distance_km) * 1000.0;
    ride_totals.calories = ride.calories_kcal;
    ride_totals.avg_power = ride.avg_power_w;
    ride_totals.max_power = ride.max_power_w;
    ride_totals.avg_hr = ride.avg_hr_bpm;
    ride_totals.max_hr = ride.max_hr_bpm;
    ride_totals.avg_cadence = ride.avg_cadence_rpm;
    // Widened before the multiplication so that the product can't wrap. The stored figure is in
    // whole kilojoules, so the session's work can differ a little from the sum of the laps.
    ride_totals.work_j = std::uint64_t{ride.energy_kj} * 1000;
    ride_totals.ascent_m = ride.elevation_m;
    for (const auto& s : samples) {
        // Maximum speed is the one figure of these totals that comes from the samples.
        ride_totals.max_speed_mps = std::max<double>(ride_totals.max_speed_mps, s.speed_mps);
    }

    // One lap per workout segment that has samples; otherwise the whole ride.
    define_totals(w, LapMsg, kLap, false);
    std::uint16_t laps = 0;
    // With a single segment the lap would be the whole ride, which the other branch writes from
    // the stored totals.
    if (track.segment_starts.size() > 1 && !samples.empty()) {
        double ride_power_sum = 0;
        for (const auto& s : samples) ride_power_sum += s.power_w.value_or(0);
        std::size_t first = 0;
        double distance_before = 0;
        // Each turn starts at the first sample not yet in a lap, takes in samples up to the next
        // segment start and writes one lap. A segment without samples is therefore passed over and
        // uses no lap number.
        while (first < samples.size()) {
            // The segment of this sample: the last start at or before the second it ends.
            const std::uint32_t second = std::max<std::uint32_t>(samples[first].second, 1);
            // With starts 0, 60 and 120, second 60 is looked up as 59 and belongs to the first
            // segment, while second 61 is looked up as 60 and begins the next. Second 0 is treated
            // as 1, since subtracting from 0 would wrap.
            const auto seg = std::upper_bound(track.segment_starts.begin(),
                                              track.segment_starts.end(), second - 1);
            // The last segment has no next start and takes all remaining samples.
            const std::uint32_t next_start = seg == track.segment_starts.end() ? UINT32_MAX : *seg;
            // upper_bound finds a start strictly after the looked-up second, so the first sample
            // always passes the test below. The lap is never empty, as lap_totals requires, and
            // the outer loop always advances.
            std::size_t last = first;
            while (last < samples.size() &&
                   std::max<std::uint32_t>(samples[last].second, 1) - 1 < next_start) {
                ++last;
            }
            write_lap(w, laps++,
                      lap_totals(samples, first, last, distance_before, ride, ride_power_sum));
            distance_before = samples[last - 1].distance_m;
            first = last;
        }
    } else {
        write_lap(w, laps++, ride_totals);
    }

    define_totals(w, SessionMsg, kSession, true, track.on_route);
    // Stamped with the ride's end, like a lap. Zero and laps near the end of the list are the
    // index of the first lap and the number of laps written above.
    w.write(SessionMsg, {some(0),
                         some(fit_time(end)),
                         some(kEventSession),
                         some(kEventStop),
                         some(fit_time(start)),
                         scaled(std::chrono::duration<double>(end - start).count(), 1000),
                         scaled(double(ride_totals.timer_secs), 1000),
                         scaled(ride_totals.distance_m, 100),
                         some(ride_totals.calories),
                         avg_speed(ride_totals),
                         scaled(ride_totals.max_speed_mps, 1000),
                         nonzero(ride_totals.avg_hr),
                         nonzero(ride_totals.max_hr),
                         nonzero(ride_totals.avg_cadence),
                         some(ride_totals.avg_power),
                         some(ride_totals.max_power),
                         some(ride_totals.work_j),
                         scaled(ride_totals.ascent_m, 1),
                         some(kSportCycling),
                         some(track.on_route ? kSubSportVirtualActivity : kSubSportIndoorCycling),
                         some(0),
                         some(laps),
                         scaled(track.descent_m, 1)});

    w.define(ActivityMsg, kActivity,
             {{253, BaseType::UInt32},
              {0, BaseType::UInt32},
              {1, BaseType::UInt16},
              {2, BaseType::Enum},
              {3, BaseType::Enum},
              {4, BaseType::Enum},
              {5, BaseType::UInt32}});
    // Shifts the end into local time, so that the difference between the two stamps gives the
    // offset: 7200 means two hours ahead. A negative offset becomes a large unsigned number, and
    // the sum wraps round to the right earlier time.
    const auto local_end = fit_time(end) + static_cast<std::int64_t>(ride.started_at.offset_secs);
    w.write(ActivityMsg,
            {some(fit_time(end)), scaled(double(ride_totals.timer_secs), 1000), some(1), some(0),
             some(kEventActivity), some(kEventStop), some(local_end)});
    return w.finish();
}

}  // namespace pelmora::storage::fit
