#include "duzezeroduzoze/src/Preset/PresetMigration.h"

#include "basictools/logging/CLog.h"
#include "basictools/stlutils/VersionNumber.h"
#include "duzezeroduzoze/src/Preset/MappedIdBytes.h"
#include "duzezeroduzoze/src/Preset/PresetLog.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetTaxonomy.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <set>
#include <stdexcept>

namespace Orvessa::DuzeZeroduzOze {

namespace {

using WrapperLib::IsEffectInstrument;
using WrapperLib::kHostInstrumentId;

constexpr float kOneThirtyFirst = 0.032258064f;
constexpr int32_t kMacroCount = 4;
constexpr int32_t kMappingsPerMacro = 36;

// The values of one identity of a record, by name under its slot prefix. Reading a name that is
// not stored gives 0 and stores nothing.
class SlotValues
{
public:
    SlotValues(PresetData& preset, std::string prefix) : mPreset(preset), mPrefix(std::move(prefix)) {}

    bool Exists(const std::string& name) const { return mPreset.mParamValues.count(mPrefix + name) != 0; }
    float Get(const std::string& name) const
    {
        const auto found = mPreset.mParamValues.find(mPrefix + name);
        return found == mPreset.mParamValues.end() ? 0.0f : found->second;
    }
    bool Is(const std::string& name, float value) const { return Get(name) == value; }
    void Set(const std::string& name, float value) { mPreset.mParamValues[mPrefix + name] = value; }
    // value = f(value) for a stored value; nothing for an absent one.
    void Convert(const std::string& name, const std::function<float(float)>& f)
    {
        const auto found = mPreset.mParamValues.find(mPrefix + name);
        if (found != mPreset.mParamValues.end())
            found->second = f(found->second);
    }

private:
    PresetData& mPreset;
    std::string mPrefix;
};

std::string N(int number)
{
    return std::to_string(number);
}

bool Contains(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

// ---- Versions ----------------------------------------------------------------------------------

std::array<int64_t, 3> LeadingNumbers(std::string_view text)
{
    std::array<int64_t, 3> numbers {};
    size_t position = 0;
    for (size_t part = 0; part < 3; ++part)
    {
        int64_t value = 0;
        size_t i = position;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < (int64_t { 1 } << 40))
            value = value * 10 + (text[i++] - '0');
        numbers[part] = value;
        const size_t dot = text.find('.', position);
        if (dot == std::string_view::npos)
            break;
        position = dot + 1;
    }
    return numbers;
}

// Lower than or equal to `reference`, by the three-number version of both.
bool AtMost(const std::string& version, std::string_view reference)
{
    return VersionNumber(version) <= VersionNumber(reference);
}

// ---- Identity upgrade ---------------------------------------------------------------------------

struct SClassification
{
    const char* mType;
    const char* mSubtype;
};

const SClassification* EffectClassification(int32_t id)
{
    static const SClassification kFilter { "Filter", "Sequenced Filter" };
    static const SClassification kEq { "EQ", "Classic EQ" };
    static const SClassification kCompressor { "Dynamics", "Compressor" };
    static const SClassification kRoom { "Reverb", "Room" };
    static const SClassification kTape { "Delay", "Tape Delay" };
    static const SClassification kDigital { "Delay", "Digital Delay" };
    static const SClassification kAnalog { "Delay", "Analog Delay" };
    static const SClassification kSpring { "Reverb", "Spring" };
    static const SClassification kPlate { "Reverb", "Plate" };
    static const SClassification kChorus { "Modulation", "Chorus" };
    static const SClassification kFlanger { "Modulation", "Flanger" };
    static const SClassification kPhaser { "Modulation", "Phaser" };
    switch (id)
    {
    case 24:
    case 31:
    case 32:
        return &kFilter;
    case 29:
    case 30:
    case 33:
        return &kEq;
    case 40:
    case 41:
    case 42:
        return &kCompressor;
    case 43:
        return &kRoom;
    case 44:
        return &kTape;
    case 45:
        return &kDigital;
    case 46:
        return &kAnalog;
    case 47:
        return &kSpring;
    case 49:
        return &kPlate;
    case 54:
    case 61:
        return &kChorus;
    case 55:
        return &kFlanger;
    case 56:
        return &kPhaser;
    default:
        return nullptr;
    }
}

void ClassifyPiano(PresetDataId& identity)
{
    identity.mType = "Piano";
    const SInstrumentVariations* variations = PresetTaxonomy::Get().FindVariations(identity.mInstrumentId);
    if (variations == nullptr || identity.mVariation == -1)
        return;
    if (identity.mVariation < 0 || identity.mVariation >= static_cast<int32_t>(variations->mNames.size()))
    {
        // A damaged index leaves the subtype open rather than the preset unreadable.
        CLog::GetInstance()->LogMessage(kPresetCategory, CLog::kWarning, "Variation index ", identity.mVariation,
                                        " is outside the variations of instrument ", identity.mInstrumentId,
                                        ", subtype not set for preset ", identity.mName);
        return;
    }
    const std::string& name = variations->mNames[static_cast<size_t>(identity.mVariation)];
    identity.mSubtype = name == "Piano Upright" ? "Acoustic Upright" : name == "Piano Grand" ? "Acoustic Grand" : name;
}

void SubtypeFromLegacyTable(PresetDataId& identity, const std::string& table)
{
    const auto& tables = PresetTaxonomy::Get().mLegacySubtypes;
    const auto found = tables.find(table);
    if (found == tables.end())
        return;
    for (const std::string& characteristic : identity.mTags)
    {
        const auto subtype = found->second.find(characteristic);
        if (subtype != found->second.end())
        {
            identity.mSubtype = subtype->second;
            return;
        }
    }
}

void ClassifyByLegacyType(PresetDataId& identity)
{
    const std::string& legacy = identity.mLegacyType;
    if (legacy == "Bass" || legacy == "Lead" || legacy == "Pad" || legacy == "Strings")
    {
        SubtypeFromLegacyTable(identity, legacy);
    }
    else if (legacy == "SFX")
    {
        identity.mType = "Sound Effects";
        SubtypeFromLegacyTable(identity, legacy);
    }
    else if (legacy == "Brass")
    {
        identity.mType = "Brass & Winds";
        identity.mSubtype = "Synth Brass";
    }
    else if (legacy == "Keys")
    {
        identity.mSubtype = Contains(identity.mTags, "Funky") ? "Plucked Keys" : "Classic Synth Keys";
    }
    else if (legacy == "Organ")
    {
        identity.mSubtype = "Synth Organ";
    }
    else if (legacy == "Sequence")
    {
        std::string lowered = identity.mName;
        std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lowered.find("arp") != std::string::npos)
            identity.mSubtype = "Arpeggio";
        else if (Contains(identity.mTags, "Noise"))
            identity.mSubtype = "Noise Sequence";
    }
}

void Classify(PresetDataId& identity, bool effect)
{
    const auto set = [&](const char* type, const char* subtype) {
        identity.mType = type;
        identity.mSubtype = subtype;
    };
    switch (identity.mInstrumentId)
    {
    case 9:
    case 17:
        return set("Electric Piano", "Classic EP");
    case 11:
    case 14:
        return set("Organ", "Combo Organ");
    case 18:
    case 38:
        return set("Organ", "Tonewheel Organ");
    case 23:
        return set("Electric Piano", "Clavinet");
    case 16:
    case 28:
        return ClassifyPiano(identity);
    default:
        break;
    }
    if (effect)
    {
        if (const SClassification* classification = EffectClassification(identity.mInstrumentId))
            set(classification->mType, classification->mSubtype);
        return;
    }
    if (!identity.mTags.empty())
        ClassifyByLegacyType(identity);
}

bool IsBrassSampleInstrument(int32_t id)
{
    static constexpr std::array<int32_t, 10> kIds = { 22, 26, 35, 53, 69, 71, 77, 78, 82, 84 };
    return id > 85 || std::find(kIds.begin(), kIds.end(), id) != kIds.end();
}

void ApplyFactoryRenamings(PresetDataId& identity)
{
    const PresetTaxonomy& taxonomy = PresetTaxonomy::Get();
    const auto renamings = taxonomy.mFactorySubtypeRenaming.find(identity.mType);
    if (renamings != taxonomy.mFactorySubtypeRenaming.end())
    {
        const auto renamed = renamings->second.find(identity.mSubtype);
        if (renamed != renamings->second.end())
        {
            if (identity.mType == "Brass & Winds" && !IsBrassSampleInstrument(identity.mInstrumentId))
                identity.mSubtype = renamed->second.find("Brass") != std::string::npos ? "Brass Synth" : "Winds Synth";
            else
                identity.mSubtype = renamed->second;
        }
    }

    std::set<std::string> characteristics;
    for (const std::string& characteristic : identity.mTags)
    {
        const auto renamed = taxonomy.mCharacteristicRenaming.find(characteristic);
        if (renamed == taxonomy.mCharacteristicRenaming.end())
            characteristics.insert(characteristic);
        else if (!renamed->second.empty())
            characteristics.insert(renamed->second);
    }
    identity.mTags.assign(characteristics.begin(), characteristics.end());

    if (identity.mSubtype == "Ambient Pad")
    {
        identity.mSubtype = "Classic Synth Pad";
        if (Contains(identity.mTags, "Soundtrack"))
            identity.mSubtype = "Atmosphere";
    }
}

void FillCharacteristics(PresetDataId& identity, bool effect)
{
    const OrderedNamedLists& categories = effect ? PresetTaxonomy::Get().mEffects.mCharacteristicCategories
                                                 : PresetTaxonomy::Get().mInstruments.mCharacteristicCategories;
    for (const std::string& characteristic : identity.mTags)
    {
        std::string category = "Characteristics";
        for (const auto& [name, members] : categories)
        {
            if (Contains(members, characteristic))
            {
                category = name;
                break;
            }
        }
        identity.mCharacteristics[category].push_back(characteristic);
    }
}

// ---- Value rules ---------------------------------------------------------------------------------

void MigrateAlgorithmIndex(SlotValues& values, const std::string& presetName)
{
    if (!values.Exists("Algorithm"))
    {
        CLog::GetInstance()->LogMessage(kPresetCategory, CLog::kWarning,
                                        "No Algorithm value to renumber in preset ", presetName);
        return;
    }
    const float v = values.Get("Algorithm");
    const float times32 = 32.0f * v;
    if (times32 == std::trunc(times32))
        values.Set("Algorithm", std::trunc(times32) * kOneThirtyFirst);
    const float times31 = 31.0f * v;
    if (times31 == std::trunc(times31))
        values.Set("Algorithm", std::trunc(times31) * kOneThirtyFirst);
}

void MigrateInstrument51(SlotValues& values, const std::string& presetVersion)
{
    if (IsVersionOlderOrEqual(presetVersion, "0.90.1.B"))
    {
        for (int fx = 1; fx <= 3; ++fx)
            values.Convert("FX" + N(fx) + "_Compressor_InputGain",
                           [](float v) { return std::clamp(2.0f * v - 0.5f, 0.0f, 1.0f); });
    }
    if (IsVersionOlderOrEqual(presetVersion, "0.90.5.B"))
    {
        values.Convert("Vibrato_Depth", [](float v) {
            const float d = v <= 0.5f ? std::exp(7.0f * v - 3.5f) * 0.51556885f - 0.015568852f
                                      : 1.0155689f - 0.51556885f * std::exp(3.5f - 7.0f * v);
            return std::log(664.14166f * d + 1.0f) * 0.15384616f;
        });
    }
}

void RenameHostMacros(PresetData& preset)
{
    for (int macro = 1; macro <= kMacroCount; ++macro)
    {
        const std::string value = "Macro" + N(macro);
        if (const auto found = preset.mParamValues.find(value); found != preset.mParamValues.end())
        {
            const float stored = found->second;
            preset.mParamValues.erase(found);
            preset.mParamValues["__" + value] = stored;
        }
        const std::string name = value + "_Name";
        if (const auto found = preset.mDataValues.find(name); found != preset.mDataValues.end())
        {
            std::string stored = std::move(found->second);
            preset.mDataValues.erase(found);
            preset.mDataValues["__" + name] = std::move(stored);
        }
    }
}

void FactoryCorrections(SlotValues& values, const PresetDataId& identity)
{
    const auto ifZero = [&](const std::string& test, std::initializer_list<std::pair<std::string, float>> changes) {
        if (values.Is(test, 0.0f))
        {
            for (const auto& [name, value] : changes)
                values.Set(name, value);
        }
    };
    switch (identity.mInstrumentId)
    {
    case 3:
    {
        const auto input = [](int k) { return "MODULATION0" + N(k) + "_INPUT"; };
        const auto output = [](int k) { return "MODULATION0" + N(k) + "_OUTPUT"; };
        bool routed = false;
        int last = 0;
        for (int k = 1; k <= 8; ++k)
        {
            routed = routed || (values.Is(input(k), 0.53333336f) && values.Is(output(k), 0.31428573f));
            if (values.Is(input(k), 0.8f))
                last = k;
        }
        if (!routed && last != 0)
        {
            values.Set(input(last), 0.53333336f);
            values.Set("MODULATION0" + N(last) + "_AMOUNT", 0.5f);
            values.Set(output(last), 0.31428573f);
        }
        break;
    }
    case 28:
        ifZero("Equalizer Low Shelf Active", { { "Equalizer Low Shelf Active", 1.0f }, { "Equalizer Low Shelf Gain", 0.5f } });
        ifZero("Equalizer High Shelf Active",
               { { "Equalizer High Shelf Active", 1.0f }, { "Equalizer High Shelf Gain", 0.5f } });
        break;
    case 11:
        ifZero("Tremolo On/Off", { { "Tremolo Depth", 0.0f }, { "Tremolo Rate", 0.0f } });
        ifZero("Vibrato On/Off", { { "Vibrato Depth", 0.0f }, { "Vibrato Rate", 0.0f } });
        break;
    case 38:
        ifZero("Chorus Upper", { { "Organ Chorus Type", 0.0f } });
        break;
    case 2:
    {
        constexpr float kInput = 0.5974843f;
        const float select = values.Get("SELECT_FILTRE1");
        const bool selectIsFirstPair = select == 0.0f || select == 1.0f;
        if (values.Is("IN_FM2_FILTRE1", 0.0f))
        {
            values.Set("IN_FM2_FILTRE1", kInput);
            values.Set("AMOUNT_FM2_FILTRE1", 0.5f);
        }
        else if (values.Is("IN_FM3_FILTRE1", 0.0f))
        {
            values.Set("IN_FM3_FILTRE1", kInput);
            values.Set("AMOUNT_FM3_FILTRE1", 0.5f);
        }
        else if (values.Is("IN_FM1_FILTRE1", 0.0f) && !selectIsFirstPair)
        {
            values.Set("IN_FM1_FILTRE1", kInput);
            values.Set("AMOUNT_FM1_FILTRE1", 0.5f);
        }
        else if (values.Is("IN_RM1_FILTRE1", 0.0f) && selectIsFirstPair)
        {
            values.Set("IN_RM1_FILTRE1", kInput);
            values.Set("AMOUNT_RES_FILTRE1", 0.5f);
        }
        if (!values.Is("TRANCHE2U_1", 0.5f) && !values.Is("TRANCHE2U_2", 0.5f) && !values.Is("TRANCHE2U_3", 0.5f)
            && values.Is("TRANCHE2U_4", 1.0f))
            values.Set("TRANCHE2U_4", 0.5f);
        break;
    }
    case 14:
        ifZero("Tremolo On/Off", { { "Tremolo Rate", 0.0f }, { "Tremolo Ratio", 0.0f } });
        ifZero("AR Env On/Off", { { "AR Env Attack", 0.0f }, { "AR Env Release", 0.0f } });
        break;
    case 13:
        if (values.Is("Vibrato_Amp", 0.0f) && values.Is("Voice1_Osc1_Vibrato", 0.0f)
            && values.Is("Voice1_Osc2_Vibrato", 0.0f) && values.Is("Voice1_Filter_Vibrato", 0.0f))
        {
            values.Set("Voice1_Osc1_Vibrato", 1.0f);
            values.Set("Voice1_Osc2_Vibrato", 1.0f);
            values.Set("Voice1_Filter_Vibrato", 1.0f);
        }
        break;
    case 26:
        for (int n = 1; n <= 10; ++n)
        {
            const std::string voice = "Voice" + N(n) + "_Morwen_Voice_";
            if (values.Is(voice + "VibratoToFilter", 0.0f) && values.Is(voice + "VibratoToLevel", 0.0f)
                && values.Is(voice + "VibratoSpeed", 0.0f))
                values.Set(voice + "VibratoSpeed", 0.62f);
        }
        break;
    case 12:
        ifZero("Resonator Mode", { { "Resonator Cutoff 1", 0.83f },
                                   { "Resonator Cutoff 2", 0.83f },
                                   { "Resonator Cutoff 3", 0.83f },
                                   { "Resonator Gain 1", 1.0f },
                                   { "Resonator Gain 2", 0.0f },
                                   { "Resonator Gain 3", 0.0f } });
        break;
    case 15:
        for (int p = 1; p <= 2; ++p)
        {
            if (values.Is("Partial Modulation " + N(p), 0.0f) && values.Is("Index Envelope Sustain " + N(p), 0.0f))
                values.Set("Index Envelope Sustain " + N(p), 1.0f);
        }
        break;
    case 27:
    {
        const std::string generator = "ModEnvelope_5_FunctionGenerator";
        if (!values.Is(generator + "_Destination", 0.0f))
            break;
        float destinations = 0.0f;
        for (int n = 1; n <= 5; ++n)
            destinations += values.Get("ModEnvelope_" + N(n) + "_FunctionGenerator_Destination");
        const std::pair<const char*, float> settings[] = {
            { "_Destination", 0.35714287f }, { "_Amount", 0.5f }, { "_RateSynced", 0.4f }, { "_RateUnSynced", 0.4f },
            { "_Mode", 1.0f },              { "_PointX1", 0.0f }, { "_PointY1", 0.5f },    { "_PointX2", 0.25f },
            { "_PointY2", 1.0f },           { "_PointX3", 0.75f }, { "_PointY3", 0.0f },   { "_PointX4", 1.0f },
            { "_PointY4", 0.5f },           { "_LastActivePointIndex", 0.2f },
        };
        for (const auto& [suffix, value] : settings)
            values.Set(generator + suffix, value);
        if (destinations == 0.0f)
            values.Set("Quorlin_ModEnvelopes_OnOff", 1.0f);
        break;
    }
    case 8:
    {
        const auto source = [](int n) { return "Modulation " + N(n) + " Source"; };
        bool anyOne = values.Is("VCF Modulation Source", 1.0f) || values.Is("VCO1 Modulation Source", 1.0f)
            || values.Is("VCO2 Modulation Source", 1.0f);
        bool routed = false;
        for (int n = 1; n <= 8; ++n)
        {
            anyOne = anyOne || values.Is(source(n), 1.0f);
            routed = routed
                || (values.Is(source(n), 0.875f) && values.Is("Modulation " + N(n) + " Destination", 0.30769232f));
        }
        if (anyOne || routed || values.Is("VCF Modulation Source", 0.5f))
            break;
        for (int n = 1; n <= 8; ++n)
        {
            if (values.Is(source(n), 0.0f))
            {
                values.Set(source(n), 1.0f);
                values.Set("Modulation " + N(n) + " Amount", 0.5f);
                values.Set("Modulation " + N(n) + " Destination", 0.30769232f);
                break;
            }
        }
        break;
    }
    case 59:
    {
        ifZero("Preamp Vibrato On", { { "Preamp Vibrato Intensity", 0.0f }, { "Preamp Vibrato Speed", 0.5f } });
        const auto pedal = [](int p) { return "Fennick_Pedal" + N(p); };
        bool panning = false;
        for (int p = 4; p >= 1; --p)
            panning = panning || values.Is(pedal(p) + "_ModuleType", 0.6f);
        if (panning || !values.Is("Keyboard Model", 0.0f))
            break;
        for (int p = 4; p >= 1; --p)
        {
            if (values.Is(pedal(p) + "_ModuleType", 0.0f))
            {
                values.Set(pedal(p) + "_ModuleType", 0.6f);
                values.Set(pedal(p) + "_StereoPan_LFO_MidiSync", 1.0f);
                values.Set(pedal(p) + "_StereoPan_RateSync", 0.625f);
                values.Set(pedal(p) + "_Wet", 0.0f);
                break;
            }
        }
        break;
    }
    case 36:
    {
        if (identity.mBankName == "Factory")
            break;
        const auto amount = [](int source, int output) {
            return "GroupModulations_Src" + N(source) + "_Out" + N(output) + "_Amount";
        };
        bool sequencerInUse = false;
        bool firstSourceMoved = false;
        for (int k = 0; k <= 3; ++k)
            firstSourceMoved = firstSourceMoved || (values.Exists(amount(1, k)) && !values.Is(amount(1, k), 0.5f));
        if (firstSourceMoved)
        {
            bool stepsAtRest = true;
            for (int n = 1; n <= 32; ++n)
                stepsAtRest = stepsAtRest && values.Is("GroupModulations_StepSeq_StepVal" + N(n), 0.5f);
            if (stepsAtRest)
            {
                for (int k = 0; k <= 3; ++k)
                    values.Convert(amount(1, k), [](float) { return 0.5f; });
            }
            else
            {
                sequencerInUse = true;
            }
        }
        if (values.Is("Sequencer_KeyboardTranspose", 1.0f) || sequencerInUse)
            break;
        constexpr float kTransposeDestination = 0.08695652f;
        bool hit = false;
        for (int n = 1; n <= 4; ++n)
        {
            if (values.Is("Param" + N(n) + "_ModDest", kTransposeDestination))
            {
                hit = true;
                if (!values.Exists(amount(2, n - 1)))
                    values.Set(amount(2, n - 1), 0.501f);
            }
        }
        if (hit)
            break;
        for (int c = 0; c <= 3; ++c)
        {
            bool free = true;
            for (int s = 1; s <= 6; ++s)
                free = free && (!values.Exists(amount(s, c)) || values.Is(amount(s, c), 0.5f));
            if (free)
            {
                values.Set("Param" + N(c + 1) + "_ModDest", kTransposeDestination);
                values.Set(amount(2, c), 0.501f);
                break;
            }
        }
        break;
    }
    default:
        break;
    }
}

struct SIdRange
{
    int32_t mInstrument;
    const char* mGate;
    uint32_t mLower;
    uint32_t mUpper;
};

void ConvertUserParamIds(PresetData& preset, int32_t presetId, const std::string& presetVersion)
{
    static constexpr std::array<SIdRange, 4> kRanges = { {
        { 38, "2.1.1", 369, 386 },
        { 4, "3.5.1", 1004, 1009 },
        { 11, "2.5.1", 108, 132 },
        { 27, "1.5.1", 254, 256 },
    } };
    for (const SIdRange& range : kRanges)
    {
        if (range.mInstrument != presetId || !AtMost(presetVersion, range.mGate))
            continue;
        for (auto& [name, bytes] : preset.mDataValues)
        {
            if (name.compare(0, 10, "__Mapped__") != 0)
                continue;
            const std::optional<uint32_t> id = ReadMappedId(bytes);
            if (id && *id != kNoMappedId && *id >= range.mLower && *id <= range.mUpper)
                bytes = MappedIdBytes((*id - range.mLower) | kInternalMappedIdFlag);
        }
    }
}

void RenumberMacroMappings(PresetData& preset, const std::string& prefix, int32_t id, const std::string& version)
{
    const auto macros = [](int first, int last) {
        std::vector<std::string> names;
        for (int macro = first; macro <= last; ++macro)
            names.push_back("Macro" + N(macro));
        return names;
    };
    switch (id)
    {
    case 25:
        if (AtMost(version, "1.8.0"))
            RemapMappedParamIds(preset, prefix, "Macro1", { 11390 }, 0);
        break;
    case 36:
        if (AtMost(version, "1.4.0"))
            RemapMappedParamIds(preset, prefix, "Macro4", { 11030, 11031, 11032, 11033 }, 20);
        break;
    case 15:
        if (AtMost(version, "2.8.0"))
            RemapMappedParamIds(preset, prefix, "Macro3", { 10514 }, 0);
        break;
    case 68:
        if (AtMost(version, "0.90.0.B"))
        {
            for (const std::string& macro : macros(1, kMacroCount))
                ShiftMappedParamIds(preset, prefix, macro, { 92, 136, 269, 402 }, { 2, 1, 1, 1 });
        }
        break;
    case 75:
        if (AtMost(version, "0.90.1.2234"))
        {
            for (const std::string& macro : macros(1, kMacroCount))
                ShiftMappedParamIds(preset, prefix, macro, { 91 }, { 5 });
        }
        break;
    case 52:
        if (AtMost(version, "1.1.1"))
        {
            RemapMappedParamIds(preset, prefix, "Macro1", { 10566, 10567, 10579 }, 0);
            std::vector<uint32_t> ids;
            for (uint32_t k = 0; k < 12; ++k)
            {
                for (uint32_t offset = 0; offset < 3; ++offset)
                    ids.push_back(10444 + 9 * k + offset);
            }
            RemapMappedParamIds(preset, prefix, "Macro4", ids, 22);
        }
        break;
    case 35:
        if (AtMost(version, "1.4.0"))
        {
            std::vector<uint32_t> ids;
            for (uint32_t k = 0; k < 24; ++k)
                ids.push_back(10448 + 18 * k);
            RemapMappedParamIds(preset, prefix, "Macro3", ids, 6);
        }
        break;
    default:
        break;
    }
}

void DoubleHostEffectWet(SlotValues& values)
{
    for (int n = 1; n <= 2; ++n)
    {
        const std::string selector = "FX" + N(n) + "_SELECTOR";
        const std::string wet = "FX" + N(n) + "_Dry_Wet";
        if (!values.Exists(selector) || !values.Exists(wet))
            continue;
        const float position = std::clamp(std::trunc(13.0f * values.Get(selector)), 0.0f, 12.0f);
        if (position == 9.0f)
            values.Set(wet, std::min(2.0f * values.Get(wet), 1.0f));
    }
}

} // namespace

