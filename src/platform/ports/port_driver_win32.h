#pragma once
// 64-bit Windows cannot load the 32-bit giveio driver: there the ports are reached through a
// port driver DLL the user installed, inpoutx64.dll, loaded at run time (never linked). It
// exports IsInpOutDriverOpen and either Out32/Inp32 or DlPortWritePortUchar/DlPortReadPortUchar.
#include <windows.h>

#include <cstdint>
#include <memory>

namespace kelvari {

inline constexpr const char* kPortDriverDll = "inpoutx64.dll";

class PortDriverDll {
  public:
    // The DLL from the program's folder or the system's search path; none when it is missing or
    // lacks the calls.
    static std::shared_ptr<PortDriverDll> load(const char* name = kPortDriverDll);
    ~PortDriverDll();
    PortDriverDll(const PortDriverDll&) = delete;
    PortDriverDll& operator=(const PortDriverDll&) = delete;

    // Whether the DLL's kernel driver is running (it may load and still have none).
    bool driverOpen() const;
    uint8_t read(uint16_t port) const;
    void write(uint16_t port, uint8_t value) const;

  private:
    using IsOpen = BOOL(WINAPI*)();
    using Out32 = void(WINAPI*)(short port, short value);
    using Inp32 = short(WINAPI*)(short port);
    using WriteUchar = void(WINAPI*)(USHORT port, UCHAR value);
    using ReadUchar = UCHAR(WINAPI*)(USHORT port);

    explicit PortDriverDll(HMODULE module) : module_(module) {}
    HMODULE module_;
    IsOpen isOpen_ = nullptr;
    Out32 out32_ = nullptr;
    Inp32 inp32_ = nullptr;
    WriteUchar writeUchar_ = nullptr;
    ReadUchar readUchar_ = nullptr;
};

// From now on the hardware bus reaches the ports through `driver` instead of port instructions
// (null: port instructions again, where the build has them).
void usePortDriver(std::shared_ptr<PortDriverDll> driver);

}  // namespace kelvari
