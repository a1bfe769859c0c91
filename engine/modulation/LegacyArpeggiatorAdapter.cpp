#include "engine/modulation/LegacyArpeggiatorAdapter.h"

#include <array>

namespace Orvessa::engine {

namespace {

constexpr std::array<int32_t, 2> kUpAndDown { static_cast<int32_t>(ArpPatternId::Up), static_cast<int32_t>(ArpPatternId::Down) };
constexpr std::array<int32_t, 7> kModes { 0, 1, 2, 3, 4, 5, 6 };

enum ELegacyMode : int32_t
{
    kModeUp = 0,
    kModeDown = 1,
    kModeAsPlayed = 2,
    kModeReversed = 3,
    kModeUpDownRepeatingEnds = 4,
    kModeUpDown = 5,
    kModeRandom = 6
};

} // namespace

LegacyArpeggiatorAdapter::LegacyArpeggiatorAdapter(std::string name, INoteHelper* voiceCounter)
    : Arpeggiator(std::move(name), voiceCounter)
{
    AddParameter(dsp::ModuleParam::InitLinear("Pattern"));
    mPatternSet.SetPatterns(static_cast<uint32_t>(kUpAndDown.size()), kUpAndDown.data());
    SetParameterStepped(kMelodicPattern, 2, 0.0f, 1.0f);
    SetParameterPlainValue(kOctaveMode, 1.0f);
    mLegacyModes.reserve(8);
    SetLegacyPatterns(static_cast<uint32_t>(kModes.size()), kModes.data());
}

void LegacyArpeggiatorAdapter::SetLegacyPatterns(uint32_t count, const int32_t* values)
{
    SetParameterStepped(kPattern, count, 0.0f, 1.0f);
    mLegacyModes.assign(values, values + count);
}

void LegacyArpeggiatorAdapter::ApplyMode(int32_t mode)
{
    uint32_t progress = 0;
    int32_t order = ArpPatternSet::kOrderSorted;
    switch (mode)
    {
    case kModeDown:
        progress = 1;
        mAscending = false;
        mDirection = -1;
        break;
    case kModeAsPlayed:
        order = ArpPatternSet::kOrderAsPlayed;
        break;
    case kModeReversed:
        order = ArpPatternSet::kOrderReversed;
        break;
    case kModeUpDownRepeatingEnds:
    case kModeUpDown:
        progress = 2;
        mDirection = mAscending ? 1 : -1;
        break;
    default:
        break;
    }
    if (progress == 0)
    {
        mAscending = true;
        mDirection = 1;
    }
    SequenceStepGenerator::mMode = progress;
    mPatternSet.mOrderMode = order;
    mRepeatEnds = mode == kModeUpDownRepeatingEnds;
    mRandom = mode == kModeRandom;
}

bool LegacyArpeggiatorAdapter::PrepareBlock(BlockSpec& block)
{
    const bool result = Arpeggiator::PrepareBlock(block);
    if (!mDirty[kPattern])
        return result;
    const int32_t value = PlainInt(kPattern);
    const bool known = value >= 0 && static_cast<size_t>(value) < mLegacyModes.size();
    ApplyMode(known ? mLegacyModes[static_cast<size_t>(value)] : kModeUp);
    SetParameterValue(kMelodicPattern, 0.0f);
    mPatternSet.SelectPattern(0);
    Rebuild(false);
    return result;
}

} // namespace Orvessa::engine
