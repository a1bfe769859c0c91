#pragma once
// The arpeggiator as the instrument builds it: one more parameter, "Pattern", chooses among
// classic arpeggio modes (up, down, as played, reverse, two up-and-down walks, random), each a
// setting of the note sequence's walk and order; the pattern choice narrows to up and down,
// and the chosen order repeats octave by octave.

#include "engine/modulation/Arpeggiator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::engine {

class LegacyArpeggiatorAdapter : public Arpeggiator
{
public:
    static constexpr uint32_t kPattern = kParamCount;
    static constexpr uint32_t kAdapterParamCount = kParamCount + 1;

    static constexpr uint32_t StaticParameterCount() { return kAdapterParamCount; }

    LegacyArpeggiatorAdapter(std::string name, INoteHelper* voiceCounter);

    // "Pattern" then offers count modes, value v selecting values[v].
    void SetLegacyPatterns(uint32_t count, const int32_t* values);

    bool PrepareBlock(BlockSpec& block) override;

private:
    void ApplyMode(int32_t mode);

    std::vector<int32_t> mLegacyModes;
};

} // namespace Orvessa::engine
