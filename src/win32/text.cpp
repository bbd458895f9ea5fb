/*
 * Converts strings between a code page and UTF-16, and reads and writes window captions through
 * the ANSI calls.
 */
#include "win32/text.h"

#include <vector>

namespace kelvari::win32 {

std::wstring widen(const std::string& text, UINT codePage) {
    if (text.empty()) return {};
    // The first call only measures. With the length passed explicitly, no terminator is counted
    // and embedded nulls are converted too, but a length of zero is an error, hence the early
    // return.
    const int n = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& text, UINT codePage) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

std::string windowText(HWND window) {
    std::vector<char> text(size_t(GetWindowTextLengthA(window)) + 1, '\0');
    // The reported length can exceed the real one, so the count actually copied sets the result's
    // size.
    const int n = GetWindowTextA(window, text.data(), int(text.size()));
    return std::string(text.data(), size_t(n > 0 ? n : 0));
}

void setWindowText(HWND window, const std::string& text) {
    // Unchanged text is not set again: an edit box would report a change.
    if (windowText(window) != text) SetWindowTextA(window, text.c_str());
}

}  // namespace kelvari::win32
