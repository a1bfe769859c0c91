#include "wrapperlib/src/VST3/MidiRPN.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"

namespace Orvessa::WrapperLib {

using LogText::Log;

std::optional<SMidiRpnMessage> MidiRPN::Feed(uint32_t controller, uint8_t value, int32_t channel)
{
    if (channel != mChannel)
    {
        ClearData();
        mChannel = channel;
    }
    const int32_t byte = value & 0x7F;
    switch (controller)
    {
    case 99:
    case 98:
    case 101:
    case 100:
    {
        const bool nrpn = controller == 98 || controller == 99;
        // Half a number of the other kind is no part of this one.
        if (nrpn != mNrpn)
        {
            mParamMsb = -1;
            mParamLsb = -1;
            mNrpn = nrpn;
        }
        (controller == 99 || controller == 101 ? mParamMsb : mParamLsb) = byte;
        ClearData();
        return std::nullopt;
    }
    case 6:
        mDataMsb = byte;
        break;
    case 38:
        mDataLsb = byte;
        break;
    default:
        return std::nullopt;
    }
    if (mParamMsb < 0 || mParamLsb < 0 || mDataMsb < 0 || mDataLsb < 0)
        return std::nullopt;

    SMidiRpnMessage message;
    message.mParameter = static_cast<uint32_t>(mParamMsb * 128 + mParamLsb);
    message.mData = static_cast<uint32_t>(mDataMsb * 128 + mDataLsb);
    message.mNrpn = mNrpn;
    message.mChannel = channel;
    const char* kind = mNrpn ? "NPRN" : "RPN";
    Log("midi", CLog::kDebug, "<== ", kind, " Param MSB : ", mParamMsb, " LSB : ", mParamLsb, " => ", message.mParameter);
    Log("midi", CLog::kDebug, "<== ", kind, " Data  MSB : ", mDataMsb, " LSB : ", mDataLsb, " => ", message.mData);
    mParamMsb = -1;
    mParamLsb = -1;
    ClearData();
    return message;
}

} // namespace Orvessa::WrapperLib
