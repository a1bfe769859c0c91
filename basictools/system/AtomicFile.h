#pragma once
// Replacing a file as a whole: readers on other threads and a crash in the middle see either the
// old file or the new one, never a mix.

#include <functional>
#include <string>
#include <string_view>

namespace Orvessa {

// Writes `content` to a new file beside `path` and renames it over `path` once it is complete
// and on disk. When `check` is given it is asked, with the new file's path, before the rename;
// answering false abandons the write. On any failure the new file is removed and `path` is left
// exactly as it was; false is returned (an exception of `check` passes through, the new file
// removed). A symbolic link at `path` is followed.
bool WriteFileAtomically(const std::string& path, std::string_view content,
                         const std::function<bool(const std::string& writtenPath)>& check = {});

} // namespace Orvessa
