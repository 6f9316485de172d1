/*
 * Reads GPX and TCX through expat's callbacks, without building a tree. parse_route_xml owns the
 * parser and lends it to a Session, whose run registers the static handlers that forward to start,
 * end and the text buffer. The stack of open elements and the text since the last tag tell the end
 * handlers what each value belongs to; finished points gather in the track or route list. Once the
 * parse is over, run turns this state into a document or a failure. A Session serves one document,
 * since nothing resets its state.
 */
#include "storage/routes/route_xml_reader.hpp"

#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace pelmora::storage {
namespace {

// Deeper than any route format goes; beyond it a file is only trying to exhaust memory.
constexpr std::size_t kMaxDepth = 64;
// The texts kept (a number, a name) are short; the rest of a long text is not kept.
constexpr std::size_t kMaxTextBytes = 256;
// Expat applies the amplification limit below only once this many bytes have been processed, so
// small documents may use entities freely.
constexpr unsigned long long kEntityActivationBytes = 1024 * 1024;
// The highest ratio of all bytes processed, expanded entities included, to the bytes of the
// document itself; beyond it expat fails the parse.
constexpr float kEntityMaxAmplification = 100.0f;

// Set from the root element alone. Unknown survives to the end of the parse, where run refuses the
// document.
enum class Kind { Unknown, Gpx, Tcx };

// "uri|trkpt" gives "trkpt", and a name without a bar comes back whole. The search starts from the
// right because the URI part may itself hold a bar. The view points into expat's memory and is
// valid only during the callback, so the stack stores copies.
std::string_view local_name(const XML_Char* name) {
    std::string_view n(name);
    if (const auto bar = n.rfind('|'); bar != std::string_view::npos) n.remove_prefix(bar + 1);
    return n;
}

// The whole text must be one finite number: " +12.5\n" gives 12.5, while "12.5 m", an empty text
// and "inf" give nothing. The plus sign is removed by hand because std::from_chars does not accept
// it, and the result does not depend on the locale.
std::optional<double> number(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                             text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                             text.back() == '\r'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

class Session {
  public:
    explicit Session(XML_Parser parser) : parser_(parser) {}

    core::Result<RouteDocument> run(std::string_view xml) {
        // The handlers get this pointer back as their first argument, so the Session must stay in
        // place until XML_Parse returns.
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &Session::on_start, &Session::on_end);
        XML_SetCharacterDataHandler(parser_, &Session::on_text);
        XML_SetExternalEntityRefHandler(parser_, &Session::on_external_entity);
        XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetBillionLaughsAttackProtectionActivationThreshold(parser_, kEntityActivationBytes);
        XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser_, kEntityMaxAmplification);
        // Files are at most 16 MiB, well within expat's int length.
        const auto status = XML_Parse(parser_, xml.data(), static_cast<int>(xml.size()), 1);
        // Comes before the status check: stopping the parser makes XML_Parse fail as well, and its
        // general "aborted" text would hide the exact reason kept in error_.
        if (!error_.empty()) return core::Failure{error_};
        if (status != XML_STATUS_OK) {
            // Expat counts lines from 1 but columns from 0, hence the added 1 for the column only.
            return core::Failure{
                "XML parse error: " + std::string(XML_ErrorString(XML_GetErrorCode(parser_))) +
                " at line " + std::to_string(XML_GetCurrentLineNumber(parser_)) + ", column " +
                std::to_string(XML_GetCurrentColumnNumber(parser_) + 1)};
        }
        if (kind_ == Kind::Unknown) return core::Failure{"Not a GPX or TCX file"};
        // Trackpoints outside a Course are not collected, so without this check a recorded
        // activity would fail with the vaguer "no points" message.
        if (kind_ == Kind::Tcx && !in_course_seen_)
            return core::Failure{"TCX file has no course (activities are not routes)"};
        // Track points win when a GPX file has both; the rtept list is used only when no trkpt was
        // kept.
        auto& points = track_.empty() ? route_ : track_;
        if (points.empty()) return core::Failure{"Route file has no points"};
        RouteDocument doc;
        doc.name = std::move(name_);
        doc.points = std::move(points);
        return doc;
    }

