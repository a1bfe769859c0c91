#include "ziptool/src/ZipFile.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <istream>
#include <ostream>
#include <set>
#include <sstream>
#include <string_view>

namespace Orvessa {

namespace {

constexpr const char* kCategory = "common";

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;

constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndRecordSize = 22;

constexpr uint64_t kMax32 = 0xFFFFFFFFu;
constexpr size_t kMaxEntries = 0xFFFF;
constexpr size_t kMaxNameLength = 0xFFFF;
constexpr uint16_t kStored = 0;

uint32_t Crc32(const std::string& bytes)
{
    const uLong initial = crc32(0L, Z_NULL, 0);
    return static_cast<uint32_t>(
        crc32_z(initial, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<z_size_t>(bytes.size())));
}

uint16_t Get16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Get32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
        | (static_cast<uint32_t>(p[3]) << 24);
}

void Put16(std::ostream& out, uint16_t value)
{
    const char bytes[2] = { static_cast<char>(value & 0xFF), static_cast<char>(value >> 8) };
    out.write(bytes, 2);
}

void Put32(std::ostream& out, uint32_t value)
{
    const char bytes[4] = { static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                            static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24) };
    out.write(bytes, 4);
}

void PutBytes(std::ostream& out, const std::string& bytes)
{
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Random access to the archive stream in which every read is checked against the stream's
// size first, so no header value can make us read or allocate past the end of the file.
class ArchiveInput
{
public:
    explicit ArchiveInput(std::istream& in) : mIn(in)
    {
        mIn.clear();
        mIn.seekg(0, std::ios::end);
        const std::streamoff end = mIn.tellg();
        mValid = !mIn.fail() && end >= 0;
        mSize = mValid ? static_cast<uint64_t>(end) : 0;
    }

    bool IsValid() const { return mValid; }
    uint64_t Size() const { return mSize; }
    bool Has(uint64_t position, uint64_t count) const { return position <= mSize && count <= mSize - position; }

    // Zero when fewer than four bytes remain: a cut archive fails the signature checks.
    uint32_t Signature(uint64_t position)
    {
        if (!Has(position, 4))
            return 0;
        return Get32(Record<4>(position).data());
    }

    template <size_t N>
    std::array<unsigned char, N> Record(uint64_t position)
    {
        std::array<unsigned char, N> bytes {};
        ReadInto(position, reinterpret_cast<char*>(bytes.data()), N);
        return bytes;
    }

    // The caller has checked Has(position, count).
    std::string Bytes(uint64_t position, size_t count)
    {
        std::string bytes(count, '\0');
        ReadInto(position, bytes.data(), count);
        return bytes;
    }

private:
    void ReadInto(uint64_t position, char* destination, size_t count)
    {
        if (!Has(position, count))
            ORV_THROW("incorrect file format, zip file ends at " + std::to_string(mSize) + " inside a record at "
                      + std::to_string(position));
        if (count == 0)
            return;
        mIn.clear();
        mIn.seekg(static_cast<std::streamoff>(position), std::ios::beg);
        mIn.read(destination, static_cast<std::streamsize>(count));
        if (mIn.fail() || static_cast<size_t>(mIn.gcount()) != count)
            ORV_THROW("cannot read the zip file at offset " + std::to_string(position));
    }

    std::istream& mIn;
    uint64_t mSize = 0;
    bool mValid = false;
};

std::string MismatchMessage(const std::array<unsigned char, kLocalHeaderSize>& local, const std::string& localName,
                            const ZipDirectoryEntry& entry)
{
    std::ostringstream text;
    text << "incorrect local header always <local value>[<directory value>]\n"
         << std::string(284, ' ') << "crc32, compressedsize, uncompressed, compressmethod, filename \n"
         << Get32(&local[14]) << '[' << entry.mCrc32 << "]\n"
         << Get32(&local[18]) << '[' << entry.mCompressedSize << "]\n"
         << Get32(&local[22]) << '[' << entry.mUncompressedSize << "]\n"
         << Get16(&local[8]) << '[' << entry.mCompressionMethod << "]\n"
         << localName << '[' << entry.mFileName << "]\n";
    return text.str();
}

void CurrentDosTime(uint16_t& time, uint16_t& date)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    time = static_cast<uint16_t>(local.tm_hour * 2048 + local.tm_min * 32 + local.tm_sec / 2);
    date = static_cast<uint16_t>((local.tm_year + 1900 - 1980) * 512 + (local.tm_mon + 1) * 32 + local.tm_mday);
}

