// ContentLoader: one "param" element read into a parameter descriptor.

#include "wrapperlib/src/OrvessaProcessor/ContentLoader.h"
#include "wrapperlib/src/OrvessaProcessor/XmlText.h"

#include "basictools/logging/CLog.h"
#include "basictools/xml_tools/XMLUtils.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/ParamValueConversion.h"
#include "wrapperlib/src/VST3/HostKinds.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

namespace Orvessa::WrapperLib {

namespace {

// The attributes a parameter element may carry; the position is the slot of the attribute.
enum EAttribute : std::size_t
{
    kName, kDisplayName, kShortDisplayName, kGroupName, kParentGroupName, kTextDesc, kProcessorInstance,
    kProcessorParamname, kUnit, kResetable, kResetvalnorm, kDefaultvalnorm, kDefaultvalnormeval, kDefaultvalmapped,
    kDefaultItem, kMidiassignable, kMidiprefixname, kMappable, kMappingParam, kNbMapping, kMappedSlot, kMapAssignable,
    kIsMappingParam, kIsMappingAmountParam, kIsMappingAmountEnvParam, kIsMappingBasevalueParam,
    kIsMappingTotalvalueParam, kIsMappingMinvalueParam, kIsMappingMaxvalueParam, kMappableParam, kMappingIndex,
    kIsMacroNameParam, kIgnoreonload, kResetonload, kNotsetmodified, kSendatendloading, kSingleid, kEnginelistener,
    kCanLoseMessageFromProcessor, kStream, kOptimizesave, kOptimizeload, kOptimizesaveload, kHideOnMono, kDatasize,
    kVariablesize, kDatainitval, kDatainittype, kVstnoflag, kBypass, kAutomatable, kMidicc, kIsmetervalue,
    kIsprogramchange, kSavedinstate, kSavedinpreset, kSavedinpreffile, kSavedinpresetifuserchangemacro,
    kTransmittedtoprocessor, kUpdatepresetchangefromengine, kHistoryignorefromUI, kHistoryignorefromprocessor,
    kIsFileIndexer, kIndexerMaxPathsCount, kIsAudioSampleObject, kDefaultSamplePath, kIsAudioSamplePath,
    kRpnscalefactor, kRealtimemidi, kMapping, kMappingMin, kMappingMax, kMappingPrecision, kMappingPrecisionFinetune,
    kMappingFlipped, kMappingTable, kAttrParamTransferTarget, kAttrPreprocessor, kAttrSharedByPreAndProcessor,
    kSendToPreproDuringTransition, kTriggerTransition, kAttributeCount
};

constexpr std::array<std::string_view, kAttributeCount> kAttributeNames = { "name", "display_name",
    "short_display_name", "group_name", "parent_group_name", "text_desc", "processor_instance", "processor_paramname",
    "unit", "resetable", "resetvalnorm", "defaultvalnorm", "defaultvalnormeval", "defaultvalmapped", "default_item",
    "midiassignable", "midiprefixname", "mappable", "mapping_param", "nb_mapping", "mapped_slot", "map_assignable",
    "is_mapping_param", "is_mapping_amount_param", "is_mapping_amount_env_param", "is_mapping_basevalue_param",
    "is_mapping_totalvalue_param", "is_mapping_minvalue_param", "is_mapping_maxvalue_param", "mappable_param",
    "mapping_index", "is_macro_name_param", "ignoreonload", "resetonload", "notsetmodified", "sendatendloading",
    "singleid", "enginelistener", "can-lose-message-from-processor", "stream", "optimizesave", "optimizeload",
    "optimizesaveload", "hide-on-mono", "datasize", "variablesize", "datainitval", "datainittype", "vstnoflag",
    "bypass", "automatable", "midicc", "ismetervalue", "isprogramchange", "savedinstate", "savedinpreset",
    "savedinpreffile", "savedinpresetifuserchangemacro", "transmittedtoprocessor", "updatepresetchangefromengine",
    "historyignorefromUI", "historyignorefromprocessor", "is_file_indexer", "indexer_max_paths_count",
    "is_audio_sample_object", "default_sample_path", "is_audio_sample_path", "rpnscalefactor", "realtimemidi",
    "mapping", "mapping-min", "mapping-max", "mapping-precision", "mapping-precision-finetune", "mapping-flipped",
    "mapping-table", "param-transfer-target", "preprocessor", "shared_by_pre_and_processor",
    "send_to_prepro_during_transition", "trigger_transition" };

const tsl::robin_map<std::string, std::size_t, TransparentStringHash, std::equal_to<>>& AttributeIndex()
{
    static const auto index = [] {
        tsl::robin_map<std::string, std::size_t, TransparentStringHash, std::equal_to<>> map;
        for (std::size_t i = 0; i < kAttributeNames.size(); ++i)
            map.emplace(std::string(kAttributeNames[i]), i);
        return map;
    }();
    return index;
}

// The parameter's attributes, filed by name once.
class Attributes
{
public:
    explicit Attributes(const XmlNode& node)
    {
        const auto& index = AttributeIndex();
        for (XmlAttribute* attribute = node.first_attribute(); attribute != nullptr; attribute = attribute->next_attribute())
        {
            const auto found = index.find(std::string_view(attribute->name(), attribute->name_size()));
            if (found != index.end())
                mSlots[found->second] = attribute;
        }
    }
    XmlAttribute* operator[](EAttribute a) const { return mSlots[a]; }
    bool Has(EAttribute a) const { return mSlots[a] != nullptr; }

private:
    std::array<XmlAttribute*, kAttributeCount> mSlots {};
};

// The numeric readers of one parameter: every failure names the parameter and the attribute.
class Reader
{
public:
    Reader(const Attributes& attributes, const ContentLoader::SPredefinedInfo& info)
        : mAttributes(attributes)
        , mInfo(info)
    {
    }
    void SetName(const std::string& name) { mName = name; }
    const std::string& Name() const { return mName; }

