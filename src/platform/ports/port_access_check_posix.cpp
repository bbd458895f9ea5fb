// Raw port access on Linux: ioperm for the granted ranges, then the raw-I/O capability goes.
#include <linux/capability.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "platform/card/card_facts.h"
#include "platform/ports/hardware_bus.h"
#include "platform/ports/port_access_check.h"
#include "platform/project_info.h"
#include "platform/settings/settings_store.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define KELVARI_HAVE_PORT_IO 1
#endif

namespace kelvari {
namespace {

std::string hex3(uint16_t port) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%03X", port);
    return text;
}

std::string capabilityError(const char* what) {
    return std::string("Cannot drop the raw-I/O capability (") + what +
           "): " + std::strerror(errno);
}

#ifdef KELVARI_HAVE_PORT_IO
int systemPortPermission(unsigned long from, unsigned long count, int turnOn) {
    return ::ioperm(from, count, turnOn);
}
std::atomic<PortPermissionCall> portPermission{systemPortPermission};
#else
std::atomic<PortPermissionCall> portPermission{nullptr};
#endif

// Every range this process was granted, in a fixed table the fork child handler walks without
// allocating or locking. A range given back in the parent stays listed: giving it back again
// in a child does no harm.
constexpr size_t kHeldCapacity = 16;
PortRange held[kHeldCapacity];
std::atomic<size_t> heldCount{0};

void giveBackInChild() { revokeHeldPortAccess(); }

// Registered before the first grant, so no child made by fork() from then on, by whatever
// library and from whatever thread, starts with the rights.
void registerForkHandler() {
    static const int registered = ::pthread_atfork(nullptr, nullptr, giveBackInChild);
    if (registered != 0)
        throw std::runtime_error(std::string("Cannot watch for new processes (pthread_atfork): ") +
                                 std::strerror(registered));
}

}  // namespace

void setPortPermissionCall(PortPermissionCall call) { portPermission.store(call); }

void revokeHeldPortAccess() noexcept {
    const PortPermissionCall permit = portPermission.load();
    if (!permit) return;
    const size_t count = heldCount.load();
    for (size_t i = 0; i < count && i < kHeldCapacity; ++i)
        (void)permit(held[i].base, held[i].count, 0);
}

void dropRawIoCapability() {
    // The kernel's own calls: for this one change no run (kelvarictl tuning a card) need load
    // a capability library.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, sets) != 0)
        throw std::runtime_error(capabilityError("capget"));
    const uint32_t rawio = uint32_t(1) << (CAP_SYS_RAWIO % 32);
    __user_cap_data_struct& word = sets[CAP_SYS_RAWIO / 32];
    word.effective &= ~rawio;
    word.permitted &= ~rawio;
    word.inheritable &= ~rawio;
    if (::syscall(SYS_capset, &header, sets) != 0)
        throw std::runtime_error(capabilityError("capset"));
    // Clearing the permitted set already empties the ambient one; lowering it is belt and braces
    // for kernels that keep it apart. Neither call can give anything back, so their failure
    // (old kernel, no CAP_SETPCAP) leaves us no worse off.
    (void)prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_LOWER, CAP_SYS_RAWIO, 0, 0);
    // Without this, a root process would get the capability back on exec.
    (void)prctl(PR_CAPBSET_DROP, CAP_SYS_RAWIO, 0, 0, 0);
}

