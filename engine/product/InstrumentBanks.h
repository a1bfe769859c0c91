#pragma once
// The instrument's per-voice module banks: their types, and the fixed per-voice dispersion lists
// that the processor hands to them when it builds them.

#include "engine/framework/ModuleCloner.h"
#include "engine/instrument/ADSR.h"
#include "engine/instrument/TarsynLfo.h"
#include "engine/instrument/TarsynNoise.h"
#include "engine/instrument/TarsynVcaEnv.h"
#include "engine/instrument/TarsynVcfEnv.h"
#include "engine/instrument/TarsynWah.h"
#include "engine/instrument/VCA.h"
#include "engine/instrument/VCF.h"
#include "engine/instrument/VCO.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace Orvessa::Processor {

// The instrument plays eight voices; every per-voice bank has a copy for each.
inline constexpr uint32_t kVoices = 8;

using VcoBank = engine::ModuleCloner<VCO, kVoices, engine::ClonerMode::PolyOnly, 4>;
// Two noise generators used side by side, not per voice. The generator's one parameter is a
// placeholder: the bank exposes none, so it takes no engine parameter index.
using NoiseBank = engine::ModuleCloner<TarsynNoise, 2, engine::ClonerMode::PolyOnly, 0, 0>;
// Per voice, or one shared LFO (copy 0) on the ninth channel group.
using LfoBank = engine::ModuleCloner<TarsynLfo, kVoices, engine::ClonerMode::MonoOrPoly, 0>;
using VcfBank = engine::ModuleCloner<VCF, kVoices, engine::ClonerMode::PolyOnly, 4>;
using VcaBank = engine::ModuleCloner<VCA, kVoices, engine::ClonerMode::PolyOnly, 0>;
using VcfEnvBank = engine::ModuleCloner<TarsynVcfEnv, kVoices, engine::ClonerMode::PolyOnly, 3>;
using VcaEnvBank = engine::ModuleCloner<TarsynVcaEnv, kVoices, engine::ClonerMode::PolyOnly, 3>;
// The initial level and brilliance envelopes; their one spread list sets each voice's decay spread.
using DispersedEnvBank = engine::ModuleCloner<dsp::ADSRDisp, kVoices, engine::ClonerMode::PolyOnly, 1>;
// One wah per output channel, side by side.
using WahBank = engine::ModuleCloner<TarsynWah, 2, engine::ClonerMode::PolyOnly, 0>;

// One dispersion list: the bank it belongs to, its seed parameter (1 = "DispersionSeed1"), the
// parameter of the copied module it writes, and the plain value for voices 0 to 7.
struct BankDispersionList
{
    std::string_view bank;
    uint32_t seed;
    uint32_t target;
    std::array<float, kVoices> values;
};

// Every list of the instrument, bank by bank, each bank's in seed order.
std::span<const BankDispersionList> BankDispersionLists();

// The dispersion entry of one seed of one bank, with a disperser of its own. Throws CException
// when the instrument has no such list.
engine::DispersionSlot MakeBankDispersionSlot(std::string_view bankName, uint32_t seed);

// All Count entries of one bank, in seed order.
template <uint32_t Count>
std::array<engine::DispersionSlot, Count> MakeBankDispersion(std::string_view bankName)
{
    std::array<engine::DispersionSlot, Count> slots;
    for (uint32_t s = 0; s < Count; ++s)
        slots[s] = MakeBankDispersionSlot(bankName, s + 1);
    return slots;
}

} // namespace Orvessa::Processor
