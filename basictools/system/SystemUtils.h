#pragma once
// The thin layer over the operating system: path texts, platform folders, the file that holds
// the running code, the host executable and thread names.

#include <cstddef>
#include <string>

namespace Orvessa {

// Path texts; only '/' separates folders and nothing touches the file system.
// The text before the last '/' once trailing '/' and '\\' are dropped; empty when no '/' is left
// or the only one is the first character.
std::string GetParentPath(const std::string& path);
// The text after the last '/' (the whole text without one).
std::string GetFileName(const std::string& path);
// Without the last extension of the last name; unchanged when that name has none.
std::string RemoveExtension(const std::string& path);
// The last extension with its dot; the whole path when the last name has none.
std::string GetFileExtension(const std::string& path);
// Without a leading "lib".
std::string RemoveLibPrefix(const std::string& name);

// Platform folders by index (0 machine-wide data, 3 desktop, 4 downloads, 5 home, 6 root,
// 7 documents; 1 and 2 empty), '~' expanded from $HOME when it is set. False, with `path`
// untouched, outside 0..7.
bool GetSystemFolderPath(int index, std::string& path);

// The full path of the module file that holds the running code; empty when the loader cannot
// name it.
std::string GetDyLibFullPath();
// The second half of GetDyLibFullPath: makes the loader's image path absolute and collapses
// every "/./"; empty when it cannot be made absolute.
std::string NormalizeModulePath(const char* imagePath);

// The path of the running process's executable; empty on failure.
std::string GetHostFullPath();

// Names the calling thread (UTF-8); long names are shortened, never refused.
void SetCurrentThreadName(const char* name, size_t length);

} // namespace Orvessa
