#include "wrapperlib/VST3/ControllerTestSupport.h"

#include "duzezeroduzoze/src/Preset/PresetArchive.h"
#include "support/LogCapture.h"

#include "public.sdk/source/common/memorystream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

using namespace ControllerTest;
using Orvessa::DuzeZeroduzOze::PresetData;
using Steinberg::IPtr;
using Steinberg::MemoryStream;
using ::testing::HasSubstr;

namespace {

PresetData MakePreset(const std::string& name)
{
    PresetData preset;
    preset.mId.mName = name;
    preset.mId.mBankName = "User";
    preset.mId.mInstrumentId = 72;
    preset.mParamValues = { { "Cutoff", 0.25f }, { "Wave", 1.0f } };
    preset.mDataValues = { { "MidiControllerName", "Corvel" } };
    return preset;
}

std::string Archive(PresetData preset)
{
    std::ostringstream output;
    Orvessa::DuzeZeroduzOze::WritePresetArchive(output, preset);
    return output.str();
}

IPtr<MemoryStream> StreamOf(const std::string& bytes)
{
    IPtr<MemoryStream> stream(new MemoryStream, false);
    Steinberg::int32 written = 0;
    stream->write(const_cast<char*>(bytes.data()), static_cast<Steinberg::int32>(bytes.size()), &written);
    stream->seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
    return stream;
}

std::string BigEndian(uint32_t value)
{
    return { char(value >> 24), char(value >> 16), char(value >> 8), char(value) };
}

// What a VST2 adapter stores: its header, then a bank of the given kind around `chunk`.
std::string Vst2State(const char* bankMagic, const std::string& chunk, uint32_t claimedSize)
{
    std::string bytes = "VstW" + BigEndian(8) + BigEndian(1) + BigEndian(0);
    bytes += "CcnK" + BigEndian(static_cast<uint32_t>(chunk.size() + 152)) + bankMagic;
    bytes += BigEndian(2) + "TsV4" + BigEndian(1) + BigEndian(1) + BigEndian(0) + std::string(124, '\0');
    bytes += BigEndian(claimedSize) + chunk;
    return bytes;
}

// A stream that takes fewer bytes than it is given.
class ShortWriteStream : public MemoryStream
{
public:
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 count, Steinberg::int32* written) override
    {
        return MemoryStream::write(buffer, count / 2, written);
    }
};

std::string StateOf(Tarsyn::TarsynController& controller)
{
    IPtr<MemoryStream> out(new MemoryStream, false);
    if (controller.getState(out) != Steinberg::kResultOk)
        return "";
    return std::string(out->getData(), static_cast<size_t>(out->getSize()));
}

using HostState = HandMadeParameters;

} // namespace

TEST_F(HostState, AStateReadBackIsWrittenAgainByteForByte)
{
    const std::string chunk = Archive(MakePreset("Warm Pad"));
    ASSERT_EQ(mController->setState(StreamOf(chunk)), Steinberg::kResultOk);
    ASSERT_TRUE(mController->IsHostStateValid());
    EXPECT_EQ(mController->GetHostState().mId.mName, "Warm Pad");
    EXPECT_EQ(mController->GetHostState().mParamValues.at("Cutoff"), 0.25f);
    EXPECT_EQ(mController->GetHostState().mDataValues.at("MidiControllerName"), "Corvel");

    // The first read migrates the record; from then on a state goes round unchanged.
    const std::string first = StateOf(*mController);
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(mController->setState(StreamOf(first)), Steinberg::kResultOk);
    EXPECT_EQ(StateOf(*mController), first);
}

TEST_F(HostState, FindsTheArchiveBehindForeignBytesAndInsideAVst2Bank)
{
    const std::string warm = Archive(MakePreset("Warm Pad"));
    const std::string cold = Archive(MakePreset("Cold Lead"));
    struct Case
    {
        const char* label;
        std::string bytes;
        const char* loaded;
    };
    const Case cases[] = {
        { "foreign bytes before one archive", "JUNK\x01\x02" + warm, "Warm Pad" },
        { "two archives: the second wins", "JUNK" + warm + cold, "Cold Lead" },
        { "a VST2 adapter's chunk", Vst2State("FBCh", cold, static_cast<uint32_t>(cold.size())), "Cold Lead" },
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        EXPECT_EQ(mController->setState(StreamOf(test.bytes)), Steinberg::kResultOk);
        EXPECT_EQ(mController->GetHostState().mId.mName, test.loaded);
    }
}

TEST_F(HostState, BadChunksChangeNothingAndSayWhy)
{
    const std::string good = Archive(MakePreset("Warm Pad"));
    ASSERT_EQ(mController->setState(StreamOf(good)), Steinberg::kResultOk);
    const std::string kept = StateOf(*mController);

    std::string version10 = good;
    version10.replace(version10.find(" 10 0 7 "), 8, " 10 0 10 ");
    struct Case
    {
        const char* label;
        std::string bytes;
    };
    const Case cases[] = {
        { "class version 10", version10 },
        { "cut after the header", good.substr(0, 60) },
        { "no archive at all", "not a state" },
        { "a VST2 bank of programs", Vst2State("FxBk", good, static_cast<uint32_t>(good.size())) },
        { "a chunk longer than the bank", Vst2State("FBCh", good, static_cast<uint32_t>(good.size() + 1)) },
        { "an empty chunk", Vst2State("FBCh", "", 0) },
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        TestSupport::LogCapture log;
        EXPECT_EQ(mController->setState(StreamOf(test.bytes)), Steinberg::kResultFalse);
        EXPECT_THAT(log.Texts("warning"), ::testing::Contains(HasSubstr("setState error1")));
        EXPECT_EQ(StateOf(*mController), kept);
    }

    // Every cut and every flipped byte: a whole record or none, never a crash.
    for (size_t length = 0; length < good.size(); ++length)
    {
        mController->setState(StreamOf(good.substr(0, length)));
        const std::string now = StateOf(*mController);
        ASSERT_EQ(now, kept) << "cut at " << length;
    }
    for (size_t at = 0; at < good.size(); ++at)
    {
        std::string flipped = good;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
        if (mController->setState(StreamOf(flipped)) != Steinberg::kResultOk)
        {
            ASSERT_EQ(StateOf(*mController), kept) << "flipped at " << at;
        }
        mController->setState(StreamOf(good));
    }
}

TEST_F(HostState, EmptyStreamsChangeNothingAndShortWritesFail)
{
    EXPECT_EQ(mController->setState(nullptr), Steinberg::kResultOk);
    EXPECT_EQ(mController->setState(StreamOf("")), Steinberg::kResultOk);
    EXPECT_FALSE(mController->IsHostStateValid());
    // A controller that never received a state has none to give.
    IPtr<MemoryStream> out(new MemoryStream, false);
    EXPECT_EQ(mController->getState(out), Steinberg::kResultFalse);
    EXPECT_EQ(out->getSize(), 0);

    ASSERT_EQ(mController->setState(StreamOf(Archive(MakePreset("Warm Pad")))), Steinberg::kResultOk);
    TestSupport::LogCapture log;
    IPtr<ShortWriteStream> shortStream(new ShortWriteStream, false);
    EXPECT_EQ(mController->getState(shortStream), Steinberg::kResultFalse);
    EXPECT_THAT(log.Texts("error"), ::testing::Contains("error while writing in IBstream"));
}
