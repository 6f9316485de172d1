/*
 * Turns the bytes of a FIT course into route points, in the order the records appear. Messages are
 * decoded first, then one pass notes the file type and collects the positioned records; the
 * document's name stays unset.
 */
#include "storage/routes/fit_course_reader.hpp"

#include "storage/fit/fit_reader.hpp"

namespace pelmora::storage {
namespace {

constexpr std::uint16_t kFileId = 0, kRecord = 20;
constexpr std::int64_t kFileTypeCourse = 6;
constexpr std::uint8_t kPositionLat = 0, kPositionLong = 1, kAltitude = 2, kDistance = 5,
                       kEnhancedAltitude = 78, kFileIdType = 0;
// A semicircle is 180/2^31 degrees, so a raw 2^30 is 90 degrees.
constexpr double kDegreesPerSemicircle = 180.0 / 2147483648.0;

// Altitude fields are metres × 5 with 500 m added.
std::optional<double> altitude_of(const storage::fit::Message& m) {
    // The enhanced field wins when both are present. A raw 3000 gives 3000 / 5 - 500 = 100 m.
    const auto raw = m.field(kEnhancedAltitude) ? m.field(kEnhancedAltitude) : m.field(kAltitude);
    if (!raw) return std::nullopt;
    return static_cast<double>(*raw) / 5.0 - 500.0;
}

}  // namespace

core::Result<RouteDocument> read_fit_course(std::string_view bytes) {
    if (bytes.size() > kMaxRouteFileBytes)
        return core::Failure{"file is larger than " + std::to_string(kMaxRouteFileBytes >> 20) +
                             " MiB"};
    auto messages = fit::read_messages(bytes);
    if (!messages) return core::Failure{messages.error()};
    bool course = false;
    RouteDocument doc;
    for (const auto& m : messages.value()) {
        // A missing type field compares unequal, so it does not count as a course.
        if (m.global == kFileId) course = m.field(kFileIdType) == kFileTypeCourse;
        if (m.global != kRecord) continue;
        const auto lat = m.field(kPositionLat);
        const auto lon = m.field(kPositionLong);
        // Records without a position (a device that lost its fix) carry nothing to ride.
        if (!lat || !lon) continue;
        core::RawRoutePoint p;
        p.lat_deg = static_cast<double>(*lat) * kDegreesPerSemicircle;
        p.lon_deg = static_cast<double>(*lon) * kDegreesPerSemicircle;
        p.elevation_m = altitude_of(m);
        // Stored in hundredths of a metre: 12345 is 123.45 m.
        if (const auto d = m.field(kDistance)) p.distance_m = static_cast<double>(*d) / 100.0;
        // Tested before adding, so exactly kMaxRoutePoints points are still accepted.
        if (doc.points.size() >= kMaxRoutePoints)
            return core::Failure{"Route has more than " + std::to_string(kMaxRoutePoints) +
                                 " points"};
        doc.points.push_back(p);
    }
    // Checked before the point count, so another kind of FIT file is reported as such even when it
    // has no points.
    if (!course) return core::Failure{"Not a FIT course file"};
    if (doc.points.empty()) return core::Failure{"Route file has no points"};
    return doc;
}

}  // namespace pelmora::storage