  private:
    // Looks at ancestors of any depth, since a Trackpoint sits inside a Track and not directly in
    // the Course.
    bool under(std::string_view name) const {
        for (const auto& n : stack_)
            if (n == name) return true;
        return false;
    }

    // The first message is kept because expat may still deliver a callback after XML_StopParser,
    // such as the end of an empty element. XML_FALSE means the parse cannot be resumed.
    void fail(std::string message) {
        if (error_.empty()) error_ = std::move(message);
        XML_StopParser(parser_, XML_FALSE);
    }

    std::string where() const {
        return " at line " + std::to_string(XML_GetCurrentLineNumber(parser_));
    }

    void start(std::string_view name, const XML_Char** atts) {
        if (stack_.empty()) {
            if (name == "gpx") kind_ = Kind::Gpx;
            if (name == "TrainingCenterDatabase") kind_ = Kind::Tcx;
        }
        // Checked before the push, so the stack never holds more than kMaxDepth names.
        if (stack_.size() >= kMaxDepth) return fail("XML nesting is too deep" + where());
        stack_.emplace_back(name);
        // Cleared at each start and end tag, so an end handler sees only the text since the last
        // tag. That is the full value for elements without children, the only ones whose text is
        // read.
        text_.clear();
        if (kind_ == Kind::Gpx && (name == "trkpt" || name == "rtept")) {
            std::optional<double> lat, lon;
            // Expat passes attributes as name, value, name, value, closed by a null pointer.
            for (auto a = atts; a[0] && a[1]; a += 2) {
                const auto att = local_name(a[0]);
                if (att == "lat") lat = number(a[1]);
                if (att == "lon") lon = number(a[1]);
            }
            if (!lat || !lon) return fail("Point without a valid lat/lon" + where());
            point_ = core::RawRoutePoint{*lat, *lon, std::nullopt, std::nullopt};
            in_point_ = true;
        }
        if (kind_ == Kind::Tcx && name == "Course") in_course_seen_ = true;
        if (kind_ == Kind::Tcx && name == "Trackpoint" && under("Course")) {
            // TCX gives the position in child elements that come later, so NAN marks a coordinate
            // not read so far.
            point_ = core::RawRoutePoint{NAN, NAN, std::nullopt, std::nullopt};
            in_point_ = true;
        }
    }

    // The element is popped only after its handler has run. Until then it is the top of the stack
    // and its parent is at size - 2, which the name checks rely on.
    void end(std::string_view name) {
        if (kind_ == Kind::Gpx) end_gpx(name);
        if (kind_ == Kind::Tcx) end_tcx(name);
        if (!stack_.empty()) stack_.pop_back();
        text_.clear();
    }

    void end_gpx(std::string_view name) {
        // An elevation that is no number is stored as missing and does not fail the file, unlike a
        // bad lat or lon.
        if (in_point_ && name == "ele") point_.elevation_m = number(text_);
        if (name == "trkpt" && in_point_) keep(track_);
        if (name == "rtept" && in_point_) keep(route_);
        // The track's or route's own name, else the file's.
        if (name == "name" && stack_.size() >= 2 && !name_) {
            const auto& parent = stack_[stack_.size() - 2];
            if (parent == "metadata" || parent == "trk" || parent == "rte") name_ = trimmed();
        }
    }