    std::string Required(EAttribute a, std::string_view context = {}) const
    {
        return AttributeText(XMLUtils::GetRequiredAttribute(mAttributes[a], __FILE__, __LINE__, kAttributeNames[a], context));
    }
    bool Bool(EAttribute a) const { return ParseBoolAttributeValue(AttributeView(mAttributes[a]), mName, kAttributeNames[a]); }
    // "${constant}" stands for the rounded value of a numeric constant.
    bool BoolWithConstants(EAttribute a) const
    {
        const std::string_view value = AttributeView(mAttributes[a]);
        if (value.size() > 3 && value.substr(0, 2) == "${" && value.back() == '}')
        {
            const auto found = mInfo.mNumericConstants.find(value.substr(2, value.size() - 3));
            if (found != mInfo.mNumericConstants.end())
            {
                const std::string rounded = std::to_string(std::llround(found->second));
                return ParseBoolAttributeValue(rounded, mName, kAttributeNames[a]);
            }
        }
        return ParseBoolAttributeValue(value, mName, kAttributeNames[a]);
    }
    double ExpressionOf(std::string_view text) const { return ArithmeticExpression::Evaluate(text, mInfo.mNumericConstants); }
    int32_t Expression(EAttribute a) const { return ToInt32(ExpressionOf(AttributeView(mAttributes[a])), a); }
    int32_t ExpressionText(const std::string& text, EAttribute a) const { return ToInt32(ExpressionOf(text), a); }
    float Float(EAttribute a) const { return FloatOf(AttributeView(mAttributes[a]), a); }
    float FloatOf(std::string_view text, EAttribute a) const
    {
        const std::string copy(text);
        char* end = nullptr;
        const double value = std::strtod(copy.c_str(), &end);
        if (end == copy.c_str() || !OnlySpaces(end) || !(std::fabs(value) <= std::numeric_limits<float>::max()))
            Fail(a, "is not a number: " + copy);
        return static_cast<float>(value);
    }
    int32_t IntegerOf(std::string_view text, EAttribute a) const
    {
        const std::string copy(text);
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(copy.c_str(), &end, 10);
        if (end == copy.c_str() || !OnlySpaces(end) || errno == ERANGE || value < std::numeric_limits<int32_t>::min()
            || value > std::numeric_limits<int32_t>::max())
            Fail(a, "is not an integer: " + copy);
        return static_cast<int32_t>(value);
    }
    int32_t ToInt32(double value, EAttribute a) const
    {
        if (!(value > -2147483649.0 && value < 2147483648.0))
            Fail(a, "out of range.");
        return static_cast<int32_t>(value);
    }
    [[noreturn]] void Fail(EAttribute a, const std::string& what) const
    {
        ORV_THROW(mName + ": " + std::string(kAttributeNames[a]) + " " + what);
    }

private:
    static bool OnlySpaces(const char* text)
    {
        while (*text == ' ' || *text == '\t')
            ++text;
        return *text == '\0';
    }

