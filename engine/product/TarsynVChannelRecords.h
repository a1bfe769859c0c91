#pragma once
// The fixed patch of the instrument: for every module and bank, the input and output channel
// pointers its block is rendered with. Filled when the processor is prepared; a null entry is an
// unconnected channel.

#include "engine/framework/Contract.h"

#include <array>
#include <cstdint>

namespace Orvessa::Processor {

template <uint32_t In, uint32_t Out>
struct ChannelRecord
{
    static constexpr uint32_t kInputCount = In;
    static constexpr uint32_t kOutputCount = Out;

    std::array<float*, In> inputs {};
    std::array<float*, Out> outputs {};

    // Banks lay their copies side by side: group g holds channels g * per to (g + 1) * per - 1.
    float*& Input(uint32_t group, uint32_t perGroup, uint32_t index)
    {
        ORV_ASSERT(index < perGroup && group * perGroup + index < In);
        return inputs[group * perGroup + index];
    }
    float*& Output(uint32_t group, uint32_t perGroup, uint32_t index)
    {
        ORV_ASSERT(index < perGroup && group * perGroup + index < Out);
        return outputs[group * perGroup + index];
    }
};

struct TarsynVChannelRecords
{
    // Per layer; banks of eight copies, the LFO and function banks with a ninth, shared group.
    std::array<ChannelRecord<80, 16>, 2> vco;
    std::array<ChannelRecord<104, 8>, 2> vcf;
    std::array<ChannelRecord<72, 16>, 2> vca;
    std::array<ChannelRecord<18, 9>, 2> lfo;
    std::array<ChannelRecord<72, 8>, 2> vcfEnv;
    std::array<ChannelRecord<56, 8>, 2> vcaEnv;
    // Initial level of layer 1 and 2, then initial brilliance of layer 1 and 2.
    std::array<ChannelRecord<56, 8>, 4> dispersedEnv;
    std::array<ChannelRecord<18, 9>, 3> function;

    ChannelRecord<8, 0> arp;
    ChannelRecord<0, 4> noise;
    ChannelRecord<2, 1> subOsc;
    ChannelRecord<7, 2> ringMod;
    ChannelRecord<4, 2> wah;
    ChannelRecord<4, 2> chorus;
    ChannelRecord<2, 2> hwOutput;
    ChannelRecord<8, 2> effects;
    ChannelRecord<1, 0> glider;
};

} // namespace Orvessa::Processor
