/*
 * Loads the port driver DLL, looks up its exports and sends byte accesses through them. load
 * returns an object only when the driver query, one way to write and one way to read were found,
 * so read and write can call whichever pointer is set without a further check.
 */
#include "platform/ports/port_driver_win32.h"

namespace kelvari {
namespace {

template <typename F>
F function(HMODULE module, const char* name) {
    // A missing export comes back as null, which the checks in load rely on.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

std::shared_ptr<PortDriverDll> PortDriverDll::load(const char* name) {
    HMODULE module = LoadLibraryA(name);
    if (!module) return nullptr;
    // The object owns the module from here, so the early return below also unloads it.
    std::shared_ptr<PortDriverDll> dll(new PortDriverDll(module));
    dll->isOpen_ = function<IsOpen>(module, "IsInpOutDriverOpen");
    dll->out32_ = function<Out32>(module, "Out32");
    dll->inp32_ = function<Inp32>(module, "Inp32");
    dll->writeUchar_ = function<WriteUchar>(module, "DlPortWritePortUchar");
    dll->readUchar_ = function<ReadUchar>(module, "DlPortReadPortUchar");
    const bool writes = dll->out32_ || dll->writeUchar_;
    const bool reads = dll->inp32_ || dll->readUchar_;
    if (!dll->isOpen_ || !writes || !reads) return nullptr;
    return dll;
}

PortDriverDll::~PortDriverDll() { FreeLibrary(module_); }

bool PortDriverDll::driverOpen() const { return isOpen_() != FALSE; }

uint8_t PortDriverDll::read(uint16_t port) const {
    if (readUchar_) return readUchar_(port);
    // Inp32 widens the byte; its upper bits are not the port's.
    return uint8_t(inp32_(short(port)) & 0xFF);
}

void PortDriverDll::write(uint16_t port, uint8_t value) const {
    if (writeUchar_) return writeUchar_(port, value);
    // Ports above 0x7FFF turn negative as a short but keep their 16 bits.
    out32_(short(port), short(value));
}

}  // namespace kelvari