    const Attributes& mAttributes;
    const ContentLoader::SPredefinedInfo& mInfo;
    std::string mName;
};

// An audio-sample record {256-character path, 64-bit length, two 32-bit integers} in the field
// order the sample records use: a flags byte, the path's 256 raw bytes, then each integer as a
// signed length byte and its little-endian bytes.
std::string SerializeAudioSample(const std::string& path, int32_t first, int32_t second)
{
    std::string bytes(1, '\0');
    char field[256] = {};
    const std::size_t length = std::min<std::size_t>(path.size(), 255);
    std::memcpy(field, path.data(), length);
    bytes.append(field, sizeof(field));
    const auto integer = [&bytes](int64_t value) {
        unsigned char little[8];
        int count = 0;
        for (uint64_t rest = static_cast<uint64_t>(value < 0 ? -value : value); rest != 0; rest >>= 8)
            little[count++] = static_cast<unsigned char>(rest & 0xFF);
        bytes.push_back(static_cast<char>(value < 0 ? -count : count));
        bytes.append(reinterpret_cast<const char*>(little), static_cast<std::size_t>(count));
    };
    integer(static_cast<int64_t>(length));
    integer(first);
    integer(second);
    return bytes;
}

void ReadDataValue(ParamDescriptor& d, const Attributes& attributes, const Reader& reader, bool vstList)
{
    const std::string& name = d.mName;
    const std::string type = attributes.Has(kDatainittype) ? AttributeText(attributes[kDatainittype]) : "float";
    if (vstList)
        ORV_THROW("Param Data not allowed in vst params " + name);
    if (type == "string")
    {
        // Data set from nothing would silently become an empty block: the value is required.
        d.mDefaultValue.SetData(nullptr, 0);
        const std::string value = reader.Required(kDatainitval, name);
        d.mDefaultValue.SetData(value.data(), value.size());
        return;
    }
    const int32_t size = reader.Expression(kDatasize);
    if (size < 0)
        reader.Fail(kDatasize, "can't be negative: " + std::to_string(size));
    std::vector<unsigned char> buffer(static_cast<std::size_t>(size), 0);
    if (attributes.Has(kDatainitval))
    {
        const std::string init = AttributeText(attributes[kDatainitval]);
        const auto byte = [&](std::string_view text, const char* message) {
            const int32_t value = reader.IntegerOf(text, kDatainitval);
            if (value < 0 || value > 255)
                ORV_THROW(name + message);
            return static_cast<unsigned char>(value);
        };
        if (type == "byte")
        {
            std::fill(buffer.begin(), buffer.end(), byte(init, ": byte datainitval must be between 0 and 255."));
        }
        else if (type == "float")
        {
            if (size % 4 != 0)
                ORV_THROW(name + ": When using datainitval, the datasize should be a multiple of 4");
            const float value = reader.FloatOf(init, kDatainitval);
            for (std::size_t at = 0; at < buffer.size(); at += 4)
                std::memcpy(buffer.data() + at, &value, 4);
        }
        else if (type == "bytes")
        {
            std::vector<std::string> pieces;
            SplitString(init, pieces, ",", true);
            if (pieces.size() != static_cast<std::size_t>(size))
                ORV_THROW(name + ": you need to provide as many values as there are bytes in the data. Expected `"
                    + std::to_string(size) + "` but found `" + std::to_string(pieces.size()) + "`");
            for (std::size_t i = 0; i < pieces.size(); ++i)
                buffer[i] = byte(pieces[i], ": bytes datainitval must be between 0 and 255.");
        }
        else
        {
            ORV_THROW(name + ": unknown value `" + type + "` for attribute `datainittype`");
        }
    }
    d.mDefaultValue.SetData(buffer.data(), buffer.size());
}

void ReadDiscreteValue(ParamDescriptor& d, const XmlNode& node, const Attributes& attributes, const Reader& reader,
                       ContentLoader::SPredefinedInfo& info)
{
    d.mDiscrete = true;
    d.mItems = nullptr;
    d.mVersionedEntries.clear();
    bool versioned = false;
    bool plain = false;
    for (const XmlNode* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        const bool isVersioned
            = std::string_view(child->name(), child->name_size()) == "item_list" && child->first_attribute("version");
        (isVersioned ? versioned : plain) = true;
    }
    if (versioned && plain)
        ORV_THROW(d.mName + ": can't have versionned item_list and normal items in the same param.");
    if (!versioned)
    {
        d.mItems = ContentLoader::ReadUnversionnedItemList(node, info, d.mName, d.mTransmissionMode != kNotTransmitted);
    }
    else
    {
        for (const XmlNode* child = node.first_node("item_list"); child != nullptr; child = child->next_sibling("item_list"))
        {
            const std::string listName
                = AttributeText(XMLUtils::GetRequiredAttribute(child->first_attribute("name"), __FILE__, __LINE__, "name"));
            ItemList* list = info.FindItemList(listName);
            if (list == nullptr)
                ORV_THROW("Item List " + listName + " not existing");
            const std::string versionText
                = AttributeText(XMLUtils::GetRequiredAttribute(child->first_attribute("version"), __FILE__, __LINE__, "version"));
            const VersionNumber version(ResolveConstant(versionText, info.mStringConstants));
            if (!d.mVersionedEntries.empty() && version < d.mVersionedEntries.back().mVersion)
                ORV_THROW("Versionned item lists must be ordered by version number");
            d.mVersionedEntries.push_back({ version, list, MappingTools::PotardMappingValue() });
            d.mItems = list;
        }
    }
    const std::size_t count = d.mItems != nullptr ? d.mItems->mTexts.size() : 0;
    if (attributes.Has(kDefaultItem) && count > 0)
    {
        const int32_t item = reader.Expression(kDefaultItem);
        if (item < 0 || static_cast<std::size_t>(item) >= count)
            ORV_THROW(d.mName + ": default_item " + std::to_string(item) + " invalid. Parameter has "
                + std::to_string(count) + " discrete values.");
        const float value = count == 1 ? 0.0f : static_cast<float>(item) / static_cast<float>(count - 1);
        d.mDefaultValue.SetFloat(value);
        d.mResetValue = value;
        return;
    }
    d.mDefaultValue.SetFloat(0.0f);
}

void ReadMappings(ParamDescriptor& d, const XmlNode& node, ContentLoader::SPredefinedInfo& info)
{
    std::optional<MappingTools::PotardMappingValue> mapping = ContentLoader::ReadMapping(node, info, d.mName);
    if (mapping)
    {
        if (node.first_node("mapping") != nullptr)
            ORV_THROW(d.mName + ": can't have <mapping> child node if the param already has mapping attributes");
        d.mMapping = *mapping;
        return;
    }
    for (const XmlNode* child = node.first_node("mapping"); child != nullptr; child = child->next_sibling("mapping"))
    {
        const std::string versionText = AttributeText(
            XMLUtils::GetRequiredAttribute(child->first_attribute("version"), __FILE__, __LINE__, "version", d.mName));
        const VersionNumber version(ResolveConstant(versionText, info.mStringConstants));
        std::optional<MappingTools::PotardMappingValue> versioned = ContentLoader::ReadMapping(*child, info, d.mName);
        if (!versioned)
            ORV_THROW(d.mName + ": missing mapping info in <mapping> child node.");
        if (!d.mVersionedEntries.empty() && version < d.mVersionedEntries.back().mVersion)
            ORV_THROW("Versionned mappings must be ordered by version number");
        d.mVersionedEntries.push_back({ version, nullptr, *versioned });
    }
    if (!d.mVersionedEntries.empty() && node.first_node("mapping") != nullptr)
        d.mMapping = d.mVersionedEntries.back().mMapping;
}

void ReadDefaultValue(ParamDescriptor& d, const Attributes& attributes, const Reader& reader)
{
    const bool norm = attributes.Has(kDefaultvalnorm);
    const bool eval = attributes.Has(kDefaultvalnormeval);
    const bool mapped = attributes.Has(kDefaultvalmapped);
    if (norm && eval)
        ORV_THROW("Param " + d.mName + ": can't have both defaultvalnorm and defaultvalnormeval.");
    if ((norm || eval) && mapped)
        ORV_THROW("Param " + d.mName + ": can't have both defaultvalnorm and defaultvalmapped.");
    if (norm || eval || mapped)
    {
        float value = 0.0f;
        if (norm)
        {
            value = reader.Float(kDefaultvalnorm);
        }
        else if (eval)
        {
            value = static_cast<float>(reader.ExpressionOf(AttributeView(attributes[kDefaultvalnormeval])));
        }
        else
        {
            value = MappedToNormalised(d.mMapping, reader.Float(kDefaultvalmapped));
        }
        d.mDefaultValue.SetFloat(value);
        d.mResetValue = value;
    }
    if (attributes.Has(kResetable))
        d.mResetable = reader.Bool(kResetable);
    if (attributes.Has(kResetvalnorm))
        d.mResetValue = reader.Float(kResetvalnorm);
}

void ReadHostFlags(ParamDescriptor& d, const Attributes& attributes, const Reader& reader, bool vstList,
                   int32_t hostKind)
{
    int count = 0;
    for (const EAttribute a : { kBypass, kVstnoflag, kMidicc, kIsmetervalue, kIsprogramchange })
        count += attributes.Has(a) ? 1 : 0;
    if (attributes.Has(kAutomatable) && reader.Expression(kAutomatable) == 1)
        ++count;
    if (count > 1)
        ORV_THROW("Attributes vstnoflag, bypass, automatable, midicc, ismetervalue, and isprogramchange are exclusive.");
    if (!vstList)
    {
        if (count > 0)
            ORV_THROW("Internal parameter " + d.mName + " can't have vst flags.");
        d.mVst3Flags = 0;
    }
    if (attributes.Has(kVstnoflag))
    {
        if (AttributeView(attributes[kVstnoflag]) != "1")
            ORV_THROW("Useless parameters vstnoflag");
        d.mVst3Flags = 0;
    }
    if (attributes.Has(kBypass))
    {
        if (AttributeView(attributes[kBypass]) != "1")
            ORV_THROW("Useless parameters bypass");
        d.mVst3Flags = HostFlags::kIsBypass | HostFlags::kCanAutomate;
    }
    if (attributes.Has(kAutomatable))
    {
        if (reader.Expression(kAutomatable) == 0)
        {
            if (hostKind == kHostStudioOne)
                d.mVst3Flags &= ~HostFlags::kCanAutomate;
            else
                d.mVst3Flags = HostFlags::kIsReadOnly;
        }
        else
        {
            CLog::GetInstance()->LogMessage("description", CLog::kNotice, "Useless parameters CanAutomate for param ",
                                            d.mName);
        }
    }
    if (attributes.Has(kMidicc))
    {
        if (AttributeView(attributes[kMidicc]) == "0")
            ORV_THROW("Useless parameters IsMidiCCHelper");
        d.mVst3Flags = HostFlags::kMidiCCHelper;
    }
    if (attributes.Has(kIsmetervalue))
    {
        if (AttributeView(attributes[kIsmetervalue]) == "0")
            ORV_THROW("Useless parameters metervalue");
        d.mVst3Flags = HostFlags::kMeterValue | HostFlags::kIsReadOnly;
        d.Set(ParamFlags::kSavedInState, false);
        d.Set(ParamFlags::kSavedInPreset, false);
        d.Set(ParamFlags::kNotSetModified, true);
    }
    if (attributes.Has(kIsprogramchange) && reader.Bool(kIsprogramchange))
        d.mVst3Flags = HostFlags::kIsProgramChange;
}

void ReadBehaviourFlags(ParamDescriptor& d, const Attributes& attributes, const Reader& reader)
{
    using namespace ParamFlags;
    if (attributes.Has(kUnit))
    {
        const std::string unit = AttributeText(attributes[kUnit]);
        d.mUnit = unit == "noUnit" ? std::string() : unit;
    }
    if (attributes.Has(kSavedinpreffile))
    {
        if (reader.BoolWithConstants(kSavedinpreffile))
        {
            d.Set(kSavedInPrefFile, true);
            d.Set(kNotSetModified, true);
            d.Set(kSavedInState, false);
            d.Set(kSavedInPreset, false);
        }
        else
        {
            d.Set(kSavedInPrefFile, false);
        }
    }
    if (attributes.Has(kNotsetmodified))
    {
        const bool on = reader.BoolWithConstants(kNotsetmodified);
        d.Set(kNotSetModified, on);
        if (on)
        {
            d.Set(kSavedInState, false);
            d.Set(kSavedInPreset, false);
        }
    }
    const std::pair<EAttribute, uint64_t> withConstants[] = { { kSavedinstate, kSavedInState },
        { kSavedinpreset, kSavedInPreset }, { kSavedinpresetifuserchangemacro, kSavedInPresetIfUserChangeMacro },
        { kHistoryignorefromUI, kHistoryIgnoreFromUI }, { kHistoryignorefromprocessor, kHistoryIgnoreFromProcessor } };
    for (const auto& [attribute, flag] : withConstants)
        if (attributes.Has(attribute))
            d.Set(flag, reader.BoolWithConstants(attribute));
    if (attributes.Has(kIgnoreonload))
        d.Set(kIgnoreOnLoad, reader.Bool(kIgnoreonload));
    if (attributes.Has(kResetonload))
        d.Set(kResetOnLoad, reader.Bool(kResetonload));
    if (attributes.Has(kEnginelistener))
        d.mEngineListener = reader.Bool(kEnginelistener);
    if (attributes.Has(kCanLoseMessageFromProcessor))
        d.mCanLoseMessageFromProcessor = reader.Bool(kCanLoseMessageFromProcessor);

    const std::string& name = d.mName;
    if (attributes.Has(kOptimizesaveload))
    {
        if (attributes.Has(kOptimizesave) || attributes.Has(kOptimizeload))
            ORV_THROW(name + ": Can't have " + (attributes.Has(kOptimizesave) ? "optimizesave" : "optimizeload")
                + " if optimizesaveload is present.");
        if (d.Has(kIgnoreOnLoad))
            ORV_THROW(name + ": Can't have optimizeload and ignoreonload on a parameter.");
        const bool on = reader.Bool(kOptimizesaveload);
        d.Set(kOptimizeSave, on);
        d.Set(kOptimizeLoad, on);
    }
    else
    {
        if (attributes.Has(kOptimizesave))
            d.Set(kOptimizeSave, reader.Bool(kOptimizesave));
        if (attributes.Has(kOptimizeload))
        {
            if (d.Has(kIgnoreOnLoad))
                ORV_THROW(name + ": Can't have optimizeload and ignoreonload on a parameter.");
            d.Set(kOptimizeLoad, reader.Bool(kOptimizeload));
        }
    }
    if (attributes.Has(kStream))
    {
        d.mIsStream = true;
        d.mStreamIndex = reader.IntegerOf(AttributeView(attributes[kStream]), kStream);
    }
    if (attributes.Has(kHideOnMono))
        d.Set(kHideOnMono, reader.Bool(kHideOnMono));
}

} // namespace

ParamDescriptor ContentLoader::ReadParam(const XmlNode& node, SPredefinedInfo& info,
                                         const ParametersParsingHelper& helper, const SNamingContext& context)
{
    using namespace ParamFlags;
    ParamDescriptor d;
    const Attributes attributes(node);
    Reader reader(attributes, info);
    const bool vstList = helper.mVstList;

    // Names.
    const std::string ownName = reader.Required(kName);
    std::string fullName = ownName;
    if (!context.mNamePrefix.empty())
        fullName = context.mNamePrefix + (ownName.empty() ? "" : (context.mJoin ? "_" : "") + ownName);
    d.mName = fullName;
    reader.SetName(fullName);
    const auto placeholders = [&](EAttribute a, int32_t offset = 0) {
        return ReplaceBlockIndexes(AttributeView(attributes[a]), fullName, offset);
    };
    d.mDisplayName = attributes.Has(kDisplayName) ? placeholders(kDisplayName) : ownName;
    if (!context.mDisplayPrefix.empty())
        d.mDisplayName = context.mDisplayPrefix + (d.mDisplayName.empty() ? "" : " " + d.mDisplayName);
    if (attributes.Has(kShortDisplayName))
        d.mShortDisplayName = placeholders(kShortDisplayName);
    if (attributes.Has(kParentGroupName))
        d.mParentGroup = AttributeText(attributes[kParentGroupName]);
    if (attributes.Has(kGroupName))
        d.mGroup = AttributeText(attributes[kGroupName]);
    if (d.mParentGroup.empty())
        d.mParentGroup = context.mDefaultParentGroup;
    if (d.mGroup.empty())
        d.mGroup = context.mDefaultGroup;
    if (attributes.Has(kTextDesc))
        d.mTextDescription = AttributeText(attributes[kTextDesc]);

    // Processor.
    if (helper.mMainProcessorName.empty())
        reader.Required(kProcessorInstance);
    const std::string instance
        = attributes.Has(kProcessorInstance) ? AttributeText(attributes[kProcessorInstance]) : helper.mMainProcessorName;
    ProcessorDescriptor processor = ProcessorDescriptors::GetInstance()->FindByInstanceName(instance);
    if (processor.mProcessorId < 0)
        CLog::GetInstance()->LogMessage("description", CLog::kError, "ProcessorDescriptors: processor not found: ", instance);
    if (processor.mInstanceName.empty())
        ORV_THROW("Processor name not defined " + instance);
    d.mProcessorId = processor.mProcessorId;

    // Transmission.
    if (attributes.Has(kTransmittedtoprocessor) && !reader.Bool(kTransmittedtoprocessor))
    {
        d.mTransmissionMode = kNotTransmitted;
    }
    else
    {
        if (!attributes.Has(kProcessorParamname))
        {
            d.mProcessorParamName = fullName;
        }
        else
        {
            const std::string value = AttributeText(attributes[kProcessorParamname]);
            const std::string separator = context.mJoin ? "_" : "";
            const auto prefixed = [&](const std::string& prefix) {
                return prefix + (value.empty() ? "" : separator + value);
            };
            if (!context.mProcessorNamePrefix.empty())
                d.mProcessorParamName = prefixed(context.mProcessorNamePrefix);
            else if (!context.mNoPrefix && !context.mNamePrefix.empty())
                d.mProcessorParamName = prefixed(context.mNamePrefix);
            else
                d.mProcessorParamName = value;
        }
        if (attributes.Has(kUpdatepresetchangefromengine))
            d.mUpdatePresetChangeFromEngine = reader.Bool(kUpdatepresetchangefromengine);
    }
    if (attributes.Has(kAttrPreprocessor))
    {
        if (d.mTransmissionMode == kNotTransmitted)
            ORV_THROW(fullName + ": `preprocessor` param MUST have transmittedtoprocessor=\"1\"");
        if (reader.Bool(kAttrPreprocessor))
            d.mTransmissionMode = kPreprocessor;
    }
    if (attributes.Has(kAttrSharedByPreAndProcessor))
    {
        if (d.mTransmissionMode == kNotTransmitted)
            ORV_THROW(fullName + ": `shared_by_pre_and_processor` param MUST have transmittedtoprocessor=\"1\"");
        if (reader.Bool(kAttrSharedByPreAndProcessor))
        {
            if (d.mTransmissionMode == kPreprocessor)
                ORV_THROW(fullName + ": `shared_by_pre_and_processor` and `preprocessor` are exclusive");
            d.mTransmissionMode = kSharedByPreAndProcessor;
        }
    }
    if (attributes.Has(kSendToPreproDuringTransition))
    {
        if (d.mTransmissionMode != kPreprocessor && d.mTransmissionMode != kSharedByPreAndProcessor)
            ORV_THROW(fullName + ": `send_to_prepro_during_transition=\"1\"` requires to have `preprocessor=\"1\"` or "
                                 "`shared_by_pre_and_processor=\"1\"`");
        d.mSendToPreprocessorDuringTransition = true;
    }
    if (attributes.Has(kTriggerTransition))
    {
        if (d.mTransmissionMode == kNotTransmitted)
            ORV_THROW(fullName + ": `trigger_transition=\"1\"` requires to be sent to processor or preprocessor");
        d.mTriggerTransition = true;
    }

    // Value kind.
    const bool stringData = attributes.Has(kDatainittype) && AttributeView(attributes[kDatainittype]) == "string";
    if (stringData || attributes.Has(kDatasize))
    {
        ReadDataValue(d, attributes, reader, vstList);
        if (attributes.Has(kVariablesize) && reader.Bool(kVariablesize))
        {
            if (d.mTransmissionMode != kNotTransmitted)
                ORV_THROW(fullName + ": variablesize param MUST have transmittedtoprocessor=\"0\"");
            d.Set(kVariableSize, true);
        }
    }
    else if (node.first_node("item") != nullptr || node.first_node("item_list") != nullptr)
    {
        ReadDiscreteValue(d, node, attributes, reader, info);
    }

    if (attributes.Has(kSingleid))
        d.mSingleId = reader.IntegerOf(placeholders(kSingleid, -1), kSingleid);

    // MIDI assignability.
    if (!vstList && !helper.mAllowAssignableInternal)
    {
        if (attributes.Has(kMidiassignable))
            ORV_THROW("An internal parameter cannot be midiassignable : " + fullName);
        d.Set(kMidiAssignable, false);
    }
    else if (attributes.Has(kMidiassignable))
    {
        d.Set(kMidiAssignable, reader.Bool(kMidiassignable));
    }
    else
    {
        d.Set(kMidiAssignable, helper.mMidiAssignableByDefault);
    }

    // Macro mapping roles.
    if (attributes.Has(kMidiprefixname))
        d.mMidiPrefixName = AttributeText(attributes[kMidiprefixname]);
    if (attributes.Has(kMappable))
    {
        d.SetMapping(MappingFlags::kMappable, reader.Bool(kMappable));
        reader.Required(kMappingParam);
        d.mMappingParamName = placeholders(kMappingParam);
        if (attributes.Has(kNbMapping))
            d.mNbMapping = static_cast<uint64_t>(std::max(0, reader.Expression(kNbMapping)));
        if (attributes.Has(kMappedSlot))
            d.mMappedSlot = reader.IntegerOf(placeholders(kMappedSlot), kMappedSlot);
        d.SetMapping(MappingFlags::kMapAssignable, attributes.Has(kMapAssignable) ? reader.Bool(kMapAssignable) : true);
    }
    if (attributes.Has(kIsMappingParam))
    {
        const bool on = reader.Bool(kIsMappingParam);
        d.SetMapping(MappingFlags::kIsMappingParam, on);
        if (on)
        {
            d.Set(kSavedInState, true);
            d.Set(kSavedInPreset, true);
            const uint32_t none = 0xFFFFFFFFu;
            d.mDefaultValue.SetData(&none, sizeof(none));
        }
        reader.Required(kMappableParam);
        d.mMappableParamName = placeholders(kMappableParam);
    }
    const std::pair<EAttribute, uint16_t> roles[] = { { kIsMappingAmountParam, MappingFlags::kIsMappingAmountParam },
        { kIsMappingAmountEnvParam, MappingFlags::kIsMappingAmountEnvParam },
        { kIsMappingBasevalueParam, MappingFlags::kIsMappingBaseValueParam },
        { kIsMappingTotalvalueParam, MappingFlags::kIsMappingTotalValueParam },
        { kIsMappingMinvalueParam, MappingFlags::kIsMappingMinValueParam },
        { kIsMappingMaxvalueParam, MappingFlags::kIsMappingMaxValueParam } };
    for (const auto& [attribute, flag] : roles)
    {
        if (!attributes.Has(attribute))
            continue;
        const bool on = reader.Bool(attribute);
        d.SetMapping(flag, on);
        if (on && d.HasMapping(MappingFlags::kIsMappingParam))
            ORV_THROW("Param " + fullName + " can't have is_mapping_param and " + std::string(kAttributeNames[attribute])
                + " at the same time.");
        reader.Required(kMappableParam);
        d.mMappableParamName = placeholders(kMappableParam);
        reader.Required(kMappingIndex);
        d.mMappingIndex = reader.ExpressionText(placeholders(kMappingIndex), kMappingIndex);
    }
    if (attributes.Has(kIsMacroNameParam))
    {
        const bool on = reader.Bool(kIsMacroNameParam);
        d.SetMapping(MappingFlags::kIsMacroNameParam, on);
        if (on && (d.HasMapping(MappingFlags::kIsMappingParam) || d.HasMapping(MappingFlags::kIsMappingAmountParam)))
            ORV_THROW("Param " + fullName
                + " can't have is_macro_name_param and is_mapping_param or is_mapping_amount_param at the same time.");
        if (!d.IsDataParameter())
            ORV_THROW("Parameter with is_macro_name_param must be a data parameter. (requires attribute datasize)");
    }

    ReadMappings(d, node, info);
    ReadDefaultValue(d, attributes, reader);
    ReadHostFlags(d, attributes, reader, vstList, GetHostKind(helper.mHostName));
    ReadBehaviourFlags(d, attributes, reader);

    // Audio samples.
    if (attributes.Has(kIsAudioSampleObject) && reader.Bool(kIsAudioSampleObject))
    {
        const std::string path = attributes.Has(kDefaultSamplePath) ? AttributeText(attributes[kDefaultSamplePath]) : "";
        d.Set(kAudioSampleObject, true);
        d.Set(kVariableSize, true);
        if (d.mTransmissionMode != kNotTransmitted)
            ORV_THROW(fullName + ": is_audio_sample_object param MUST have transmittedtoprocessor=\"0\"");
        const std::string bytes = SerializeAudioSample(path, -1, -1);
        d.mDefaultValue.SetData(bytes.data(), bytes.size());
    }
    else if (attributes.Has(kIsAudioSamplePath) && reader.Bool(kIsAudioSamplePath))
    {
        if (attributes.Has(kDefaultSamplePath))
            ORV_THROW(fullName + ": default_sample_path must be on the audio_sample_object, not on the audio_sample_path.");
        d.Set(kAudioSamplePath, true);
        d.mDefaultValue.SetData(nullptr, 260);
    }

    if (attributes.Has(kRpnscalefactor))
    {
        const float factor = reader.Float(kRpnscalefactor);
        if (factor != 0.0f)
            d.mRpnScaleFactor = factor;
    }
    if (attributes.Has(kRealtimemidi))
        d.Set(kRealtimeMidi, reader.BoolWithConstants(kRealtimemidi));
    if (attributes.Has(kAttrParamTransferTarget))
        d.Set(kParamTransferTarget, reader.BoolWithConstants(kAttrParamTransferTarget));
    return d;
}

} // namespace Orvessa::WrapperLib
