// The claim is a named mutex in the global namespace: every session sees it, and the system
// closes it with its holder. Windows does not tell who holds it.
#include <windows.h>

#include "platform/card/card_owner.h"

namespace kelvari {

CardClaim claimCard(const CardName& card) {
    const std::string name = "Global\\" + card.key;
    HANDLE mutex = ::CreateMutexA(nullptr, FALSE, name.c_str());
    if (!mutex)
        throw std::runtime_error("cannot claim " + card.description + " (error " +
                                 std::to_string(::GetLastError()) + ")");
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        throw CardInUse(card, 0, {});
    }
    CardClaim claim;
    claim.handle_ = reinterpret_cast<intptr_t>(mutex);
    return claim;
}

void CardClaim::release() {
    if (handle_ != kNone) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = kNone;
}

}  // namespace kelvari
