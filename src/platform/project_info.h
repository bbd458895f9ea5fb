#pragma once
// The maker's addresses, shown in the information panel and the "Access error" message.
namespace kelvari {

inline constexpr const char* kHomePage = "https://kelvari.test";
inline constexpr const char* kMailAddress = "mail@kelvari.test";
inline constexpr const char* kProductName = "Kelvari";
inline constexpr const char* kWindowCaption = "Kelvari 3.1";
inline constexpr const char* kVersionText = "v3.11b";

}  // namespace kelvari
