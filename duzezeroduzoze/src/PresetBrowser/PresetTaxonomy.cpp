#include "duzezeroduzoze/src/PresetBrowser/PresetTaxonomy.h"

#include "wrapperlib/src/Params/InstrumentRegistry.h"

namespace Orvessa::DuzeZeroduzOze {

namespace {

PresetTaxonomy& Instance()
{
    static PresetTaxonomy taxonomy = PresetTaxonomy::Default();
    return taxonomy;
}

std::set<std::string> KeysOf(const NamedLists& lists)
{
    std::set<std::string> keys;
    for (const auto& [key, values] : lists)
        keys.insert(key);
    return keys;
}

} // namespace

const STaxonomyVariant& PresetTaxonomy::VariantFor(int32_t instrumentId) const
{
    return WrapperLib::IsEffectInstrument(instrumentId) ? mEffects : mInstruments;
}

const SInstrumentVariations* PresetTaxonomy::FindVariations(int32_t instrumentId) const
{
    const auto found = mVariations.find(instrumentId);
    return found == mVariations.end() ? nullptr : &found->second;
}

const PresetTaxonomy& PresetTaxonomy::Get()
{
    return Instance();
}

void PresetTaxonomy::Install(PresetTaxonomy taxonomy)
{
    Instance() = std::move(taxonomy);
}

PresetTaxonomy PresetTaxonomy::Default()
{
    PresetTaxonomy taxonomy;
    taxonomy.mInstruments.mTypes = {
        { "Bass", { "Acid Bass", "Deep Bass", "Reese Bass", "Sub Bass", "Synth Bass" } },
        { "Brass & Winds", { "Brass Synth", "Synth Brass", "Winds Synth" } },
        { "Electric Piano", { "Classic EP", "Clavinet" } },
        { "Keys", { "Classic Synth Keys", "Plucked Keys" } },
        { "Lead", { "Classic Lead", "Mono Lead", "Poly Lead", "Sync Lead" } },
        { "Organ", { "Combo Organ", "Synth Organ", "Tonewheel Organ" } },
        { "Pad", { "Atmosphere", "Classic Synth Pad", "Dark Pad", "Warm Pad" } },
        { "Piano", { "Acoustic Grand", "Acoustic Upright" } },
        { "Sequence", { "Arpeggio", "Noise Sequence", "Pulse Sequence" } },
        { "Sound Effects", { "Drone", "Noise", "Riser" } },
        { "Strings", { "Ensemble", "Synth Strings" } },
        { "Template", { "Init" } },
    };
    taxonomy.mInstruments.mCharacteristics = {
        { "Genres", { "Ambient", "Cinematic", "Electronic", "Pop", "Soundtrack" } },
        { "Styles", { "Bright", "Dark", "Funky", "Long", "Noise", "Soft", "Vintage", "Warm" } },
        { "Timbre", { "Airy", "Dirty", "Thin", "Thick" } },
    };
    taxonomy.mInstruments.mCharacteristicCategories = {
        { "Styles", { "Bright", "Dark", "Funky", "Long", "Noise", "Soft", "Vintage", "Warm" } },
        { "Genres", { "Ambient", "Cinematic", "Electronic", "Pop", "Soundtrack" } },
        { "Timbre", { "Airy", "Dirty", "Thin", "Thick" } },
    };
    taxonomy.mInstruments.mValidTypes = KeysOf(taxonomy.mInstruments.mTypes);

    taxonomy.mEffects.mTypes = {
        { "Delay", { "Analog Delay", "Digital Delay", "Tape Delay" } },
        { "Dynamics", { "Compressor", "Limiter" } },
        { "EQ", { "Classic EQ", "Graphic EQ" } },
        { "Filter", { "Multimode Filter", "Sequenced Filter" } },
        { "Modulation", { "Chorus", "Flanger", "Phaser" } },
        { "Reverb", { "Plate", "Room", "Spring" } },
    };
    taxonomy.mEffects.mCharacteristics = {
        { "Character", { "Clean", "Dirty", "Subtle", "Extreme" } },
        { "Use", { "Drums", "Guitar", "Mix", "Vocals" } },
    };
    taxonomy.mEffects.mCharacteristicCategories = {
        { "Character", { "Clean", "Dirty", "Subtle", "Extreme" } },
        { "Use", { "Drums", "Guitar", "Mix", "Vocals" } },
    };
    taxonomy.mEffects.mValidTypes = KeysOf(taxonomy.mEffects.mTypes);

    taxonomy.mTypeRenaming = { { "Brass", "Brass & Winds" }, { "Arp", "Sequence" }, { "SFX", "Sound Effects" } };
    taxonomy.mLegacySubtypes = {
        { "Bass", { { "Acid", "Acid Bass" }, { "Deep", "Deep Bass" }, { "Sub", "Sub Bass" } } },
        { "Lead", { { "Mono", "Mono Lead" }, { "Poly", "Poly Lead" }, { "Sync", "Sync Lead" } } },
        { "Pad", { { "Ambient", "Ambient Pad" }, { "Dark", "Dark Pad" }, { "Warm", "Warm Pad" } } },
        { "SFX", { { "Drone", "Drone" }, { "Noise", "Noise" }, { "Riser", "Riser" } } },
        { "Strings", { { "Ensemble", "Ensemble" }, { "Synth", "Synth Strings" } } },
    };
    taxonomy.mFactorySubtypeRenaming = {
        { "Brass & Winds", { { "Synth Brass", "Synth Brass" }, { "Winds", "Winds Synth" } } },
        { "Pad", { { "Warm Pad", "Classic Synth Pad" } } },
    };
    taxonomy.mCharacteristicRenaming = { { "Analog", "Vintage" }, { "Evolving", "" }, { "Fat", "Thick" } };
    taxonomy.mVariations = {
        { 7, { "Layer Mode", { "Single", "Split", "Layer" }, true } },
        { 16, { "Piano Model", { "Piano Grand", "Piano Upright", "Piano Studio" }, true } },
        { 28, { "Piano Model", { "Piano Grand", "Piano Upright" }, true } },
    };
    return taxonomy;
}

} // namespace Orvessa::DuzeZeroduzOze
