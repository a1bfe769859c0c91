#include "engine/product/InstrumentBanks.h"

#include "basictools/CException.h"

#include <memory>
#include <string>
#include <vector>

namespace Orvessa::Processor {

namespace {

// Fixed per-voice spreads of the modelled instrument's components. The second envelope banks
// take the first ones' values three voices on.
constexpr BankDispersionList kLists[] = {
    { "VCO1", 1, VCO::kPitchDisp, { 0.0f, 0.02f, -0.04f, -0.09f, 0.05f, -0.07f, 0.1f, -0.04f } },
    { "VCO1", 2, VCO::kPWDisp, { 0.0f, -0.34f, -0.2f, 0.16f, -0.3f, 0.1f, 0.35f, 0.17f } },
    { "VCO1", 3, VCO::kSineDisp, { -0.02f, 0.13f, 0.51f, -0.07f, -0.42f, 0.25f, -0.25f, 0.35f } },
    { "VCO1", 4, VCO::kPWMDisp, { 0.19f, -0.14f, -0.38f, 0.05f, 0.53f, -0.14f, -0.34f, 0.37f } },
    { "VCO2", 1, VCO::kPitchDisp, { -0.09f, -0.06f, 0.02f, -0.05f, 0.06f, -0.02f, -0.04f, 0.02f } },
    { "VCO2", 2, VCO::kPWDisp, { 0.38f, -0.31f, -0.11f, 0.51f, -0.05f, 0.17f, -0.07f, -0.22f } },
    { "VCO2", 3, VCO::kSineDisp, { -0.16f, -0.02f, 0.31f, -0.19f, 0.11f, -0.17f, 0.35f, -0.31f } },
    { "VCO2", 4, VCO::kPWMDisp, { -0.07f, 0.18f, -0.2f, 0.4f, 0.0f, -0.48f, 0.26f, -0.31f } },
    { "VCF1", 1, VCF::kLPCutoffDisp, { 0.0f, -0.26f, 0.45f, 0.2f, -0.44f, 0.1f, 0.34f, -0.24f } },
    { "VCF1", 2, VCF::kLPResonanceDisp, { 0.0f, 0.09f, -0.07f, -0.29f, 0.06f, 0.14f, -0.13f, 0.06f } },
    { "VCF1", 3, VCF::kHPCutoffDisp, { 0.0f, -0.31f, 0.1f, 0.32f, -0.35f, 0.3f, 0.1f, -0.14f } },
    { "VCF1", 4, VCF::kHPResonanceDisp, { 0.0f, 0.15f, 0.04f, 0.14f, -0.09f, -0.06f, -0.03f, -0.27f } },
    { "VCF2", 1, VCF::kLPCutoffDisp, { -0.17f, 0.2f, 0.34f, -0.02f, -0.2f, 0.4f, 0.23f, -0.36f } },
    { "VCF2", 2, VCF::kLPResonanceDisp, { 0.05f, -0.11f, 0.0f, 0.16f, -0.16f, 0.11f, 0.09f, -0.25f } },
    { "VCF2", 3, VCF::kHPCutoffDisp, { 0.07f, -0.1f, -0.22f, 0.1f, 0.0f, 0.22f, -0.13f, 0.18f } },
    { "VCF2", 4, VCF::kHPResonanceDisp, { 0.07f, -0.06f, 0.17f, -0.12f, -0.2f, 0.1f, -0.2f, 0.14f } },
    { "VcfEnv1", 1, TarsynVcfEnv::kEnvAttackDispersion, { 0.0f, -0.08f, 0.19f, 0.02f, 0.14f, 0.01f, -0.07f, 0.08f } },
    { "VcfEnv1", 2, TarsynVcfEnv::kEnvDecayDispersion, { 0.0f, 0.52f, -0.11f, 0.19f, 0.62f, -0.07f, 0.22f, 0.41f } },
    { "VcfEnv1", 3, TarsynVcfEnv::kEnvReleaseDispersion, { 0.0f, -0.08f, 0.55f, 0.26f, -0.06f, 0.38f, 0.08f, 0.3f } },
    { "VcfEnv2", 1, TarsynVcfEnv::kEnvAttackDispersion, { 0.02f, 0.14f, 0.01f, -0.07f, 0.08f, 0.0f, -0.08f, 0.19f } },
    { "VcfEnv2", 2, TarsynVcfEnv::kEnvDecayDispersion, { 0.19f, 0.62f, -0.07f, 0.22f, 0.41f, 0.0f, 0.52f, -0.11f } },
    { "VcfEnv2", 3, TarsynVcfEnv::kEnvReleaseDispersion, { 0.26f, -0.06f, 0.38f, 0.08f, 0.3f, 0.0f, -0.08f, 0.55f } },
    { "VcaEnv1", 1, TarsynVcaEnv::kEnvAttackDispersion, { 0.0f, -0.02f, 0.14f, 0.11f, -0.02f, 0.08f, -0.03f, 0.07f } },
    { "VcaEnv1", 2, TarsynVcaEnv::kEnvDecayDispersion, { -0.02f, 0.31f, -0.11f, 0.36f, 0.11f, 0.45f, 0.2f, -0.1f } },
    { "VcaEnv1", 3, TarsynVcaEnv::kEnvReleaseDispersion, { 0.0f, 0.41f, -0.01f, -0.12f, 0.43f, -0.08f, 0.19f, 0.06f } },
    { "VcaEnv2", 1, TarsynVcaEnv::kEnvAttackDispersion, { 0.11f, -0.02f, 0.08f, -0.03f, 0.07f, 0.0f, -0.02f, 0.14f } },
    { "VcaEnv2", 2, TarsynVcaEnv::kEnvDecayDispersion, { 0.36f, 0.11f, 0.45f, 0.2f, -0.1f, -0.02f, 0.31f, -0.11f } },
    { "VcaEnv2", 3, TarsynVcaEnv::kEnvReleaseDispersion, { -0.12f, 0.43f, -0.08f, 0.19f, 0.06f, 0.0f, 0.41f, -0.01f } },
    // The dispersed envelope's "_DispersionDecay" is its parameter 15.
    { "InitialLevelEnv1", 1, 15, { 0.0f, 0.48f, 0.13f, -0.41f, 0.29f, 0.52f, -0.28f, 0.21f } },
    { "InitialLevelEnv2", 1, 15, { -0.13f, 0.1f, 0.0f, -0.1f, 0.04f, 0.02f, -0.06f, -0.04f } },
    { "InitialBrillianceEnv1", 1, 15, { 0.15f, -0.39f, 0.11f, 0.55f, -0.27f, 0.41f, 0.26f, -0.18f } },
    { "InitialBrillianceEnv2", 1, 15, { 0.0f, -0.25f, 0.06f, 0.14f, -0.05f, 0.23f, -0.08f, -0.15f } },
};

} // namespace

std::span<const BankDispersionList> BankDispersionLists()
{
    return kLists;
}

engine::DispersionSlot MakeBankDispersionSlot(std::string_view bankName, uint32_t seed)
{
    for (const BankDispersionList& list : kLists)
    {
        if (list.bank == bankName && list.seed == seed)
        {
            return engine::DispersionSlot { list.target,
                std::make_unique<engine::TableDisperser>(std::vector<float>(list.values.begin(), list.values.end())) };
        }
    }
    ORV_THROW("No dispersion list " + std::to_string(seed) + " for the bank " + std::string(bankName));
}

} // namespace Orvessa::Processor
