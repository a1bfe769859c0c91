// The shipped contents description bound to the real engine library: every engine parameter is
// bound, nothing names a parameter the engine lacks, and each mapping and step count agrees with
// the engine's own parameter.

#include "basictools/logging/DeferredLog.h"
#include "engine/modulation/ModulationsManager.h"
#include "engine/product/TarsynVProcessor.h"
#include "support/LogCapture.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/ParamValueConversion.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/EngineHostController.h"
#include "HostingSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#if defined(TARSYN_ENGINE_LIBRARY)

using namespace Orvessa;
using namespace Orvessa::WrapperLib;

namespace {

const std::string kDocument = std::string(TARSYN_RESOURCES_DIR) + "/Tarsyn V4.xml";

// The effects' own parameters in the rack's slots, without each slot's switch, mix and routing.
bool IsSlotEffectParameter(uint32_t id)
{
    using Processor::TarsynVProcessor;
    const uint32_t first = TarsynVProcessor::kFirstIndex[TarsynVProcessor::kEffectsRack];
    const uint32_t slots = Processor::TarsynVModules::EffectsRack::kSlotCount;
    return id >= first && id < first + slots * Processor::FXVariant::kParamCount
        && (id - first) % Processor::FXVariant::kParamCount < Processor::FXVariant::kAlternativeParamCount;
}

// One controller over the shipped document for the whole suite: the document is read once per
// process anyway.
class TarsynDocument : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sLog = new TestSupport::LogCapture({ "parameters" });
        ProcessorDescriptors::GetInstance()->Clear();
        InstrumentParamDescArray::GetInstance()->RemoveInstrument(kTarsynInstrumentId);
        sController = new EngineHostController();
        sInitialised = sController->Initialize(kDocument, "Test Host", std::string(TARSYN_ENGINE_LIBRARY));
        DeferredLog::Flush();
    }
    static void TearDownTestSuite()
    {
        delete sController;
        delete sLog;
        sController = nullptr;
    }

    static inline TestSupport::LogCapture* sLog = nullptr;
    static inline EngineHostController* sController = nullptr;
    static inline bool sInitialised = false;
};

} // namespace

TEST_F(TarsynDocument, ReadsAndBindsWithoutAMissingName)
{
    for (const std::string& e : sLog->Texts("error")) ADD_FAILURE() << e;
    ASSERT_TRUE(sInitialised);
    for (const std::string& line : sLog->Texts("error"))
        EXPECT_EQ(line.find("not found in the engine"), std::string::npos) << line;
    const std::vector<std::string> notices = sLog->Texts("notice");
    EXPECT_NE(std::find(notices.begin(), notices.end(), "[XML] Binding between vst3 and engine parameters OK"), notices.end());
}

TEST_F(TarsynDocument, EveryEngineParameterIsBoundOnceWithItsDataSize)
{
    ASSERT_TRUE(sInitialised);
    PlugInHandler& handler = *sController->Manager().GetSlotHandler(0);
    const ParameterDescriptors& descriptors = sController->Descriptors();
    std::multiset<uint32_t> bound;
    const auto collect = [&](const std::vector<ParamDescriptor>& table) {
        for (const ParamDescriptor& d : table)
            if (d.mTransmissionMode != kNotTransmitted && d.IsBound())
                bound.insert(d.mProcessorParamId);
    };
    collect(descriptors.VstDescriptors());
    collect(descriptors.InternalDescriptors());
    for (const auto& [id, info] : handler.GetParameterInfos(0))
    {
        // "PresetLoading" is bound only for the bracket around each binding's values.
        if (std::string_view(info.name) == "PresetLoading")
            continue;
        EXPECT_EQ(bound.count(id), 1u) << info.name;
        const std::optional<uint32_t> param = descriptors.FindParamIdFromEngineParam(id);
        ASSERT_TRUE(param) << info.name;
        const ParamDescriptor& d = descriptors.GetDescriptor(*param);
        if (info.kind == Processor::kParameterKindData)
            EXPECT_EQ(d.DataSize(), info.dataSize) << info.name;
        else
            EXPECT_FALSE(d.IsDataParameter()) << info.name;
    }
    EXPECT_EQ(handler.GetParameterInfos(0).size(), 7269u);
}