bool IsVersionOlderOrEqual(std::string_view version, std::string_view reference)
{
    return LeadingNumbers(version) <= LeadingNumbers(reference);
}

bool IsVersionOlder(std::string_view version, std::string_view reference)
{
    return LeadingNumbers(version) < LeadingNumbers(reference);
}

void UpgradePresetIdentity(PresetDataId& identity)
{
    const PresetTaxonomy& taxonomy = PresetTaxonomy::Get();
    if (identity.mType.empty())
        identity.mType = identity.mLegacyType;
    const bool effect = identity.mInstrumentId <= 104 && IsEffectInstrument(identity.mInstrumentId);

    if (identity.mSubtype.empty() && identity.mName != "Default")
    {
        Classify(identity, effect);
        if (identity.mType != identity.mLegacyType)
        {
            const std::set<std::string>& valid = effect ? taxonomy.mEffects.mValidTypes : taxonomy.mInstruments.mValidTypes;
            if (valid.count(identity.mType) == 0 && taxonomy.mTypeRenaming.count(identity.mType) == 0)
            {
                identity.mSubtype = identity.mType;
                identity.mType = identity.mSecondLegacyType;
            }
        }
    }

    if (const auto renamed = taxonomy.mTypeRenaming.find(identity.mType); renamed != taxonomy.mTypeRenaming.end())
        identity.mType = renamed->second;

    if (identity.mIsFactory)
        ApplyFactoryRenamings(identity);

    if (identity.mCharacteristics.empty())
        FillCharacteristics(identity, effect);

    if (identity.mIsFactory && !effect)
    {
        const auto found = identity.mCharacteristics.find("Characteristics");
        if (found != identity.mCharacteristics.end())
        {
            std::vector<std::string>& list = found->second;
            if (const auto vintage = std::find(list.begin(), list.end(), "Vintage Factory"); vintage != list.end())
                list.erase(vintage);
            if (const auto release = std::find(list.begin(), list.end(), "Long Release"); release != list.end())
                *release = "Long";
        }
    }
}

