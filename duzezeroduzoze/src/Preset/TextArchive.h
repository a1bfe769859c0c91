#pragma once
// The text encoding of every stored preset record: the text archive of archive library
// version 10, written token for token and read back, with one class version per record type
// and archive.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Orvessa::DuzeZeroduzOze {

// The record types of the preset store that carry class information.
enum class EArchiveType : int
{
    kPresetData,
    kPresetDataId,
    kStringList,
    kIdList,
    kIdListList,
    kFloatMap,
    kFloatMapEntry,
    kStringMap,
    kStringMapEntry,
    kFactoryModified,
    kFileToImport,
    kFileToImportList,
    kCount,
};

// A framing failure: "invalid signature", "unsupported version", "input stream error",
// "output stream error".
class ArchiveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

inline constexpr uint16_t kArchiveLibraryVersion = 10;

class TextOArchive
{
public:
    // Writes the header.
    explicit TextOArchive(std::ostream& output);
    TextOArchive(const TextOArchive&) = delete;
    TextOArchive& operator=(const TextOArchive&) = delete;

    // Writes the final line feed and flushes; the archive is complete.
    void Finish();

    void WriteBool(bool value);
    void WriteByte(uint8_t value);
    void WriteInt(int32_t value);
    void WriteUInt(uint32_t value);
    void WriteUInt64(uint64_t value);
    void WriteFloat(float value);
    void WriteString(std::string_view value);
    void WriteCount(uint64_t count) { WriteUInt64(count); }
    void WriteItemVersion(uint32_t version) { WriteUInt(version); }
    // Writes the tracking flag and `version` in front of the first object of `type`.
    void BeginObject(EArchiveType type, uint32_t version);

private:
    void Token(std::string_view text);

    std::ostream& mOutput;
    bool mFirstToken = true;
    std::array<bool, static_cast<size_t>(EArchiveType::kCount)> mWritten {};
};

class TextIArchive
{
public:
    // Reads and checks the header.
    explicit TextIArchive(std::istream& input);
    TextIArchive(const TextIArchive&) = delete;
    TextIArchive& operator=(const TextIArchive&) = delete;

    bool ReadBool();
    uint8_t ReadByte();
    int32_t ReadInt();
    uint32_t ReadUInt();
    uint64_t ReadUInt64();
    float ReadFloat();
    std::string ReadString();
    uint64_t ReadCount() { return ReadUInt64(); }
    // The item version of a collection; archives before library version 4 have none (0).
    uint32_t ReadItemVersion();
    // The class version of `type` in this archive, read from the preamble in front of its first
    // object.
    uint32_t BeginObject(EArchiveType type);
    // Takes `version` as the class version of `type` without reading a preamble: the identity
    // reader views the preamble of a whole preset as its own.
    void SetObjectVersion(EArchiveType type, uint32_t version);

    uint16_t GetLibraryVersion() const { return mLibraryVersion; }

private:
    // The characters of the next number token (blanks skipped), as the C locale reads it.
    std::string_view NumberToken(bool floating);
    uint64_t ReadUnsigned(uint64_t maximum);
    int64_t ReadSigned(int64_t minimum, int64_t maximum);
    [[noreturn]] void Fail() const;

    std::istream& mInput;
    uint16_t mLibraryVersion = 0;
    std::array<int64_t, static_cast<size_t>(EArchiveType::kCount)> mVersions;
    std::string mToken;
};

} // namespace Orvessa::DuzeZeroduzOze