PortAccessGrant acquirePortAccess(std::optional<uint16_t> extraPort,
                                  const std::function<bool()>& extraPortTrusted) {
    PortAccessGrant grant;
    const bool root = ::geteuid() == 0;
    grant.anyPort = root;
    const GrantPlan plan = planPortGrant(root, extraPort, extraPortTrusted);
    if (plan.refusedPort) {
        grant.refusedPort = plan.refusedPort;
        grant.refusedReason =
            root ? "as root, a port outside the card ports is granted only when the settings file "
                   "belongs to root and no one else may write it"
                 : "a port outside the card ports is granted only to root";
    }
#ifdef KELVARI_HAVE_PORT_IO
    if (plan.ranges.size() + heldCount.load() > kHeldCapacity)
        throw std::logic_error("more port ranges asked for than the fork handler can give back");
    registerForkHandler();
    const PortPermissionCall permit = portPermission.load();
    const size_t tableRanges = std::size(PortTable);
    for (size_t i = 0; i < plan.ranges.size(); ++i) {
        const PortRange& r = plan.ranges[i];
        // Listed before it is granted: a fork in between gives back a range not yet held.
        held[heldCount.load()] = r;
        heldCount.fetch_add(1);
        if (permit(r.base, r.count, 1) == 0) {
            grant.ranges.push_back(r);
            continue;
        }
        const int error = errno;
        if (i >= tableRanges) {  // the extra port alone failed: the card ports still work
            grant.refusedPort = r.base;
            grant.refusedReason = std::string("ioperm: ") + std::strerror(error);
            continue;
        }
        // Half a grant helps no one: give back what we got and say what is missing.
        revokePortAccess(grant);
        grant.ranges.clear();
        grant.refusedPort.reset();
        grant.refusedReason.clear();
        grant.privilegeMissing = error == EPERM;
        grant.missing = error == EPERM
                            ? "the program runs neither as root nor with the cap_sys_rawio "
                              "capability"
                            : std::string("ioperm failed: ") + std::strerror(error);
        break;
    }
    grant.granted = !grant.ranges.empty();
    // The capability first: the port thread takes this thread's.
    dropRawIoCapability();
    if (grant.granted) {
        try {
            startPortThread();
        } catch (...) {
            revokePortAccess(grant);
            throw;
        }
        // Only the port thread keeps the rights: whatever this thread, or one it starts later,
        // starts by whatever means, gets none.
        revokePortAccess(grant);
    }
#else
    grant.missing = "this is not an x86 machine, and only x86 has port instructions";
    dropRawIoCapability();
#endif
    return grant;
}

PortAccessGrant acquireStartupPortAccess(const StoredBeforeStartup& stored) {
    // Read apart from the store: a key opened as root could create files in a user's folder
    // (sudo -E), and the trust must come from the very file the port was read from.
    return acquirePortAccess(stored.port, [trusted = stored.portTrusted] { return trusted; });
}

void revokePortAccess(const PortAccessGrant& grant) noexcept {
    const PortPermissionCall permit = portPermission.load();
    if (!permit) return;
    for (const PortRange& r : grant.ranges) (void)permit(r.base, r.count, 0);
}

std::string accessErrorText(const PortAccessGrant& grant) {
    if (!grant.granted) {
        std::string text = "Couldn't access the card's I/O ports: " + grant.missing + ".\n";
        if (grant.privilegeMissing)
            text +=
                "Run Kelvari as root, or give the program the raw-I/O capability\n"
                "(setcap cap_sys_rawio+ep on the program). Installed from the Debian\n"
                "package, an administrator runs \"sudo kelvari-enable-hardware\" and adds\n"
                "you to the group kelvari-ports, as the README explains under\n"
                "\"Using a real card\".\n";
        text += "Kelvari goes on with the simulated card.\n";
        if (const std::string help = addressSentence("Help and downloads: ", kHomePage);
            !help.empty())
            text += help + "\n";
        return text;
    }
    if (grant.refusedPort)
        return "The stored port " + hex3(*grant.refusedPort) + " is not one of the card ports (" +
               portTableText(true, ", ") + ") and was not granted: " + grant.refusedReason +
               ".\nNo card answers there; choose one of the card ports in the properties.\n";
    return "";
}

bool CheckPortAccess(const PortAccessGrant& grant, const MessageSink& sink) {
    const std::string text = accessErrorText(grant);
    if (!text.empty() && sink) sink("Access error", text);
    return grant.granted;
}

}  // namespace kelvari