TEST_F(TarsynDocument, MappingsAndStepsAgreeWithTheEngineModules)
{
    ASSERT_TRUE(sInitialised);
    const auto engine = std::make_unique<Processor::TarsynVProcessor>();
    PlugInHandler& handler = *sController->Manager().GetSlotHandler(0);
    const ParameterDescriptors& descriptors = sController->Descriptors();
    uint32_t compared = 0;
    for (const auto& [id, info] : handler.GetParameterInfos(0))
    {
        dsp::ModuleParam* record = engine->GetParameterRecord(id);
        const std::optional<uint32_t> param = descriptors.FindParamIdFromEngineParam(id);
        // The loader's own reserved parameters follow their Part, not the engine's module table.
        if (record == nullptr || !param || descriptors.IsReservedParam(*param))
            continue;
        const ParamDescriptor& d = descriptors.GetDescriptor(*param);
        // The filter envelope's own record keeps the constructor's release exponent; its voices
        // play with the mode's, which the description gives (checked in TarsynDocumentRanges).
        if (d.mName == "VcfEnv1_Release" || d.mName == "VcfEnv2_Release")
            continue;
        if (record->mType == dsp::ModuleParam::kTypeStepped)
        {
            ASSERT_TRUE(d.mDiscrete) << d.mName;
            EXPECT_EQ(d.mItems->mTexts.size(), static_cast<std::size_t>(record->mStepCount)) << d.mName;
            // Each item reaches the engine as its own step.
            for (std::size_t i = 0; i < d.mItems->mTexts.size(); ++i)
            {
                float sent = -1.0f;
                const float normalised = d.mItems->mTexts.size() == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(d.mItems->mTexts.size() - 1);
                ASSERT_TRUE(PlugInHandler::ScaleParamValueToIProcessor(d, 0, &sent, normalised));
                // Numbered items name the engine's step value; named ones stand in its order.
                const std::string& text = d.mItems->mTexts[i];
                char* end = nullptr;
                const float number = std::strtof(text.c_str(), &end);
                const float expected = end != text.c_str() ? number : record->mLow + static_cast<float>(i) * record->mStepSize;
                EXPECT_FLOAT_EQ(record->NormalizedToPlain(sent), expected) << d.mName << " item " << i;
            }
        }
        else
        {
            EXPECT_FALSE(d.mDiscrete) << d.mName;
            for (const float x : { 0.0f, 0.1f, 0.37f, 0.5f, 0.8f, 1.0f })
            {
                const MappingTools::PotardMappingValue& m = d.mMapping;
                const float position = m.mFlipped ? 1.0f - x : x;
                const float shaped = m.mActiveMapping->Map(position);
                const float plain = m.mIsAbsolute ? shaped : m.mMin + shaped * (m.mMax - m.mMin);
                const float expected = record->NormalizedToPlain(x);
                EXPECT_NEAR(plain, expected, 1e-4f * std::max(1.0f, std::fabs(expected))) << d.mName << " at " << x;
            }
        }
        ++compared;
    }
    EXPECT_GT(compared, 3000u);
}

// A slot effect starts as its module builds it: the description's default, sent as the controller
// sends it, is the plain value the engine's record holds before any host has set it.
TEST_F(TarsynDocument, SlotEffectDefaultsAreTheValuesTheEngineModulesBuildWith)
{
    ASSERT_TRUE(sInitialised);
    // Drawn afresh for every instance the engine builds; the description starts it at 0.
    const std::vector<std::string> drawnAtRandom = { "_BrennicChorus_LFO_PhaseInit" };
    const auto engine = std::make_unique<Processor::TarsynVProcessor>();
    PlugInHandler& handler = *sController->Manager().GetSlotHandler(0);
    const ParameterDescriptors& descriptors = sController->Descriptors();
    uint32_t compared = 0;
    for (const auto& [id, info] : handler.GetParameterInfos(0))
    {
        if (!IsSlotEffectParameter(id))
            continue;
        const dsp::ModuleParam* record = engine->GetParameterRecord(id);
        const std::optional<uint32_t> param = descriptors.FindParamIdFromEngineParam(id);
        ASSERT_TRUE(record != nullptr && param) << info.name;
        const ParamDescriptor& d = descriptors.GetDescriptor(*param);
        const auto named = [&](const std::vector<std::string>& parts) {
            return std::any_of(parts.begin(), parts.end(), [&](const std::string& part) { return d.mName.find(part) != std::string::npos; });
        };
        if (named(drawnAtRandom))
            continue;
        float sent = -1.0f;
        ASSERT_TRUE(PlugInHandler::ScaleParamValueToIProcessor(d, 0, &sent, d.mDefaultValue.GetFloat())) << d.mName;
        const float built = record->PeekPlainValue();
        EXPECT_NEAR(record->NormalizedToPlain(sent), built, 1e-4f * std::max(1.0f, std::fabs(built)))
            << d.mName << " (normalised " << record->PlainToNormalized(built) << ")";
        ++compared;
    }
    EXPECT_GT(compared, 1000u);
}

