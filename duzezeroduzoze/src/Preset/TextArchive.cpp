#include "duzezeroduzoze/src/Preset/TextArchive.h"

#include <charconv>
#include <istream>
#include <limits>
#include <ostream>

namespace Orvessa::DuzeZeroduzOze {

namespace {

constexpr std::string_view kSignature = "serialization::archive";
// A string's bytes are read in pieces, so a length that the data cannot back allocates little.
constexpr size_t kStringChunk = 1 << 16;
// Archive floats keep 8 significant digits, as the stored presets were written.
constexpr int kFloatDigits = 8;

bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

template <typename T>
std::string_view Format(char (&buffer)[32], T value)
{
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return { buffer, static_cast<size_t>(result.ptr - buffer) };
}

} // namespace

// ---- Writing ---------------------------------------------------------------------------------

TextOArchive::TextOArchive(std::ostream& output) : mOutput(output)
{
    WriteString(kSignature);
    WriteUInt(kArchiveLibraryVersion);
}

void TextOArchive::Token(std::string_view text)
{
    if (!mOutput.good())
        throw ArchiveError("output stream error");
    if (!mFirstToken)
        mOutput.put(' ');
    mFirstToken = false;
    mOutput.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void TextOArchive::Finish()
{
    if (!mOutput.good())
        throw ArchiveError("output stream error");
    mOutput.put('\n');
    mOutput.flush();
    if (!mOutput.good())
        throw ArchiveError("output stream error");
}

void TextOArchive::WriteBool(bool value)
{
    Token(value ? "1" : "0");
}

void TextOArchive::WriteByte(uint8_t value)
{
    WriteUInt(value);
}

void TextOArchive::WriteInt(int32_t value)
{
    char buffer[32];
    Token(Format(buffer, value));
}

void TextOArchive::WriteUInt(uint32_t value)
{
    char buffer[32];
    Token(Format(buffer, value));
}

void TextOArchive::WriteUInt64(uint64_t value)
{
    char buffer[32];
    Token(Format(buffer, value));
}

void TextOArchive::WriteFloat(float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, kFloatDigits);
    Token({ buffer, static_cast<size_t>(result.ptr - buffer) });
}

void TextOArchive::WriteString(std::string_view value)
{
    WriteUInt64(value.size());
    mOutput.put(' ');
    mOutput.write(value.data(), static_cast<std::streamsize>(value.size()));
}

void TextOArchive::BeginObject(EArchiveType type, uint32_t version)
{
    bool& written = mWritten[static_cast<size_t>(type)];
    if (written)
        return;
    written = true;
    WriteUInt(0);
    WriteUInt(version);
}

// ---- Reading ---------------------------------------------------------------------------------

TextIArchive::TextIArchive(std::istream& input) : mInput(input)
{
    mVersions.fill(-1);
    if (!mInput.good())
        Fail();
    if (ReadString() != kSignature)
        throw ArchiveError("invalid signature");
    mLibraryVersion = static_cast<uint16_t>(ReadUnsigned(std::numeric_limits<uint16_t>::max()));
    if (mLibraryVersion > kArchiveLibraryVersion)
        throw ArchiveError("unsupported version");
}

void TextIArchive::Fail() const
{
    mInput.setstate(std::ios::failbit);
    throw ArchiveError("input stream error");
}

std::string_view TextIArchive::NumberToken(bool floating)
{
    std::streambuf* buffer = mInput.rdbuf();
    if (buffer == nullptr || !mInput.good())
        Fail();
    int c = buffer->sgetc();
    while (c != std::char_traits<char>::eof() && IsBlank(c))
        c = buffer->snextc();
    mToken.clear();
    const std::string_view accepted = floating ? "+-.0123456789eE" : "+-0123456789";
    while (c != std::char_traits<char>::eof() && accepted.find(static_cast<char>(c)) != std::string_view::npos
           && mToken.size() < 64)
    {
        mToken.push_back(static_cast<char>(c));
        c = buffer->snextc();
    }
    if (c == std::char_traits<char>::eof())
        mInput.setstate(std::ios::eofbit);
    // No number of the archive needs more characters; a longer one is not cut into two.
    const bool tooLong = c != std::char_traits<char>::eof() && accepted.find(static_cast<char>(c)) != std::string_view::npos;
    if (mToken.empty() || tooLong)
        Fail();
    return mToken;
}

uint64_t TextIArchive::ReadUnsigned(uint64_t maximum)
{
    std::string_view token = NumberToken(false);
    if (token.front() == '+')
        token.remove_prefix(1);
    uint64_t value = 0;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    if (result.ec != std::errc() || result.ptr != token.data() + token.size() || value > maximum)
        Fail();
    return value;
}

int64_t TextIArchive::ReadSigned(int64_t minimum, int64_t maximum)
{
    std::string_view token = NumberToken(false);
    if (token.front() == '+')
        token.remove_prefix(1);
    int64_t value = 0;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    if (result.ec != std::errc() || result.ptr != token.data() + token.size() || value < minimum || value > maximum)
        Fail();
    return value;
}

bool TextIArchive::ReadBool()
{
    return ReadUnsigned(1) == 1;
}

uint8_t TextIArchive::ReadByte()
{
    return static_cast<uint8_t>(ReadUnsigned(std::numeric_limits<uint16_t>::max()) & 0xFF);
}

int32_t TextIArchive::ReadInt()
{
    return static_cast<int32_t>(
        ReadSigned(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

uint32_t TextIArchive::ReadUInt()
{
    return static_cast<uint32_t>(ReadUnsigned(std::numeric_limits<uint32_t>::max()));
}

uint64_t TextIArchive::ReadUInt64()
{
    return ReadUnsigned(std::numeric_limits<uint64_t>::max());
}

float TextIArchive::ReadFloat()
{
    std::string_view token = NumberToken(true);
    if (token.front() == '+')
        token.remove_prefix(1);
    float value = 0.0f;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    if (result.ec != std::errc() || result.ptr != token.data() + token.size())
        Fail();
    return value;
}

std::string TextIArchive::ReadString()
{
    const uint64_t length = ReadUInt64();
    std::streambuf* buffer = mInput.rdbuf();
    // Exactly one separator stands between the length and the bytes, whatever it is.
    if (buffer->sbumpc() == std::char_traits<char>::eof())
    {
        mInput.setstate(std::ios::eofbit);
        Fail();
    }
    std::string text;
    uint64_t remaining = length;
    while (remaining > 0)
    {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(remaining, kStringChunk));
        const size_t start = text.size();
        text.resize(start + piece);
        const std::streamsize got = buffer->sgetn(text.data() + start, static_cast<std::streamsize>(piece));
        if (got != static_cast<std::streamsize>(piece))
        {
            mInput.setstate(std::ios::eofbit);
            Fail();
        }
        remaining -= piece;
    }
    return text;
}

uint32_t TextIArchive::ReadItemVersion()
{
    return mLibraryVersion > 3 ? ReadUInt() : 0;
}

uint32_t TextIArchive::BeginObject(EArchiveType type)
{
    int64_t& version = mVersions[static_cast<size_t>(type)];
    if (version < 0)
    {
        // Tracked objects would carry object ids, which no archive of the preset store holds.
        if (ReadBool())
            throw ArchiveError("unsupported tracking flag");
        version = ReadUInt();
    }
    return static_cast<uint32_t>(version);
}

void TextIArchive::SetObjectVersion(EArchiveType type, uint32_t version)
{
    mVersions[static_cast<size_t>(type)] = version;
}

} // namespace Orvessa::DuzeZeroduzOze