void MigrateIdentityValues(PresetData& preset, int index)
{
    if (index < 0 || index > static_cast<int>(preset.mChildren.size()))
        return;
    const PresetDataId selected = index == 0 ? preset.mId : preset.mChildren[static_cast<size_t>(index - 1)];
    if (index > 0 && selected.mInstrumentId == 0)
        return;
    const std::string prefix = index == 0 ? std::string() : "_Slot" + N(index) + "_";
    const PresetDataId& own = preset.mId;
    const int32_t id = selected.mInstrumentId;
    const std::string& version = selected.mInstrumentVersion;
    const bool hostPreset = own.mInstrumentId == kHostInstrumentId || own.mInstrumentId == 1;
    SlotValues values(preset, prefix);
    SlotValues hostValues(preset, std::string());

    if (id == 25)
        MigrateAlgorithmIndex(values, own.mName);
    if (id == 51)
        MigrateInstrument51(values, own.mInstrumentVersion);
    if (hostPreset && IsVersionOlder(own.mInstrumentVersion, "4.90.0"))
        RenameHostMacros(preset);
    if (index == 0 && own.mInstrumentId == kHostInstrumentId && own.mMode == 1
        && (own.mInstrumentPart1 == 0 || own.mInstrumentPart2 == 0))
    {
        CLog::GetInstance()->LogMessage("common", CLog::kNotice, "Remove macros on slot 0 on kelmora single preset");
        for (int macro = 1; macro <= kMacroCount; ++macro)
        {
            for (int mapping = 1; mapping <= kMappingsPerMacro; ++mapping)
                preset.mParamValues.erase("Macro" + N(macro) + "_Mapped" + N(mapping));
        }
    }
    if (own.mIsFactory)
        FactoryCorrections(values, selected);
    else
        ConvertUserParamIds(preset, own.mInstrumentId, own.mInstrumentVersion);
    RenumberMacroMappings(preset, prefix, id, version);
    if (own.mInstrumentId == kHostInstrumentId && own.mMode == 1 && !AtMost(version, "5.4.0")
        && VersionNumber(version) <= VersionNumber("5.4.3.B"))
        DoubleHostEffectWet(hostValues);
}

