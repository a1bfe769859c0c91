#include "duzezeroduzoze/src/Standalone/StandaloneHostNotifier.h"

#include <cstring>
#include <utility>

namespace Orvessa::DuzeZeroduzOze {

namespace {

template <typename... T>
std::vector<uint8_t> Pack(const T&... values)
{
    std::vector<uint8_t> bytes;
    (
        [&bytes](const auto& value) {
            const auto* first = reinterpret_cast<const uint8_t*>(&value);
            bytes.insert(bytes.end(), first, first + sizeof(value));
        }(values),
        ...);
    return bytes;
}

} // namespace

void StandaloneHostNotifier::SendMessage(int32_t number, const void* data, std::size_t size)
{
    if (mListener != nullptr)
    {
        mListener->OnStandaloneMessage(number, data);
        return;
    }
    std::vector<uint8_t>& pending = mPending[number];
    pending.clear();
    if (data != nullptr && size > 0)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        pending.assign(bytes, bytes + size);
    }
}

void StandaloneHostNotifier::SendWithoutPayload(int32_t number)
{
    SendMessage(number, nullptr, 0);
}

void StandaloneHostNotifier::SendTransientText(int32_t number, const std::string& text)
{
    if (text.empty())
        SendWithoutPayload(number);
    else if (mListener != nullptr)
        mListener->OnStandaloneMessage(number, text.c_str());
}

void StandaloneHostNotifier::SendHeldText(int32_t number, const std::string& text)
{
    if (text.empty())
        SendWithoutPayload(number);
    else
        SendMessage(number, text.c_str(), text.size() + 1);
}

void StandaloneHostNotifier::SendList(IStandaloneHostListener& listener, int32_t number, const void* first,
                                      std::size_t count)
{
    const SStandaloneList list { count, first };
    listener.OnStandaloneMessage(number, &list);
}

void StandaloneHostNotifier::RequestAudioSettings()
{
    SendWithoutPayload(kAudioSettings);
}

void StandaloneHostNotifier::SendMidiInputPortName(const std::string& name)
{
    SendTransientText(kMidiInputPort, name);
}

void StandaloneHostNotifier::SendMidiOutputPortName(const std::string& name)
{
    SendTransientText(kMidiOutputPort, name);
}

void StandaloneHostNotifier::SendMidiOutputEnabled(uint8_t enabled)
{
    SendMessage(kMidiOutputEnabled, &enabled, 1);
}

void StandaloneHostNotifier::SendExcludedMidiInput(const std::string& name)
{
    SendHeldText(kExcludedMidiInput, name);
}

void StandaloneHostNotifier::SendExcludedMidiOutput(const std::string& name)
{
    SendHeldText(kExcludedMidiOutput, name);
}

void StandaloneHostNotifier::SendNotice()
{
    SendWithoutPayload(kNotice);
}

void StandaloneHostNotifier::SendOpenAllPorts(uint8_t inputs, uint8_t outputs)
{
    const std::vector<uint8_t> bytes = Pack(inputs, outputs);
    SendMessage(kOpenAllPorts, bytes.data(), bytes.size());
}

void StandaloneHostNotifier::SendValuePair(uint64_t first, uint64_t second)
{
    if (mListener == nullptr)
        return;
    const uint64_t pair[2] = { first, second };
    mListener->OnStandaloneMessage(kValuePair, pair);
}

void StandaloneHostNotifier::SendFloat(float value)
{
    SendMessage(kFloat, &value, sizeof(value));
}

void StandaloneHostNotifier::SendInteger(int32_t value)
{
    SendMessage(kInteger, &value, sizeof(value));
}

void StandaloneHostNotifier::SendByte(uint8_t value)
{
    SendMessage(kByte, &value, 1);
}

void StandaloneHostNotifier::SendPointer(const void* pointer)
{
    if (mListener != nullptr)
        mListener->OnStandaloneMessage(kPointer, pointer);
}

void StandaloneHostNotifier::SendGlobalInputMidiChannel(uint8_t channel)
{
    SendMessage(kGlobalInputMidiChannel, &channel, 1);
}

void StandaloneHostNotifier::SendRecords(const std::vector<StandaloneRecord>& records)
{
    if (mListener != nullptr)
        SendList(*mListener, kRecords, records.data(), records.size());
    else
        mPendingRecords = records;
}

void StandaloneHostNotifier::SendNumbers(const std::vector<int32_t>& numbers)
{
    if (mListener != nullptr)
        SendList(*mListener, kNumbers, numbers.data(), numbers.size());
    else
        mPendingNumbers = numbers;
}

void StandaloneHostNotifier::SetListener(IStandaloneHostListener* listener)
{
    mListener = listener;
    if (listener != nullptr)
    {
        // Taken first: a listener that answers by sending again must not change what is walked.
        const std::map<int32_t, std::vector<uint8_t>> pending = std::exchange(mPending, {});
        for (const auto& [number, payload] : pending)
            listener->OnStandaloneMessage(number, payload.empty() ? nullptr : payload.data());
    }
    const std::vector<StandaloneRecord> records = std::exchange(mPendingRecords, {});
    if (listener != nullptr && !records.empty())
        SendList(*listener, kRecords, records.data(), records.size());
}

void StandaloneHostNotifier::ClearListener()
{
    mListener = nullptr;
}

std::vector<int32_t> StandaloneHostNotifier::TakePendingNumbers()
{
    return std::exchange(mPendingNumbers, {});
}

} // namespace Orvessa::DuzeZeroduzOze
