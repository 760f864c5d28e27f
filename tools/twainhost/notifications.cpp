/*
 * Lets the main thread wait for notifications that arrive on whatever thread the source uses.
 * Relay, installed into the recording manager by ListenForNotifications, counts each message in
 * `unseen` under the mutex, prints it and wakes waiters. WaitForNotification and NextNotification
 * each take one count. ListenForNotifications must run first, because it sets the stream Relay
 * prints to.
 */
#include "tools/twainhost/notifications.h"

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "tools/twainhost/twain_names.h"

namespace {

using RelayFunction = void (*)(TW_UINT16 msg);
using RegisterFunction = void (*)(RelayFunction);

std::mutex lock;
std::condition_variable arrived;
// Counts let repeated notifications be waited for one at a time.
std::map<TW_UINT16, int> unseen;  // notifications not yet waited for, by message
std::FILE* output = nullptr;

// Called on whichever thread the source notifies from.
void Relay(TW_UINT16 msg) {
    std::lock_guard guard(lock);
    ++unseen[msg];
    std::fprintf(output, "notified %s\n", NameOf(NameKind::kMsg, msg).c_str());
    std::fflush(output);
    arrived.notify_all();
}

}  // namespace

bool ListenForNotifications(const std::string& managerPath, std::FILE* out) {
    output = out;
    // Kept loaded for the program's life, so the relay survives the source's own loads.
    void* manager = dlopen(managerPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!manager) return false;
    auto install = reinterpret_cast<RegisterFunction>(dlsym(manager, "DsmRecorderRelay"));
    if (!install) return false;
    install(Relay);
    return true;
}

bool WaitForNotification(TW_UINT16 msg, int seconds) {
    std::unique_lock guard(lock);
    // The predicate guards against spurious wakeups. Calling operator[] on an unseen message
    // inserts it with a count of zero.
    bool came = arrived.wait_for(guard, std::chrono::seconds(seconds),
                                 [msg] { return unseen[msg] > 0; });
    if (came) --unseen[msg];
    return came;
}

TW_UINT16 NextNotification() {
    std::unique_lock guard(lock);
    TW_UINT16 next = 0;
    // The map is ordered, so when several kinds are pending, the smallest message value is
    // returned first.
    arrived.wait(guard, [&next] {
        for (auto& [msg, count] : unseen) {
            if (count > 0) {
                next = msg;
                return true;
            }
        }
        return false;
    });
    --unseen[next];
    return next;
}
