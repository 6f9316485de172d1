/*
 * Moves keyring calls from the caller's thread to one detached worker. Both sides work on `Shared`
 * under its mutex: callers answer from `known` and queue jobs, while the worker takes jobs in
 * order, runs them with the mutex released, records the outcome and calls the waker. The worker
 * holds its own reference to `Shared`, so the state outlives the store until the queue is drained.
 */
#include "intervals/background_secret_store.hpp"

#include "core/logging.hpp"

#include <pthread.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <variant>

namespace pelmora::intervals {
namespace {

constexpr std::string_view kTarget = "pelmora::intervals::secret_store";

struct Lookup {
    std::string profile_id;
};
struct Store {
    std::string profile_id;
    std::string key;
};
struct Remove {
    std::string profile_id;
};
using Job = std::variant<Lookup, Store, Remove>;

// The reference points into `job`, which must outlive it.
const std::string& profile_of(const Job& job) {
    return std::visit([](const auto& j) -> const std::string& { return j.profile_id; }, job);
}

}  // namespace

struct BackgroundSecretStore::Shared {
    std::function<std::unique_ptr<SecretStore>()> open;
    std::function<void()> answered;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;
    bool persistent = true;
    // What this run knows of each rider's key: a value, or none (no key). A rider missing
    // here was not asked about yet.
    std::map<std::string, std::optional<std::string>> known;
    // Riders with a call queued or with the keyring now.
    std::map<std::string, int> in_flight;

    // The caller holds the mutex. The rider is counted before the job is moved from, since the id
    // lives inside it.
    void enqueue(Job job) {
        ++in_flight[profile_of(job)];
        jobs.push_back(std::move(job));
        wake.notify_one();
    }

    void run() {
        // Opened before the mutex is taken, as it may block; callers can queue jobs meanwhile.
        std::unique_ptr<SecretStore> backend = open ? open() : nullptr;
        std::unique_lock lock(mutex);
        if (!backend || !backend->persistent()) persistent = false;
        notify(lock);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            // What was asked before the store went is still carried out, while the process
            // lasts.
            if (jobs.empty()) return;
            Job job = std::move(jobs.front());
            jobs.pop_front();
            // Released so that a keyring waiting on a prompt does not block callers. Only this
            // thread touches `backend`.
            lock.unlock();
            // Without a keyring every rider's key is unknown until this run stores one.
            std::optional<std::optional<std::string>> found;
            // The outer optional says whether there is something to record, the inner one whether
            // a key exists. Recording "no key" here stops later lookups from queueing again.
            if (!backend) found.emplace();
            std::optional<std::string> refused;
            if (backend) {
                if (const auto* l = std::get_if<Lookup>(&job)) {
                    found.emplace(backend->lookup(l->profile_id));
                } else if (const auto* s = std::get_if<Store>(&job)) {
                    refused = backend->store(s->profile_id, s->key);
                } else {
                    backend->remove(std::get<Remove>(job).profile_id);
                }
            }
            lock.lock();
            const std::string& profile = profile_of(job);
            // A lookup answers only while nothing newer was stored or removed meanwhile.
            if (found && !known.contains(profile)) known[profile] = *found;
            if (refused) {
                logging::warn(kTarget, "Could not keep the intervals.icu key in the keyring: {}",
                              *refused);
                // The key stays in `known`, so it still works for this run.
                persistent = false;
            }
            // Counted, not flagged: with two jobs queued for a rider, `waiting` stays true until
            // the second is done.
            if (--in_flight[profile] == 0) in_flight.erase(profile);
            notify(lock);
        }
    }

    // Calls `answered` outside the lock (it may take the window's own locks).
    void notify(std::unique_lock<std::mutex>& lock) {
        // Copied under the mutex because `set_waker` or the destructor may replace it during the
        // call. A copy already taken can still run after the store is destroyed, so the waker must
        // not depend on the store.
        const auto call = answered;
        lock.unlock();
        if (call) call();
        lock.lock();
    }
};

BackgroundSecretStore::BackgroundSecretStore(std::function<std::unique_ptr<SecretStore>()> open)
    : shared_(std::make_shared<Shared>()) {
    shared_->open = std::move(open);
    try {
        // Captures the shared state, not `this`, because the thread may outlive the store. It is
        // detached since joining could wait on a prompt.
        std::thread([shared = shared_] {
            // Linux allows 15 characters, which this name fills exactly; a longer one would be
            // refused.
            pthread_setname_np(pthread_self(), "pelmora-keyring");
            shared->run();
        }).detach();
    } catch (const std::exception&) {
        std::fputs("failed to spawn thread\n", stderr);
        // Without a worker, queued jobs would never be answered.
        std::abort();
    }
}

BackgroundSecretStore::~BackgroundSecretStore() {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    shared_->answered = nullptr;
    shared_->wake.notify_one();
}

bool BackgroundSecretStore::persistent() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->persistent;
}

std::optional<std::string> BackgroundSecretStore::lookup(const std::string& profile_id) {
    std::lock_guard lock(shared_->mutex);
    // A recorded "no key" also returns here, without asking the keyring again.
    if (const auto it = shared_->known.find(profile_id); it != shared_->known.end())
        return it->second;
    // Repeated calls while a job is pending do not queue more lookups.
    if (!shared_->in_flight.contains(profile_id)) shared_->enqueue(Lookup{profile_id});
    return std::nullopt;
}

std::optional<std::string> BackgroundSecretStore::store(const std::string& profile_id,
                                                        const std::string& key) {
    std::lock_guard lock(shared_->mutex);
    // Recorded before the keyring answers, so a lookup already under way cannot put an older key
    // back.
    shared_->known[profile_id] = key;
    shared_->enqueue(Store{profile_id, key});
    return std::nullopt;
}

void BackgroundSecretStore::remove(const std::string& profile_id) {
    std::lock_guard lock(shared_->mutex);
    // Set to none, not erased: with no entry, a lookup under way could bring the removed key back.
    shared_->known[profile_id] = std::nullopt;
    shared_->enqueue(Remove{profile_id});
}

void BackgroundSecretStore::set_waker(std::function<void()> wake) {
    std::lock_guard lock(shared_->mutex);
    shared_->answered = std::move(wake);
}

bool BackgroundSecretStore::waiting(const std::string& profile_id) const {
    std::lock_guard lock(shared_->mutex);
    return shared_->in_flight.contains(profile_id);
}

}  // namespace pelmora::intervals
