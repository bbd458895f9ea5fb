// Windows XP has no GetTickCount64, which the compiler's thread library calls (its timed waits):
// a program importing it would not start there. This file, linked into each program itself
// (not through the library), answers for the import: the system's own function where there is
// one, else GetTickCount with its wraps counted.
#include <windows.h>

namespace {

ULONGLONG WINAPI tickCount64() {
    using Real = ULONGLONG(WINAPI*)();
    static const Real real = reinterpret_cast<Real>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount64")));
    if (real) return real();
    // The last reading, high word the wraps counted: updated whole, by one exchange.
    static volatile LONGLONG last = 0;
    for (;;) {
        const LONGLONG before = last;
        const DWORD now = GetTickCount();
        LONGLONG wraps = before >> 32;
        if (now < DWORD(before)) ++wraps;
        const LONGLONG next = (wraps << 32) | LONGLONG(now);
        if (InterlockedCompareExchange64(&last, next, before) == before) return ULONGLONG(next);
    }
}

}  // namespace

#if defined(__i386__)
extern "C" ULONGLONG(WINAPI* const kelvariTickCount64Import)() __asm__("__imp__GetTickCount64@0");
extern "C" ULONGLONG(WINAPI* const kelvariTickCount64Import)() = tickCount64;
#else
extern "C" ULONGLONG(WINAPI* const kelvariTickCount64Import)() __asm__("__imp_GetTickCount64");
extern "C" ULONGLONG(WINAPI* const kelvariTickCount64Import)() = tickCount64;
#endif
