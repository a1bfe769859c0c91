#pragma once
// An in-memory ZIP archive of stored (uncompressed) files: built by the preset export,
// read by the preset import. Single disk, no compression, no ZIP64.

#include "ziptool/src/ZipDirectoryEntry.h"

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace Orvessa {

class ZipFile
{
public:
    // Adds a file whose contents are the whole stream. False (and the name left out of
    // mFiles) when the file cannot be added; false with the first contents kept when the
    // name is already present.
    bool AddFile(const std::string& fileName, std::istream& input);

    // Reads an archive from the beginning of the stream and appends its entries and
    // contents. Throws CException on a malformed or unsafe archive, on two entries of one
    // name and on a name already held, adding nothing.
    ZipFile& Read(std::istream& input);

    // Whether an archive may hold this name: relative, no ".." component, no NUL.
    static bool IsSafeEntryName(const std::string& fileName);

    // File name to contents (raw bytes).
    std::map<std::string, std::string> mFiles;
    // One entry per file, in archive order.
    std::vector<ZipDirectoryEntry> mEntries;
};

// Writes the archive from the beginning of the stream.
std::ostream& operator<<(std::ostream& output, const ZipFile& zip);

} // namespace Orvessa
