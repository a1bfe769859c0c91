// The stand-alone host's message channel: what waits for the listener, what only a listener
// that is there hears, and what reaches it once attached, in order.

#include "duzezeroduzoze/src/Standalone/StandaloneHostNotifier.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Orvessa::DuzeZeroduzOze;

namespace StandaloneNotifierTest {

// Each message as "number:payload", the payload decoded as its number says.
class RecordingHost : public IStandaloneHostListener
{
public:
    void OnStandaloneMessage(int32_t number, const void* payload) override
    {
        mMessages.push_back(std::to_string(number) + ":" + Decode(number, payload));
    }
    static std::string Decode(int32_t number, const void* payload)
    {
        if (payload == nullptr)
            return "none";
        const auto* bytes = static_cast<const uint8_t*>(payload);
        switch (number)
        {
        case 1:
        case 2:
        case 5:
        case 6:
            return static_cast<const char*>(payload);
        case 4:
        case 12:
        case 14:
            return std::to_string(bytes[0]);
        case 8:
            return std::to_string(bytes[0]) + "," + std::to_string(bytes[1]);
        case 3:
        {
            uint64_t pair[2];
            std::memcpy(pair, payload, sizeof(pair));
            return std::to_string(pair[0]) + "," + std::to_string(pair[1]);
        }
        case 9:
        {
            float value;
            std::memcpy(&value, payload, 4);
            return std::to_string(value).substr(0, 4);
        }
        case 10:
        case 17:
        case 18:
        {
            int32_t value;
            std::memcpy(&value, payload, 4);
            return std::to_string(value);
        }
        case 13:
        case 16:
        {
            const auto* list = static_cast<const SStandaloneList*>(payload);
            std::string text = std::to_string(list->mCount);
            for (uint64_t i = 0; i < list->mCount; ++i)
                text += number == 16 ? " " + std::to_string(static_cast<const int32_t*>(list->mFirst)[i])
                                     : std::string(" ") + static_cast<const StandaloneRecord*>(list->mFirst)[i].data();
            return text;
        }
        default:
            return "?";
        }
    }
    std::vector<std::string> mMessages;
};

StandaloneRecord Record(const char* text)
{
    StandaloneRecord record {};
    std::strncpy(record.data(), text, record.size() - 1);
    return record;
}

} // namespace StandaloneNotifierTest

using StandaloneNotifierTest::RecordingHost;

TEST(StandaloneHostNotifier, AttachedListenerHearsEveryMessageAtOnceWithItsPayload)
{
    StandaloneHostNotifier notifier;
    RecordingHost host;
    notifier.SetListener(&host);
    int marker = 0;
    notifier.RequestAudioSettings();
    notifier.SendMidiInputPortName("Keys In");
    notifier.SendMidiOutputPortName("");
    notifier.SendValuePair(7, 9);
    notifier.SendMidiOutputEnabled(1);
    notifier.SendExcludedMidiInput("Loop");
    notifier.SendExcludedMidiOutput("");
    notifier.SendNotice();
    notifier.SendOpenAllPorts(1, 0);
    notifier.SendFloat(2.5f);
    notifier.SendInteger(-3);
    notifier.SendPointer(&marker);
    notifier.SendByte(200);
    notifier.SendRecords({ StandaloneNotifierTest::Record("first"), StandaloneNotifierTest::Record("second") });
    notifier.SendGlobalInputMidiChannel(4);
    notifier.SendNumbers({ 5, -6 });
    const int32_t rate = 48000;
    notifier.SendMessage(StandaloneHostNotifier::kLowestSampleRate, &rate, sizeof(rate));
    EXPECT_EQ(host.mMessages, (std::vector<std::string> { "0:none", "1:Keys In", "2:none", "3:7,9", "4:1", "5:Loop",
                                  "6:none", "7:none", "8:1,0", "9:2.50", "10:-3", "11:?", "12:200", "13:2 first second",
                                  "14:4", "16:2 5 -6", "17:48000" }));
}

TEST(StandaloneHostNotifier, WithoutListenerTheNewestPayloadPerNumberWaitsAndTheRestIsLost)
{
    StandaloneHostNotifier notifier;
    int marker = 0;
    notifier.SendInteger(1);
    notifier.SendInteger(2);
    // Port names only matter to a host that is there; an empty one still says "none".
    notifier.SendMidiInputPortName("Keys In");
    notifier.SendMidiOutputPortName("");
    notifier.SendExcludedMidiInput("Loop");
    notifier.SendValuePair(1, 2);
    notifier.SendPointer(&marker);
    notifier.RequestAudioSettings();
    notifier.SendMessage(StandaloneHostNotifier::kFloat, nullptr, 4);
    notifier.SendNumbers({ 3 });
    notifier.SendRecords({ StandaloneNotifierTest::Record("kept") });

    RecordingHost host;
    notifier.SetListener(&host);
    EXPECT_EQ(host.mMessages, (std::vector<std::string> { "0:none", "2:none", "5:Loop", "9:none", "10:2", "13:1 kept" }));
    EXPECT_TRUE(notifier.HasPendingNumbers());
}

TEST(StandaloneHostNotifier, ReattachingDeliversOnlyWhatWaitedSinceTheListenerWasCleared)
{
    StandaloneHostNotifier notifier;
    RecordingHost host;
    notifier.SendByte(1);
    notifier.SetListener(&host);
    notifier.ClearListener();
    notifier.SendByte(2);
    notifier.SetListener(&host);
    notifier.ClearListener();
    notifier.SetListener(&host);
    EXPECT_EQ(host.mMessages, (std::vector<std::string> { "12:1", "12:2" }));
}