    void end_tcx(std::string_view name) {
        // The same element names also occur outside a Trackpoint, for example in a Lap; in_point_
        // keeps those values out.
        if (in_point_) {
            if (name == "LatitudeDegrees") point_.lat_deg = number(text_).value_or(NAN);
            if (name == "LongitudeDegrees") point_.lon_deg = number(text_).value_or(NAN);
            if (name == "AltitudeMeters") point_.elevation_m = number(text_);
            if (name == "DistanceMeters") point_.distance_m = number(text_);
        }
        if (name == "Trackpoint" && in_point_) {
            // Course points without a position (a lap marker) carry nothing to ride.
            if (std::isnan(point_.lat_deg) && std::isnan(point_.lon_deg)) {
                in_point_ = false;
                return;
            }
            // A coordinate that is absent or not a number is NAN here. One without the other fails
            // the whole file, while a point lacking both was dropped above.
            if (std::isnan(point_.lat_deg) || std::isnan(point_.lon_deg))
                return fail("Trackpoint without a valid position" + where());
            keep(track_);
        }
        // Only a direct child of Course counts, so the Name of a CoursePoint is not taken for the
        // route's name.
        if (name == "Name" && !name_ && stack_.size() >= 2 && stack_[stack_.size() - 2] == "Course")
            name_ = trimmed();
    }

    // Closes the open point and stores it. The limit covers both lists together and is tested
    // before the push, so exactly kMaxRoutePoints points are still accepted.
    void keep(std::vector<core::RawRoutePoint>& into) {
        in_point_ = false;
        if (track_.size() + route_.size() >= kMaxRoutePoints)
            return fail("Route has more than " + std::to_string(kMaxRoutePoints) + " points");
        into.push_back(point_);
    }

    std::string trimmed() const {
        const auto first = text_.find_first_not_of(" \t\r\n");
        if (first == std::string::npos) return {};
        // For "  Hill " the first kept index is 2 and the last is 5, so 4 characters are copied.
        // The second search cannot fail, because the first one found a character.
        return text_.substr(first, text_.find_last_not_of(" \t\r\n") - first + 1);
    }

    static void on_start(void* self, const XML_Char* name, const XML_Char** atts) {
        static_cast<Session*>(self)->start(local_name(name), atts);
    }
    static void on_end(void* self, const XML_Char* name) {
        static_cast<Session*>(self)->end(local_name(name));
    }
    // Expat may deliver one text in several pieces, so they are appended. With 250 bytes held and
    // 20 arriving, room is 6 and the other 14 are dropped.
    static void on_text(void* self, const XML_Char* s, int len) {
        auto& text = static_cast<Session*>(self)->text_;
        const auto room = kMaxTextBytes - std::min(kMaxTextBytes, text.size());
        text.append(s, std::min(room, static_cast<std::size_t>(len)));
    }
    // Returning XML_STATUS_ERROR makes expat end the parse, so a document that refers to an
    // external entity is refused and the entity is not loaded.
    static int on_external_entity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                                  const XML_Char*) {
        return XML_STATUS_ERROR;
    }

    // Borrowed: the unique_ptr in parse_route_xml frees it after run has returned.
    XML_Parser parser_;
    Kind kind_ = Kind::Unknown;
    // Local names of the open elements, the root first.
    std::vector<std::string> stack_;
    std::string text_;
    // Empty as long as no handler has refused the document.
    std::string error_;
    std::optional<std::string> name_;
    core::RawRoutePoint point_;
    bool in_point_ = false;
    bool in_course_seen_ = false;
    std::vector<core::RawRoutePoint> track_;
    std::vector<core::RawRoutePoint> route_;
};

struct ParserFree {
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

}  // namespace

core::Result<RouteDocument> parse_route_xml(std::string_view xml) {
    // Repeated here because bytes can arrive through parse_route without the check on the file's
    // size; the cast to int in run relies on it.
    if (xml.size() > kMaxRouteFileBytes)
        return core::Failure{"file is larger than " + std::to_string(kMaxRouteFileBytes >> 20) +
                             " MiB"};
    // Namespace processing gives "uri|local" names, so prefixes and default namespaces read
    // the same.
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreateNS(nullptr, '|'));
    if (!parser) return core::Failure{"XML parse error: out of memory"};
    return Session(parser.get()).run(xml);
}

}  // namespace pelmora::storage
