#include "basictools/math/mapping/PotardMappingUtils.h"
#include "duzezeroduzoze/src/Preset/PresetVersionConverter.h"
#include "tests/support/LogCapture.h"
#include "wrapperlib/src/OrvessaProcessor/ItemList.h"

#include <gtest/gtest.h>

using namespace Orvessa::DuzeZeroduzOze;
using Orvessa::VersionNumber;
using Orvessa::MappingTools::CreatePotardMapping;
using Orvessa::WrapperLib::ItemList;
using Orvessa::WrapperLib::ParamDescriptor;
using Orvessa::WrapperLib::SVersionedEntry;

namespace {

ItemList Items(std::vector<std::string> texts)
{
    ItemList items;
    items.mTexts = std::move(texts);
    return items;
}

SVersionedEntry Entry(VersionNumber version, ItemList* items, float low = 0.0f, float high = 1.0f,
                      bool inverted = false)
{
    SVersionedEntry entry;
    entry.mVersion = version;
    entry.mItems = items;
    entry.mMapping = CreatePotardMapping("linear", -1, low, high);
    entry.mMapping.mFlipped = inverted;
    return entry;
}

PresetData Saved(const std::string& version, float value)
{
    PresetData preset;
    preset.mId.mName = "Old Pad";
    preset.mId.mInstrumentVersion = version;
    preset.mParamValues["Wave"] = value;
    return preset;
}

float Converted(const ParamDescriptor& descriptor, const std::string& version, float value)
{
    PresetData preset = Saved(version, value);
    ConvertValues(preset, descriptor, "Wave", 0);
    return preset.mParamValues.at("Wave");
}

} // namespace

TEST(PresetVersionConverter, ItemsAreFoundByTheirTextInTheNewestList)
{
    ItemList old = Items({ "Saw", "Square", "Gone" });
    ItemList current = Items({ "Sine", "Saw", "Square", "Noise" });
    ParamDescriptor descriptor;
    descriptor.mName = "Wave";
    descriptor.mDiscrete = true;
    descriptor.mItems = &current;
    descriptor.mDefaultValue = Orvessa::WrapperLib::ParamValue(0.25f);
    descriptor.mVersionedEntries = { Entry({ 1, 0, 0 }, &old), Entry({ 2, 0, 0 }, &current) };

    TestSupport::LogCapture log;
    // "Square" is the second of three in 1.x and the third of four now.
    EXPECT_FLOAT_EQ(Converted(descriptor, "1.5.0.77", 0.5f), 2.0f / 3.0f);
    // From 2.0 on the newest list applies and the value stays.
    EXPECT_FLOAT_EQ(Converted(descriptor, "2.1", 1.0f / 3.0f), 1.0f / 3.0f);
    EXPECT_TRUE(log.Texts("error").empty());

    EXPECT_FLOAT_EQ(Converted(descriptor, "1.0.0", 0.9f), 0.25f);
    // Older than every entry: the empty text is not found either.
    EXPECT_FLOAT_EQ(Converted(descriptor, "0.9", 0.9f), 0.25f);
    EXPECT_EQ(log.Texts("error"),
              (std::vector<std::string> {
                  "This preset [Old Pad] Had value [Gone] for parameter [Wave] which does not exist anymore.",
                  "This preset [Old Pad] Had value [] for parameter [Wave] which does not exist anymore." }));
}

TEST(PresetVersionConverter, ContinuousValuesKeepTheirPlainValue)
{
    ParamDescriptor descriptor;
    descriptor.mName = "Wave";
    descriptor.mVersionedEntries = { Entry({ 1, 0, 0 }, nullptr, 0.0f, 10.0f), Entry({ 3, 0, 0 }, nullptr, 0.0f, 20.0f) };
    EXPECT_FLOAT_EQ(Converted(descriptor, "1.2.3", 0.5f), 0.25f);
    // Plain values past the newest range are clamped to its end.
    descriptor.mVersionedEntries[0] = Entry({ 1, 0, 0 }, nullptr, 0.0f, 40.0f);
    EXPECT_FLOAT_EQ(Converted(descriptor, "1.2.3", 0.75f), 1.0f);
    EXPECT_FLOAT_EQ(Converted(descriptor, "3.0.0", 0.3f), 0.3f);
    // An inverted old entry stores 1 - value.
    descriptor.mVersionedEntries[0] = Entry({ 1, 0, 0 }, nullptr, 0.0f, 20.0f, true);
    EXPECT_FLOAT_EQ(Converted(descriptor, "2", 0.2f), 0.8f);

    TestSupport::LogCapture log;
    EXPECT_FLOAT_EQ(Converted(descriptor, "0.5.1", 0.3f), 0.3f);
    EXPECT_EQ(log.Texts("error"), std::vector<std::string> { "Preset [Old Pad] was saved with version '0.5.1', "
                                                             "which is not found in versionned descriptor for param Wave" });

    ParamDescriptor single;
    single.mVersionedEntries = { Entry({ 1, 0, 0 }, nullptr, 20.0f, 20000.0f) };
    EXPECT_NEAR(Converted(single, "4.0", 0.37f), 0.37f, 1e-6f);
    single.Set(Orvessa::WrapperLib::ParamFlags::kResetOnLoad, true);
    single.mResetValue = 0.2f;
    EXPECT_NEAR(Converted(single, "4.0", 0.9f), 0.2f, 1e-6f);
}

TEST(PresetVersionConverter, AbsentValuesAndTheBaseHookChangeNothing)
{
    ParamDescriptor descriptor;
    descriptor.mVersionedEntries = { Entry({ 1, 0, 0 }, nullptr, 0.0f, 10.0f), Entry({ 3, 0, 0 }, nullptr, 0.0f, 20.0f) };
    PresetData preset = Saved("1.0", 0.5f);
    ConvertValues(preset, descriptor, "Other", 0);
    EXPECT_EQ(preset.mParamValues, (std::map<std::string, float> { { "Wave", 0.5f } }));

    const PresetData before = preset;
    SConverterContext context;
    context.mPreset = &preset;
    context.mIdentity = &preset.mId;
    VersionnedPresetConverter converter;
    EXPECT_FALSE(converter.Convert(context));
    EXPECT_EQ(preset.mParamValues, before.mParamValues);
}
