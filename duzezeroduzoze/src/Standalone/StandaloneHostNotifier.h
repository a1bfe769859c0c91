#pragma once
// The numbered message channel to the maker's stand-alone host application. Until the host
// attaches its listener, messages wait here, the newest per number; some kinds are only worth
// sending to a listener that is there now and are dropped otherwise.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

// Implemented by the stand-alone host. The payload's size follows from the message number; none
// for a message without payload.
class IStandaloneHostListener
{
public:
    virtual ~IStandaloneHostListener() = default;
    virtual void OnStandaloneMessage(int32_t number, const void* payload) = 0;
};

// The payload of messages 13 and 16.
struct SStandaloneList
{
    uint64_t mCount = 0;
    const void* mFirst = nullptr;
};

using StandaloneRecord = std::array<char, 512>;

class IStandaloneHostNotifier
{
public:
    virtual ~IStandaloneHostNotifier() = default;

    virtual void RequestAudioSettings() = 0;
    virtual void SendMidiInputPortName(const std::string& name) = 0;
    virtual void SendMidiOutputPortName(const std::string& name) = 0;
    virtual void SendMidiOutputEnabled(uint8_t enabled) = 0;
    virtual void SendExcludedMidiInput(const std::string& name) = 0;
    virtual void SendExcludedMidiOutput(const std::string& name) = 0;
    virtual void SendNotice() = 0;
    virtual void SendOpenAllPorts(uint8_t inputs, uint8_t outputs) = 0;
    virtual void SendValuePair(uint64_t first, uint64_t second) = 0;
    virtual void SendFloat(float value) = 0;
    virtual void SendInteger(int32_t value) = 0;
    virtual void SendByte(uint8_t value) = 0;
    virtual void SendPointer(const void* pointer) = 0;
    virtual void SendGlobalInputMidiChannel(uint8_t channel) = 0;
    virtual void SendRecords(const std::vector<StandaloneRecord>& records) = 0;
    virtual void SendNumbers(const std::vector<int32_t>& numbers) = 0;
    virtual void SetListener(IStandaloneHostListener* listener) = 0;
    virtual void ClearListener() = 0;
};

class StandaloneHostNotifier : public IStandaloneHostNotifier
{
public:
    enum EMessage : int32_t
    {
        kAudioSettings = 0,
        kMidiInputPort = 1,
        kMidiOutputPort = 2,
        kValuePair = 3,
        kMidiOutputEnabled = 4,
        kExcludedMidiInput = 5,
        kExcludedMidiOutput = 6,
        kNotice = 7,
        kOpenAllPorts = 8,
        kFloat = 9,
        kInteger = 10,
        kPointer = 11,
        kByte = 12,
        kRecords = 13,
        kGlobalInputMidiChannel = 14,
        kNumbers = 16,
        kLowestSampleRate = 17,
        kHighestSampleRate = 18,
    };

    // With a listener, delivered at once; without, a copy of the bytes replaces the number's
    // pending payload (no data or size 0: an empty payload).
    void SendMessage(int32_t number, const void* data, std::size_t size);

    void RequestAudioSettings() override;
    void SendMidiInputPortName(const std::string& name) override;
    void SendMidiOutputPortName(const std::string& name) override;
    void SendMidiOutputEnabled(uint8_t enabled) override;
    void SendExcludedMidiInput(const std::string& name) override;
    void SendExcludedMidiOutput(const std::string& name) override;
    void SendNotice() override;
    void SendOpenAllPorts(uint8_t inputs, uint8_t outputs) override;
    void SendValuePair(uint64_t first, uint64_t second) override;
    void SendFloat(float value) override;
    void SendInteger(int32_t value) override;
    void SendByte(uint8_t value) override;
    void SendPointer(const void* pointer) override;
    void SendGlobalInputMidiChannel(uint8_t channel) override;
    void SendRecords(const std::vector<StandaloneRecord>& records) override;
    void SendNumbers(const std::vector<int32_t>& numbers) override;
    // Delivers what waited, in ascending message number, then the pending records. The pending
    // numbers stay for the owner to deliver.
    void SetListener(IStandaloneHostListener* listener) override;
    // Later messages wait again; nothing pending is dropped.
    void ClearListener() override;

    IStandaloneHostListener* GetListener() const { return mListener; }
    bool HasPendingNumbers() const { return !mPendingNumbers.empty(); }

protected:
    // Hands the pending numbers over and forgets them.
    std::vector<int32_t> TakePendingNumbers();

private:
    // Messages 1 and 2: a text only a listener that is there now can use.
    void SendTransientText(int32_t number, const std::string& text);
    void SendHeldText(int32_t number, const std::string& text);
    void SendWithoutPayload(int32_t number);
    static void SendList(IStandaloneHostListener& listener, int32_t number, const void* first, std::size_t count);

    std::map<int32_t, std::vector<uint8_t>> mPending;
    std::vector<StandaloneRecord> mPendingRecords;
    std::vector<int32_t> mPendingNumbers;
    IStandaloneHostListener* mListener = nullptr;
};

} // namespace Orvessa::DuzeZeroduzOze
