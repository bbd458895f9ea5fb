// Test stand-in for the port driver DLL of 64-bit Windows (built as inpoutx64.dll): touches no
// port, records each call as a line in the file $KELVARI_INPOUT_LOG ("IsInpOutDriverOpen",
// "Out32 0x350 0x82", "Inp32 0x350"), reads 0xFF, and reports its driver not running when
// $KELVARI_INPOUT_CLOSED is 1.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void record(const char* line) {
    const char* path = std::getenv("KELVARI_INPOUT_LOG");
    if (!path || !*path) return;
    if (FILE* log = std::fopen(path, "a")) {
        std::fprintf(log, "%s\n", line);
        std::fclose(log);
    }
}

}  // namespace

extern "C" {

__declspec(dllexport) BOOL WINAPI IsInpOutDriverOpen() {
    record("IsInpOutDriverOpen");
    const char* closed = std::getenv("KELVARI_INPOUT_CLOSED");
    return closed && std::strcmp(closed, "1") == 0 ? FALSE : TRUE;
}

__declspec(dllexport) void WINAPI Out32(short port, short value) {
    char line[64];
    std::snprintf(line, sizeof line, "Out32 0x%03x 0x%02x", unsigned(port) & 0xFFFF,
                  unsigned(value) & 0xFFFF);
    record(line);
}

__declspec(dllexport) short WINAPI Inp32(short port) {
    char line[64];
    std::snprintf(line, sizeof line, "Inp32 0x%03x", unsigned(port) & 0xFFFF);
    record(line);
    return 0xFF;
}

}  // extern "C"