bool MigratePresetData(PresetData& preset)
{
    UpgradePresetIdentity(preset.mId);
    MigrateIdentityValues(preset, 0);
    for (PresetDataId& child : preset.mChildren)
        UpgradePresetIdentity(child);

    const PresetDataId& own = preset.mId;
    if (own.mInstrumentId == 58 && own.mMode == 0)
    {
        preset.mGrandChildren.clear();
        preset.mChildren.clear();
    }
    else if (own.mInstrumentId == kHostInstrumentId && own.mMode == 1 && preset.mChildren.size() >= 2
             && preset.mGrandChildren.size() >= 2)
    {
        for (size_t slot = 0; slot < 2; ++slot)
        {
            if (preset.mChildren[slot].mInstrumentId == 58)
                preset.mGrandChildren[slot].clear();
        }
    }

    for (int index = 1; index <= static_cast<int>(preset.mChildren.size()); ++index)
        MigrateIdentityValues(preset, index);
    return true;
}

// Calls rewrite with each mapped id of the macro's mappings; a returned id replaces the stored one.
template <typename Rewrite>
void RewriteMappedParamIds(PresetData& preset, const std::string& prefix, const std::string& macro, Rewrite rewrite)
{
    for (int mapping = 1; mapping <= kMappingsPerMacro; ++mapping)
    {
        const auto found = preset.mDataValues.find(prefix + macro + "_Mapped" + N(mapping));
        if (found == preset.mDataValues.end())
            continue;
        const std::optional<uint32_t> id = ReadMappedId(found->second);
        if (!id || *id == kNoMappedId)
            continue;
        if (const std::optional<uint32_t> replacement = rewrite(*id))
            found->second = MappedIdBytes(*replacement);
    }
}