// Where an entry's local record and data lie in the file, for the overlap check.
struct EntrySpan
{
    uint64_t mBegin;
    uint64_t mEnd;
    size_t mIndex;
};

} // namespace

bool ZipFile::IsSafeEntryName(const std::string& fileName)
{
    // A NUL would cut the name short when it reaches the file system, after it was checked.
    if (fileName.find('\0') != std::string::npos)
        return false;
    if (!fileName.empty() && (fileName.front() == '/' || fileName.front() == '\\'))
        return false;
    // A drive letter makes the name absolute on the systems that write archives with them.
    if (fileName.size() >= 2 && fileName[1] == ':')
        return false;
    size_t start = 0;
    while (start <= fileName.size())
    {
        const size_t end = std::min(fileName.find_first_of("/\\", start), fileName.size());
        if (fileName.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

bool ZipFile::AddFile(const std::string& fileName, std::istream& input)
{
    if (mFiles.count(fileName) != 0)
    {
        CLog::GetInstance()->LogMessage(kCategory, CLog::kWarning, "This file ", fileName, " is already in the ZipFile");
        return false;
    }
    if (!IsSafeEntryName(fileName) || fileName.size() > kMaxNameLength)
    {
        CLog::GetInstance()->LogMessage(kCategory, CLog::kError, "The file name ", fileName,
                                        " cannot be stored in a ZipFile");
        return false;
    }
    if (mEntries.size() >= kMaxEntries)
    {
        CLog::GetInstance()->LogMessage(kCategory, CLog::kError, "The ZipFile is full, cannot add ", fileName);
        return false;
    }

    // Find the offset before touching mFiles, so a refused file leaves no contents behind
    // and the caller can tell it is missing.
    uint64_t offset = 0;
    for (const ZipDirectoryEntry& entry : mEntries)
    {
        auto found = mFiles.find(entry.mFileName);
        if (found == mFiles.end())
        {
            CLog::GetInstance()->LogMessage(kCategory, CLog::kWarning, "This file ", entry.mFileName,
                                            " is in the directories entry but not in the data map");
            return false;
        }
        offset += kLocalHeaderSize + entry.mFileName.size() + found->second.size();
    }

    input.clear();
    input.seekg(0, std::ios::end);
    const std::streamoff end = input.tellg();
    input.seekg(0, std::ios::beg);
    if (input.fail() || end < 0)
    {
        CLog::GetInstance()->LogMessage(kCategory, CLog::kError, "Cannot read the file ", fileName, " to zip it");
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(end);
    // Every local record must start and end within 32-bit offsets, or the archive is unreadable.
    if (size > kMax32 || offset + kLocalHeaderSize + fileName.size() + size > kMax32)
    {
        CLog::GetInstance()->LogMessage(kCategory, CLog::kError, "The file ", fileName,
                                        " does not fit in a ZipFile without ZIP64");
        return false;
    }
    std::string contents(static_cast<size_t>(size), '\0');
    if (size != 0)
    {
        input.read(contents.data(), static_cast<std::streamsize>(size));
        if (static_cast<uint64_t>(input.gcount()) != size)
        {
            CLog::GetInstance()->LogMessage(kCategory, CLog::kError, "Cannot read the file ", fileName, " to zip it");
            return false;
        }
    }

    ZipDirectoryEntry entry;
    entry.mCompressionMethod = kStored;
    CurrentDosTime(entry.mModTime, entry.mModDate);
    entry.mCrc32 = Crc32(contents);
    entry.mCompressedSize = static_cast<uint32_t>(size);
    entry.mUncompressedSize = static_cast<uint32_t>(size);
    entry.mLocalHeaderOffset = static_cast<uint32_t>(offset);
    entry.mFileName = fileName;

    mFiles.emplace(fileName, std::move(contents));
    mEntries.push_back(std::move(entry));
    return true;
}

ZipFile& ZipFile::Read(std::istream& input)
{
    ArchiveInput in(input);
    if (!in.IsValid() || in.Signature(0) != kLocalSignature)
    {
        CLog::GetInstance()->LogMessage(kCategory, CLog::kWarning, "there is no data in this zip, or it is corrupted");
        return *this;
    }

    // Walk the local records to find the central directory behind them.
    uint64_t position = 0;
    uint32_t signature = kLocalSignature;
    while (signature == kLocalSignature)
    {
        const auto header = in.Record<kLocalHeaderSize>(position);
        const uint64_t next
            = position + kLocalHeaderSize + Get16(&header[26]) + Get16(&header[28]) + Get32(&header[18]);
        if (next > in.Size())
            ORV_THROW("incorrect file format, the local record at " + std::to_string(position)
                      + " runs past the end of the zip file");
        position = next;
        signature = in.Signature(position);
    }

    const uint64_t centralStart = position;
    size_t centralCount = 0;
    while (signature == kCentralSignature)
    {
        const auto header = in.Record<kCentralHeaderSize>(position);
        const uint64_t next = position + kCentralHeaderSize + Get16(&header[28]) + Get16(&header[30])
            + Get16(&header[32]);
        if (next > in.Size())
            ORV_THROW("incorrect file format, the directory record at " + std::to_string(position)
                      + " runs past the end of the zip file");
        position = next;
        signature = in.Signature(position);
        ++centralCount;
    }

    if (signature != kEndSignature)
        ORV_THROW("incorrect file format, signature of end dir central in zip file is " + std::to_string(signature));
    const auto end = in.Record<kEndRecordSize>(position);
    const uint16_t thisDisk = Get16(&end[4]);
    const uint16_t centralDisk = Get16(&end[6]);
    if (thisDisk != 0 || centralDisk != 0)
        ORV_THROW("We dont support more than one disk, this disk id is " + std::to_string(thisDisk)
                  + "the central dir records start on disk " + std::to_string(centralDisk));
    const uint16_t entriesOnDisk = Get16(&end[8]);
    const uint16_t entryCount = Get16(&end[10]);
    if (entriesOnDisk != entryCount)
        ORV_THROW("We dont support more than one disk, this disk id is ");
    if (entryCount != centralCount)
        ORV_THROW("incorrect file format, the end of central directory counts " + std::to_string(entryCount)
                  + " entries but the central directory holds " + std::to_string(centralCount));
    if (Get32(&end[16]) != centralStart)
        CLog::GetInstance()->LogMessage(kCategory, CLog::kError,
                                        "the position of the central directory computed by parsing the file and the "
                                        "one using the end central dir are different");

    // Everything is checked before anything is added, so a refused archive leaves us as we were.
    std::vector<ZipDirectoryEntry> entries;
    position = centralStart;
    for (size_t i = 0; i < entryCount; ++i)
    {
        signature = in.Signature(position);
        if (signature != kCentralSignature)
            ORV_THROW("incorrect file format, signature of dir central in zip file is " + std::to_string(signature));
        const auto header = in.Record<kCentralHeaderSize>(position);
        ZipDirectoryEntry entry;
        entry.mVersionMadeBy = Get16(&header[4]);
        entry.mVersionNeeded = Get16(&header[6]);
        entry.mFlags = Get16(&header[8]);
        entry.mCompressionMethod = Get16(&header[10]);
        entry.mModTime = Get16(&header[12]);
        entry.mModDate = Get16(&header[14]);
        entry.mCrc32 = Get32(&header[16]);
        entry.mCompressedSize = Get32(&header[20]);
        entry.mUncompressedSize = Get32(&header[24]);
        const uint16_t nameLength = Get16(&header[28]);
        const uint16_t extraLength = Get16(&header[30]);
        const uint16_t commentLength = Get16(&header[32]);
        entry.mDiskNumberStart = Get16(&header[34]);
        entry.mInternalAttributes = Get16(&header[36]);
        entry.mExternalAttributes = Get32(&header[38]);
        entry.mLocalHeaderOffset = Get32(&header[42]);
        position += kCentralHeaderSize;
        entry.mFileName = in.Bytes(position, nameLength);
        position += nameLength;
        entry.mExtraField = in.Bytes(position, extraLength);
        position += extraLength;
        entry.mFileComment = in.Bytes(position, commentLength);
        position += commentLength;

        if (!IsSafeEntryName(entry.mFileName))
            ORV_THROW("refused zip entry name " + entry.mFileName + ": absolute or leaving its folder");
        if (entry.mCompressionMethod != kStored)
            ORV_THROW("unsupported compression method " + std::to_string(entry.mCompressionMethod) + " for "
                      + entry.mFileName + ", only stored entries can be read");
        if (entry.mCompressedSize != entry.mUncompressedSize)
            ORV_THROW("incorrect file format, the stored entry " + entry.mFileName + " has two different sizes");
        // One name holds one contents: a second entry of a name would keep a directory record
        // whose CRC and size describe data that is not kept, and writing would go wrong.
        if (mFiles.count(entry.mFileName) != 0)
            ORV_THROW("the zip entry " + entry.mFileName + " is already in the ZipFile");
        entries.push_back(std::move(entry));
    }

    std::vector<EntrySpan> spans;
    std::vector<uint64_t> dataStarts;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const ZipDirectoryEntry& entry = entries[i];
        const uint64_t offset = entry.mLocalHeaderOffset;
        signature = in.Signature(offset);
        if (signature != kLocalSignature)
            ORV_THROW("incorrect file format, signature of local header in zip file is " + std::to_string(signature));
        const auto header = in.Record<kLocalHeaderSize>(offset);
        const uint16_t nameLength = Get16(&header[26]);
        const uint16_t extraLength = Get16(&header[28]);
        const std::string localName = in.Has(offset + kLocalHeaderSize, nameLength)
            ? in.Bytes(offset + kLocalHeaderSize, nameLength)
            : std::string();
        if (Get16(&header[8]) != entry.mCompressionMethod || Get32(&header[14]) != entry.mCrc32
            || Get32(&header[18]) != entry.mCompressedSize || Get32(&header[22]) != entry.mUncompressedSize
            || localName != entry.mFileName)
            ORV_THROW(MismatchMessage(header, localName, entry));
        const uint64_t dataStart = offset + kLocalHeaderSize + nameLength + extraLength;
        const uint64_t dataEnd = dataStart + entry.mCompressedSize;
        if (dataEnd > centralStart)
            ORV_THROW("incorrect file format, the data of " + entry.mFileName
                      + " runs past the end of the local records");
        spans.push_back({ offset, dataEnd, i });
        dataStarts.push_back(dataStart);
    }

    // Entries sharing bytes would let a small file claim many copies of its data.
    std::sort(spans.begin(), spans.end(), [](const EntrySpan& a, const EntrySpan& b) { return a.mBegin < b.mBegin; });
    for (size_t i = 1; i < spans.size(); ++i)
    {
        if (spans[i].mBegin < spans[i - 1].mEnd)
            ORV_THROW("incorrect file format, the zip entries " + entries[spans[i - 1].mIndex].mFileName + " and "
                      + entries[spans[i].mIndex].mFileName + " overlap");
    }
    std::set<std::string_view> names;
    for (const ZipDirectoryEntry& entry : entries)
    {
        if (!names.insert(entry.mFileName).second)
            ORV_THROW("incorrect file format, the zip file holds two entries named " + entry.mFileName);
    }

    std::vector<std::string> contents;
    contents.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        contents.push_back(in.Bytes(dataStarts[i], entries[i].mCompressedSize));
        const uint32_t crc = Crc32(contents.back());
        if (crc != entries[i].mCrc32)
            ORV_THROW("corrupted zip entry " + entries[i].mFileName + ", its CRC-32 is " + std::to_string(crc)
                      + " but the archive says " + std::to_string(entries[i].mCrc32));
    }

    for (size_t i = 0; i < entries.size(); ++i)
    {
        mFiles.emplace(entries[i].mFileName, std::move(contents[i]));
        mEntries.push_back(std::move(entries[i]));
    }
    return *this;
}

namespace {

// The fields a local record and its directory entry both carry, in the same order.
void PutSharedHeaderFields(std::ostream& output, const ZipDirectoryEntry& entry)
{
    Put16(output, entry.mVersionNeeded);
    Put16(output, entry.mFlags);
    Put16(output, entry.mCompressionMethod);
    Put16(output, entry.mModTime);
    Put16(output, entry.mModDate);
    Put32(output, entry.mCrc32);
    Put32(output, entry.mCompressedSize);
    Put32(output, entry.mUncompressedSize);
}

} // namespace

std::ostream& operator<<(std::ostream& output, const ZipFile& zip)
{
    output.seekp(0, std::ios::beg);

    // Offsets come from what is written here, so entries read from another archive still
    // point at their own records.
    std::vector<uint32_t> offsets;
    offsets.reserve(zip.mEntries.size());
    uint64_t offset = 0;
    for (const ZipDirectoryEntry& entry : zip.mEntries)
    {
        auto found = zip.mFiles.find(entry.mFileName);
        if (found == zip.mFiles.end())
        {
            CLog::GetInstance()->LogMessage(kCategory, CLog::kError,
                                            "ZipFile is corrupted, a directory entry does not exist in datas");
            ORV_THROW("ZipFile is corrupted, a directory entry does not exist in datas");
        }
        const std::string& contents = found->second;
        if (contents.size() != entry.mCompressedSize || offset > kMax32)
            ORV_THROW("ZipFile is corrupted, the contents of " + entry.mFileName + " do not match its directory entry");
        offsets.push_back(static_cast<uint32_t>(offset));
        offset += kLocalHeaderSize + entry.mFileName.size() + contents.size();

        Put32(output, kLocalSignature);
        PutSharedHeaderFields(output, entry);
        Put16(output, static_cast<uint16_t>(entry.mFileName.size()));
        Put16(output, 0);
        PutBytes(output, entry.mFileName);
        PutBytes(output, contents);
    }

    const std::streamoff centralStart = output.fail() ? std::streamoff(-1) : std::streamoff(output.tellp());
    for (size_t i = 0; i < zip.mEntries.size(); ++i)
    {
        const ZipDirectoryEntry& entry = zip.mEntries[i];
        Put32(output, kCentralSignature);
        Put16(output, entry.mVersionMadeBy);
        PutSharedHeaderFields(output, entry);
        Put16(output, static_cast<uint16_t>(entry.mFileName.size()));
        Put16(output, static_cast<uint16_t>(entry.mExtraField.size()));
        Put16(output, static_cast<uint16_t>(entry.mFileComment.size()));
        Put16(output, entry.mDiskNumberStart);
        Put16(output, entry.mInternalAttributes);
        Put32(output, entry.mExternalAttributes);
        Put32(output, offsets[i]);
        PutBytes(output, entry.mFileName);
        PutBytes(output, entry.mExtraField);
        PutBytes(output, entry.mFileComment);
    }
    const std::streamoff centralEnd = output.fail() ? std::streamoff(-1) : std::streamoff(output.tellp());

    const uint16_t count = static_cast<uint16_t>(zip.mEntries.size() % 65536);
    Put32(output, kEndSignature);
    Put16(output, 0);
    Put16(output, 0);
    Put16(output, count);
    Put16(output, count);
    Put32(output, static_cast<uint32_t>(centralEnd - centralStart));
    Put32(output, static_cast<uint32_t>(centralStart));
    Put16(output, 0);
    return output;
}

} // namespace Orvessa