// The matrix keeps its route amounts' mappings outside the module records the test above reads;
// the inverted destinations' amounts must fall as the description's rise.
TEST_F(TarsynDocument, MatrixAmountsAgreeWithTheEnginesRoutes)
{
    ASSERT_TRUE(sInitialised);
    Processor::ModulationsManager matrix;
    const ParameterDescriptors& descriptors = sController->Descriptors();
    for (uint32_t d = 0; d < Processor::ModulationsManager::kDestinationCount; ++d)
        for (uint32_t s = 0; s < Processor::ModulationsManager::kSourceCount; ++s)
        {
            const std::string name = "ModulationsHandler_Modulations_Dst" + std::to_string(d + 1) + "_Src" + std::to_string(s + 1) + "_Amount";
            const std::optional<uint32_t> param = descriptors.FindParamId(name);
            ASSERT_TRUE(param) << name;
            const MappingTools::PotardMappingValue& m = descriptors.GetDescriptor(*param).mMapping;
            const uint32_t route = Processor::ModulationsManager::RouteIndex(s, d);
            for (const float x : { 0.0f, 0.1f, 0.37f, 0.8f, 1.0f })
            {
                matrix.SetParameterValue(route, x);
                const float position = m.mFlipped ? 1.0f - x : x;
                const float shaped = m.mActiveMapping->Map(position);
                const float plain = m.mIsAbsolute ? shaped : m.mMin + shaped * (m.mMax - m.mMin);
                EXPECT_NEAR(plain, matrix.mAmounts[route], 1e-5f) << name << " at " << x;
            }
        }
}

TEST_F(TarsynDocument, EveryParameterCanBeSetInPlainUnitsAtBothEndsOfItsRange)
{
    ASSERT_TRUE(sInitialised);
    const ParameterDescriptors& descriptors = sController->Descriptors();
    uint32_t checked = 0;
    const auto check = [&](const std::vector<ParamDescriptor>& table) {
        for (const ParamDescriptor& d : table)
        {
            if (d.IsDataParameter())
                continue;
            std::string why;
            if (d.mDiscrete)
            {
                ASSERT_TRUE(d.mItems != nullptr && !d.mItems->mTexts.empty()) << d.mName;
                // The last item, by its number where it has one, else by its index.
                const std::string& last = d.mItems->mTexts.back();
                char* end = nullptr;
                const double number = std::strtod(last.c_str(), &end);
                const double plain = end != last.c_str() && *end == '\0' ? number : static_cast<double>(d.mItems->mTexts.size() - 1);
                const std::optional<float> top = PlainToNormalised(d, plain, why);
                ASSERT_TRUE(top) << d.mName << " " << why;
                EXPECT_EQ(*top, d.mItems->mTexts.size() == 1 ? 0.0f : 1.0f) << d.mName;
            }
            else
            {
                const MappingTools::PotardMappingValue& m = d.mMapping;
                const float low = m.mIsAbsolute ? m.mActiveMapping->Map(0.0f) : m.mMin;
                const float high = m.mIsAbsolute ? m.mActiveMapping->Map(1.0f) : m.mMax;
                const std::optional<float> atLow = PlainToNormalised(d, low, why);
                const std::optional<float> atHigh = PlainToNormalised(d, high, why);
                ASSERT_TRUE(atLow && atHigh) << d.mName << " " << why;
                // The two ends of the range are the two ends of the control, in either order.
                EXPECT_NEAR(std::fabs(*atHigh - *atLow), 1.0f, 1e-4f) << d.mName;
                EXPECT_NEAR(std::min(*atLow, *atHigh), 0.0f, 1e-4f) << d.mName;
            }
            ++checked;
        }
    };
    check(descriptors.VstDescriptors());
    check(descriptors.InternalDescriptors());
    EXPECT_GT(checked, 7000u);
}