void RemapMappedParamIds(PresetData& preset, const std::string& prefix, const std::string& macro,
                         const std::vector<uint32_t>& oldIds, uint32_t base)
{
    if (oldIds.empty())
        return;
    RewriteMappedParamIds(preset, prefix, macro, [&](uint32_t id) -> std::optional<uint32_t> {
        for (uint32_t old : oldIds)
        {
            if (id == (old | kInternalMappedIdFlag))
                return (base + old - oldIds.front()) | kInternalMappedIdFlag;
        }
        return std::nullopt;
    });
}

void ShiftMappedParamIds(PresetData& preset, const std::string& prefix, const std::string& macro,
                         const std::vector<uint32_t>& thresholds, const std::vector<uint32_t>& shifts)
{
    if (thresholds.size() != shifts.size())
        return;
    RewriteMappedParamIds(preset, prefix, macro, [&](uint32_t id) -> std::optional<uint32_t> {
        uint32_t shifted = id;
        for (size_t i = 0; i < thresholds.size(); ++i)
        {
            if (shifted >= thresholds[i])
                shifted += shifts[i];
        }
        if (shifted != id && shifted != kNoMappedId)
            return shifted;
        return std::nullopt;
    });
}

PresetData MakeSlotPresetData(const PresetData& source, const PresetDataId& identity, int index, int32_t instrumentId)
{
    PresetData result;
    result.mId = source.mId;
    result.mChildren = source.mChildren;
    result.mGrandChildren = source.mGrandChildren;
    if (index > 0)
    {
        if (source.mId.mMode == 0)
        {
            result.mId = identity;
            result.mId.mInstrumentPart1 = static_cast<uint32_t>(result.mId.mInstrumentId);
            result.mId.mInstVersionPart1 = result.mId.mInstrumentVersion;
            result.mId.mInstrumentId = kHostInstrumentId;
            result.mId.mInstrumentVersion = result.mId.mKMQVersionLast;
            result.mId.mMode = 0;
        }
        result.mChildren.at(static_cast<size_t>(index - 1)) = identity;
        return result;
    }
    result.mId = identity;
    result.mId.mInstrumentId = instrumentId;
    size_t slots = 0;
    switch (instrumentId)
    {
    case 1:
    case 7:
    case 50:
    case kHostInstrumentId:
        slots = 2;
        break;
    case 13:
        slots = 12;
        break;
    case 26:
        slots = 10;
        result.mId.mMode = 1;
        break;
    default:
        return result;
    }
    if (result.mId.mMode == 1)
    {
        result.mChildren.resize(slots);
        if (instrumentId != kHostInstrumentId)
        {
            for (PresetDataId& child : result.mChildren)
            {
                child.mMode = 0;
                child.mInstrumentId = instrumentId;
            }
        }
    }
    return result;
}

} // namespace Orvessa::DuzeZeroduzOze
