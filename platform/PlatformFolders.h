#pragma once
// The one place where the macOS folders the product expects are mapped to their Linux
// counterparts. Every root can be redirected (setters win over environment variables), so
// tests can point them all at a temporary folder.

#include <string>

namespace Orvessa::Platform {

// Environment variable that moves the machine-wide data root (macOS "/Library").
inline constexpr const char* kSystemDataRootVariable = "TARSYN_SYSTEM_DATA_ROOT";
inline constexpr const char* kDefaultSystemDataRoot = "/usr/local/share";

// Shared libraries end in ".so" where macOS uses ".dylib".
inline constexpr const char* kSharedLibrarySuffix = ".so";

// The Linux VST3 bundle layout: <name>.vst3/Contents/x86_64-linux/<name>.so, data in
// Contents/Resources.
inline constexpr const char* kBundleSuffix = ".vst3";
inline constexpr const char* kBundleBinaryFolder = "Contents/x86_64-linux";
inline constexpr const char* kBundleResourcesFolder = "Contents/Resources";

// Machine-wide data ("/Library/..."): the override, else $TARSYN_SYSTEM_DATA_ROOT, else
// /usr/local/share. No trailing '/'. An empty argument removes the override.
std::string SystemDataRoot();
void SetSystemDataRoot(const std::string& root);

// Per-user data ("~/Library/..."): the override, else $XDG_DATA_HOME, else $HOME/.local/share;
// empty when none of them is known. No trailing '/'.
std::string UserDataHome();
void SetUserDataHome(const std::string& folder);

// The user's desktop, ending with '/': the override, else $XDG_DESKTOP_DIR, else the entry of
// the XDG user-dirs file, else "~/Desktop/" (the '~' left for the caller to expand).
std::string DesktopFolder();
void SetDesktopFolder(const std::string& folder);

// The text of the macOS folder table entry `index` (0..7) for this system, a leading '~'
// standing for the home folder. False for other indexes.
bool SystemFolderText(int index, std::string& text);

// <bundle>/Contents/x86_64-linux/<bundle name without ".vst3">.so
std::string BundleBinaryPath(const std::string& bundlePath);
// <bundle>/Contents/Resources
std::string BundleResourcesPath(const std::string& bundlePath);

} // namespace Orvessa::Platform
