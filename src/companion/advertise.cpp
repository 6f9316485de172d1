/*
 * Announces the companion service on the local network through Avahi's client library.
 * advertise_service fills an Advertisement and ties a client to a threaded poll; once the daemon
 * is running, on_client has register_service add the service to an entry group and commit it.
 * Errors that come later arrive in the callbacks and are logged. The returned handle owns all of
 * this, so dropping its last copy withdraws the service.
 */
#include "companion/advertise.hpp"

#include "companion/net.hpp"
#include "companion/protocol.hpp"
#include "core/logging.hpp"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>

#include <string>

namespace pelmora::companion {
namespace {

constexpr std::string_view kLogTarget = "pelmora::companion::server";

void warn(const char* error) {
    logging::warn(kLogTarget, "Companion Bonjour advertise failed: {}", std::string(error));
}

// The daemon's client and our entry group; the poll thread answers the daemon from here on.
struct Advertisement {
    std::string name;
    std::uint16_t port = 0;
    AvahiStringList* txt = nullptr;
    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiEntryGroup* group = nullptr;

    // The order matters: the poll thread is stopped first so that no callback runs during the
    // teardown, and the client goes before the poll it is attached to. A setup that failed halfway
    // also ends here, with the pointers it never reached still null.
    ~Advertisement() {
        if (poll) avahi_threaded_poll_stop(poll);
        if (client) avahi_client_free(client);  // frees the group too
        if (poll) avahi_threaded_poll_free(poll);
        avahi_string_list_free(txt);
    }
};

// Committing a group only starts the registration, so a name already taken on the network shows up
// here later and not in the commit's return value.
void on_group(AvahiEntryGroup* group, AvahiEntryGroupState state, void*) {
    if (state == AVAHI_ENTRY_GROUP_COLLISION || state == AVAHI_ENTRY_GROUP_FAILURE) {
        warn(avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group))));
    }
}

void register_service(AvahiClient* client, Advertisement& ad) {
    // The client can report running more than once; a group that exists is kept, so the service is
    // not added twice.
    if (ad.group) return;
    ad.group = avahi_entry_group_new(client, on_group, &ad);
    if (!ad.group) return warn(avahi_strerror(avahi_client_errno(client)));
    // Unspecified interface and protocol mean all of them, and the null domain and host leave both
    // to the daemon's defaults.
    int rc = avahi_entry_group_add_service_strlst(
        ad.group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, static_cast<AvahiPublishFlags>(0),
        ad.name.c_str(), kServiceTypeShort, nullptr, nullptr, ad.port, ad.txt);
    // Nothing is announced before the commit, which is skipped when the add failed; `rc` then
    // still holds the add's error for the warning.
    if (rc >= 0) rc = avahi_entry_group_commit(ad.group);
    if (rc < 0) warn(avahi_strerror(rc));
}

// Avahi may call this from inside avahi_client_new, before `ad.client` is set, so the code here
// and in register_service uses the `client` argument. `userdata` is a plain pointer that stays
// valid because the destructor stops the thread first.
void on_client(AvahiClient* client, AvahiClientState state, void* userdata) {
    auto& ad = *static_cast<Advertisement*>(userdata);
    if (state == AVAHI_CLIENT_S_RUNNING) {
        register_service(client, ad);
    } else if (state == AVAHI_CLIENT_FAILURE) {
        warn(avahi_strerror(avahi_client_errno(client)));
    }
}

}  // namespace

std::shared_ptr<void> advertise_service(const std::string& instance_name, std::uint16_t port) {
    auto ad = std::make_shared<Advertisement>();
    ad->name = instance_name;
    ad->port = port;
    // TXT records as the companion reads them; `ip` only when the machine has an address.
    const auto addresses = local_ipv4_addresses();
    ad->txt = avahi_string_list_add(nullptr, "app=pelmora");
    ad->txt = avahi_string_list_add(ad->txt, ("version=" + std::string(kAppVersion)).c_str());
    if (!addresses.empty())
        ad->txt = avahi_string_list_add(ad->txt, ("ip=" + addresses.front()).c_str());
    // The list is built by prepending: put it back in the order written above.
    ad->txt = avahi_string_list_reverse(ad->txt);

    ad->poll = avahi_threaded_poll_new();
    if (!ad->poll) {
        warn("could not start the responder's thread");
        return nullptr;
    }
    int error = 0;
    // Name, port and TXT list must be complete by now, since on_client may register the service
    // during this very call.
    ad->client = avahi_client_new(avahi_threaded_poll_get(ad->poll),
                                  static_cast<AvahiClientFlags>(0), on_client, ad.get(), &error);
    if (!ad->client) {
        warn(avahi_strerror(error));
        return nullptr;
    }
    // The thread starts last, so the client is created without taking the poll's lock.
    if (avahi_threaded_poll_start(ad->poll) < 0) {
        warn("could not start the responder's thread");
        return nullptr;
    }
    // The shared_ptr<void> still runs Advertisement's destructor, and callers need no Avahi types.
    return ad;
}

}  // namespace pelmora::companion
