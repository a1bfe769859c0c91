#pragma once
// Collects the controller messages of registered (RPN) and non-registered (NRPN) parameter
// numbers into whole messages: a parameter number and a 14-bit data value.

#include <cstdint>
#include <optional>

namespace Orvessa::WrapperLib {

struct SMidiRpnMessage
{
    // MSB × 128 + LSB.
    uint32_t mParameter = 0;
    uint32_t mData = 0;
    bool mNrpn = false;
    int32_t mChannel = 0;
};

class MidiRPN
{
public:
    static bool IsRpnController(uint32_t controller)
    {
        return controller == 6 || controller == 38 || controller == 98 || controller == 99 || controller == 100
               || controller == 101;
    }

    // A message once all four bytes are there; each message then needs a new parameter number.
    std::optional<SMidiRpnMessage> Feed(uint32_t controller, uint8_t value, int32_t channel);

private:
    void ClearData()
    {
        mDataMsb = -1;
        mDataLsb = -1;
    }

    int32_t mParamMsb = -1;
    int32_t mParamLsb = -1;
    int32_t mDataMsb = -1;
    int32_t mDataLsb = -1;
    bool mNrpn = false;
    int32_t mChannel = -1;
};

} // namespace Orvessa::WrapperLib
