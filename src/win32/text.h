#pragma once
// Texts: the program's strings are in the system's ANSI code page, as the registry holds them;
// the shell and the wide controls take UTF-16.
#include <windows.h>

#include <string>

namespace kelvari::win32 {

std::wstring widen(const std::string& text, UINT codePage = CP_ACP);
std::string narrow(const std::wstring& text, UINT codePage = CP_ACP);
// A window's text.
std::string windowText(HWND window);
void setWindowText(HWND window, const std::string& text);

}  // namespace kelvari::win32