namespace {

// Renders a note played at frame 0 and released at 4,800, in host blocks of `block` frames.
std::vector<float> RenderNote(EngineHostController& controller, uint32_t block, uint32_t frames, uint32_t noteAt = 0)
{
    std::vector<float> out;
    WrapperTest::HostBlock host(block);
    for (uint32_t start = 0; start < frames; start += block)
    {
        host.Clear();
        if (noteAt >= start && noteAt < start + block)
            host.Events().AddMidi(0x90, 57, 100, static_cast<int32_t>(noteAt - start));
        if (noteAt + 4800 >= start && noteAt + 4800 < start + block)
            host.Events().AddMidi(0x80, 57, 0, static_cast<int32_t>(noteAt + 4800 - start));
        EXPECT_TRUE(controller.Process(host.Data()));
        const std::vector<float> left = host.LeftFrames();
        out.insert(out.end(), left.begin(), left.end());
    }
    return out;
}

} // namespace

TEST_F(TarsynDocument, HostBlocksOfAnySizeAreHeardOneEngineBlockAfterTheAlignedRender)
{
    ASSERT_TRUE(sInitialised);
    for (const auto& [rate, engineBlock] : { std::pair<float, uint32_t> { 44100.0f, 44 }, { 48000.0f, 48 }, { 96000.0f, 96 } })
    {
        EngineHostController aligned;
        ASSERT_TRUE(aligned.Initialize(kDocument, "Test Host", std::string(TARSYN_ENGINE_LIBRARY)));
        aligned.SetupProcessing(rate, static_cast<int32_t>(engineBlock * 2));
        aligned.SetActive(true);
        const std::vector<float> reference = RenderNote(aligned, engineBlock * 2, 9600);
        float loudest = 0.0f;
        for (const float sample : reference)
            loudest = std::max(loudest, std::fabs(sample));
        EXPECT_GT(loudest, 0.01f) << rate;
        EXPECT_NE(reference[static_cast<std::size_t>(engineBlock) + 8], 0.0f) << "no delay when aligned";

        for (const uint32_t block : { 64u, 100u, 1u })
        {
            EngineHostController any;
            ASSERT_TRUE(any.Initialize(kDocument, "Test Host", std::string(TARSYN_ENGINE_LIBRARY)));
            any.SetupProcessing(rate, std::nullopt);
            any.SetActive(true);
            const std::vector<float> out = RenderNote(any, block, block == 1 ? 2400 : 9600);
            for (uint32_t t = 0; t < engineBlock; ++t)
                ASSERT_EQ(out[t], 0.0f) << rate << " block " << block << " frame " << t;
            // Two instances in one process get different seeds, so sample-for-sample equality
            // is shown by the render tool's tests, one process per render with the seed fixed;
            // here the late render starts exactly one engine block late.
            bool soundInSecondBlock = false;
            for (uint32_t t = engineBlock; t < 2 * engineBlock; ++t)
                soundInSecondBlock = soundInSecondBlock || out[t] != 0.0f;
            EXPECT_TRUE(soundInSecondBlock) << rate << " block " << block;

        }
    }
}

TEST_F(TarsynDocument, ANoteLateInAHostBlockStartsInTheEngineBlockThatHoldsIt)
{
    ASSERT_TRUE(sInitialised);
    EngineHostController aligned;
    ASSERT_TRUE(aligned.Initialize(kDocument, "Test Host", std::string(TARSYN_ENGINE_LIBRARY)));
    aligned.SetupProcessing(44100.0f, 44);
    aligned.SetActive(true);
    // Offset 50 of the first 64-frame block lies in the second engine block (frames 44 to 87).
    const std::vector<float> reference = RenderNote(aligned, 44, 4400, 44);
    EngineHostController any;
    ASSERT_TRUE(any.Initialize(kDocument, "Test Host", std::string(TARSYN_ENGINE_LIBRARY)));
    any.SetupProcessing(44100.0f, std::nullopt);
    any.SetActive(true);
    const std::vector<float> out = RenderNote(any, 64, 4400 + 64, 50);
    // Heard one engine block late: nothing but the engine's idle noise floor until the engine
    // block after the note's, at frame 88.
    for (uint32_t t = 0; t < 88; ++t)
        ASSERT_LT(std::fabs(out[t]), 1e-4f) << t;
    float loudest = 0.0f;
    for (uint32_t t = 88; t < 132; ++t)
        loudest = std::max(loudest, std::fabs(out[t]));
    EXPECT_GT(loudest, 1e-3f);
}

#endif
