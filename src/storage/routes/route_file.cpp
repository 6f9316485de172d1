/*
 * Turns one route file into a core::Route in two stages. read_route_file checks the size, loads
 * the bytes and passes them to parse_route, which picks a reader by the file's extension and gives
 * the route its name. A failure travels up as a core::Failure, and the file stage puts the path in
 * front of the reason.
 */
#include "storage/routes/route_file.hpp"

#include "storage/routes/fit_course_reader.hpp"
#include "storage/routes/route_document.hpp"
#include "storage/routes/route_xml_reader.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <system_error>

namespace pelmora::storage {
namespace {

// "Ride.GPX" gives "gpx", without the dot; a name with no dot gives an empty string, which matches
// no format. The lambda takes unsigned char because std::tolower is undefined for negative char
// values.
std::string lower_extension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string ext(name.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

std::string stem_of(std::string_view name) {
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    // The test dot > 0 keeps a name such as ".gpx" whole, where cutting at the dot would leave
    // nothing.
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    return std::string(name);
}

}  // namespace

bool is_route_file_name(std::string_view name) {
    const auto ext = lower_extension(name);
    return ext == "gpx" || ext == "tcx" || ext == "fit";
}

core::Result<core::Route> parse_route(std::string_view bytes, std::string_view file_name) {
    const auto ext = lower_extension(file_name);
    auto doc =
        ext == "fit" ? read_fit_course(bytes)
        : (ext == "gpx" || ext == "tcx")
            ? parse_route_xml(bytes)
            : core::Result<RouteDocument>(core::Failure{"not a route file (.gpx, .tcx, .fit)"});
    if (!doc) return core::Failure{doc.error()};
    // An empty name inside the document counts as no name, so the route is then called after the
    // file.
    auto name = doc->name && !doc->name->empty() ? *doc->name : stem_of(file_name);
    return core::make_route(std::move(name), doc->points);
}

core::Result<core::Route> read_route_file(const std::filesystem::path& path) {
    const auto fail = [&](const std::string& why) {
        return core::Failure{"Failed to read " + path.string() + ": " + why};
    };
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return fail(ec.message());
    // Checked before the buffer is allocated, so the limit also bounds the memory used here. The
    // shift by 20 turns bytes into MiB.
    if (size > kMaxRouteFileBytes)
        return fail("file is larger than " + std::to_string(kMaxRouteFileBytes >> 20) + " MiB");
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot open the file");
    // One byte past the size tells a file that grew past the limit meanwhile.
    std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Only bad() is tested: asking for one byte more than the file holds normally ends at end of
    // file, which sets the fail bit on a good read too.
    if (in.bad()) return fail("read error");
    // Cuts the buffer to what was really read, which drops the spare byte and also covers a file
    // that shrank after its size was taken.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaxRouteFileBytes)
        return fail("file is larger than " + std::to_string(kMaxRouteFileBytes >> 20) + " MiB");
    auto route = parse_route(bytes, path.filename().string());
    if (!route) return fail(route.error());
    return route;
}

}  // namespace pelmora::storage
