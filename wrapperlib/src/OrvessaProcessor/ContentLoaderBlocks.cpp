// ContentLoader: expansion of parameter containers (blocks, conditions, included files), the
// count pass that sizes the descriptor tables, insertion and block index placeholders.

#include "wrapperlib/src/OrvessaProcessor/ContentLoader.h"
#include "wrapperlib/src/OrvessaProcessor/XmlText.h"

#include "basictools/logging/CLog.h"
#include "basictools/xml_tools/XMLUtils.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <cctype>
#include <limits>

namespace Orvessa::WrapperLib {

namespace {

int32_t EvaluateInt(const XmlAttribute* attribute, const ContentLoader::SPredefinedInfo& info, int32_t fallback,
                    const char* what)
{
    if (attribute == nullptr)
        return fallback;
    const double value = ArithmeticExpression::Evaluate(AttributeText(attribute), info.mNumericConstants);
    if (!(value > -2147483649.0 && value < 2147483648.0))
        ORV_THROW(std::string(what) + " out of range: " + AttributeText(attribute));
    return static_cast<int32_t>(value);
}

int32_t BlockCount(const XmlNode& block, const ContentLoader::SPredefinedInfo& info, const std::string& name)
{
    const int32_t count = EvaluateInt(block.first_attribute("nbblock"), info, 1, "nbblock");
    if (count < 0)
        ORV_THROW("Bad nbblock in block " + name + ": " + std::to_string(count));
    return count;
}

// Swaps the document being read for an included one while its content is processed.
class CurrentFileScope
{
public:
    CurrentFileScope(ContentLoader::SPredefinedInfo& info, const std::string& path)
        : mInfo(info)
        , mSaved(info.mCurrentFilePath)
    {
        info.mCurrentFilePath = path;
    }
    ~CurrentFileScope() { mInfo.mCurrentFilePath = mSaved; }
    CurrentFileScope(const CurrentFileScope&) = delete;
    CurrentFileScope& operator=(const CurrentFileScope&) = delete;

private:
    ContentLoader::SPredefinedInfo& mInfo;
    std::string mSaved;
};

const ItemList* BlockList(const XmlNode& block, const char* attribute, const ContentLoader::SPredefinedInfo& info,
                          const std::string& blockName, int32_t count)
{
    const XmlAttribute* named = block.first_attribute(attribute);
    if (named == nullptr)
        return nullptr;
    const std::string listName = AttributeText(named);
    const ItemList* list = info.FindItemList(listName);
    if (list == nullptr)
        ORV_THROW("can't find item_list " + listName + " for block " + blockName);
    if (list->mTexts.size() != static_cast<std::size_t>(count))
        ORV_THROW("item_list " + listName + " has " + std::to_string(list->mTexts.size()) + " values but block "
            + blockName + " expects " + std::to_string(count));
    return list;
}

void ExpandBlock(const XmlNode& block, ContentLoader::SPredefinedInfo& info, ContentLoader::ParametersParsingHelper& helper,
                 const ContentLoader::SNamingContext& context)
{
    const std::string name
        = AttributeText(XMLUtils::GetRequiredAttribute(block.first_attribute("name"), __FILE__, __LINE__, "name"));
    const int32_t count = BlockCount(block, info, name);
    const int32_t first = EvaluateInt(block.first_attribute("firstblock"), info, 1, "firstblock");
    const auto boolean = [&block, &name](const char* attribute, bool fallback) {
        const XmlAttribute* value = block.first_attribute(attribute);
        return value != nullptr ? ParseBoolAttributeValue(AttributeText(value), name, attribute) : fallback;
    };
    bool join = boolean("underscore", true);
    const XmlAttribute* groupName = block.first_attribute("group_name");
    const XmlAttribute* parentGroupName = block.first_attribute("parent_group_name");
    // A nameless single block only groups its content.
    if (name.empty() && count == 1 && (groupName != nullptr || parentGroupName != nullptr))
        join = false;
    const bool noPrefix = boolean("block_procname_no_prefix", false);
    const ItemList* names = BlockList(block, "name_list", info, name, count);
    const ItemList* displayNames = BlockList(block, "display_name_list", info, name, count);
    const XmlAttribute* procName = block.first_attribute("block_procname");
    const std::string blockProcName = procName != nullptr ? AttributeText(procName) : std::string();
    const XmlAttribute* displayName = block.first_attribute("display_name");

    for (int32_t i = 0; i < count; ++i)
    {
        const std::string n = std::to_string(i + 1);
        const std::string index = count == 1 ? std::string() : std::to_string(int64_t(first) + i);
        std::string instanceName = name + index;
        if (const XmlAttribute* own = block.first_attribute(("block" + n + "_name").c_str()))
            instanceName = AttributeText(own);
        else if (names != nullptr)
            instanceName = names->mTexts[static_cast<std::size_t>(i)];
        const std::string fullName = context.mNamePrefix.empty()
            ? instanceName
            : context.mNamePrefix + (context.mJoin ? "_" : "") + instanceName;

        std::string instanceDisplay;
        if (const XmlAttribute* own = block.first_attribute(("block" + n + "_displayname").c_str()))
            instanceDisplay = ContentLoader::ReplaceBlockIndexes(AttributeText(own), fullName, 0);
        else if (displayNames != nullptr)
            instanceDisplay = displayNames->mTexts[static_cast<std::size_t>(i)];
        else if (displayName != nullptr
                 && !(instanceDisplay = ContentLoader::ReplaceBlockIndexes(AttributeText(displayName), fullName, 0)).empty())
            instanceDisplay += index;
        else
            instanceDisplay = instanceName;

        ContentLoader::SNamingContext inner;
        inner.mNamePrefix = fullName;
        inner.mJoin = join;
        inner.mNoPrefix = noPrefix;
        if (instanceDisplay.empty())
            inner.mDisplayPrefix = context.mDisplayPrefix;
        else
            inner.mDisplayPrefix = context.mDisplayPrefix.empty()
                ? instanceDisplay
                : context.mDisplayPrefix + (context.mJoin ? " " : "") + instanceDisplay;
        if (!context.mProcessorNamePrefix.empty())
            inner.mProcessorNamePrefix = context.mProcessorNamePrefix + (context.mJoin ? "_" : "");
        if (!blockProcName.empty())
            inner.mProcessorNamePrefix += blockProcName + index;

        const std::string label = instanceDisplay.empty() ? instanceName : instanceDisplay;
        const auto group = [&]() {
            return ContentLoader::ReplaceBlockIndexes(AttributeText(groupName), fullName, 0);
        };
        const std::string& inheritedParent = context.mDefaultParentGroup;
        const std::string& inheritedGroup = context.mDefaultGroup;
        if (parentGroupName != nullptr && parentGroupName->value_size() != 0)
        {
            inner.mDefaultParentGroup = AttributeText(parentGroupName);
            inner.mDefaultGroup = groupName != nullptr ? group() : label;
        }
        else if (parentGroupName != nullptr)
        {
            const std::string would = groupName != nullptr ? group() : label;
            inner.mDefaultParentGroup = inheritedParent.empty() ? would : inheritedParent + " " + would;
        }
        else if (!inheritedParent.empty())
        {
            inner.mDefaultParentGroup = inheritedParent;
            inner.mDefaultGroup = groupName != nullptr ? group() : (!inheritedGroup.empty() ? inheritedGroup : label);
        }
        else
        {
            inner.mDefaultParentGroup = groupName != nullptr ? group() : label;
            inner.mDefaultGroup = inheritedGroup;
        }
        ContentLoader::ReadAndInsertParamsTags(block, info, helper, inner);
    }
}

} // namespace

void ContentLoader::ReadAndInsertParamsTags(const XmlNode& container, SPredefinedInfo& info,
                                            ParametersParsingHelper& helper, const SNamingContext& context)
{
    CLog::GetInstance()->LogMessage("description", CLog::kInfo, "ReadAndInsertParamsTags ", NodeName(container),
                                    ", inBlockNodeName:", context.mNamePrefix);
    ParameterDescriptors& descriptors = *helper.mDescriptors;
    const std::size_t before = helper.mVstList ? descriptors.VstCount() : descriptors.InternalCount();
    for (const XmlNode* child = container.first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string_view kind = NodeName(*child);
        if (kind == "param")
        {
            ParamDescriptor descriptor = ReadParam(*child, info, helper, context);
            if (descriptor.mName == "PluginEnabled")
                CLog::GetInstance()->LogMessage("description", CLog::kWarning,
                    "Deprecated mandatory parameter PluginEnabled found in xml parameters file, consider removing it.");
            helper.OnParamRead(descriptor, *child);
            InsertParamDescriptor(helper, std::move(descriptor));
        }
        else if (kind == "if")
        {
            if (IsConditionMet(*child, info))
                ReadAndInsertParamsTags(*child, info, helper, context);
        }
        else if (kind == "xmlfile_parameters")
        {
            std::string path;
            XmlDocumentHolder& included = LoadIncludedXmlFile(*child, info, path);
            const CurrentFileScope scope(info, path);
            ReadItemLists(*included.GetRoot(), info, false);
            ReadMappingTables(*included.GetRoot(), info);
            ReadAndInsertParamsTags(*included.GetRoot(), info, helper, context);
        }
        else if (kind == "block")
        {
            ExpandBlock(*child, info, helper, context);
        }
        else if (kind != "constants" && kind != "item_list" && kind != "mapping-table")
        {
            ORV_THROW("Node not enabled " + std::string(kind) + " under parent " + std::string(NodeName(container)));
        }
    }
    // The tables were reserved from the count pass; reading more or fewer is a fault of the
    // description that must not go unnoticed.
    const auto counted = helper.mCounts.find(&container);
    const std::size_t after = helper.mVstList ? descriptors.VstCount() : descriptors.InternalCount();
    if (counted != helper.mCounts.end() && after - before != counted->second)
        ORV_THROW(std::string(NodeName(container)) + " " + context.mNamePrefix + ": " + std::to_string(after - before)
            + " parameters read where " + std::to_string(counted->second) + " were counted.");
}

uint32_t ContentLoader::CountParamsTags(const XmlNode& container, std::unordered_map<const XmlNode*, uint32_t>& counts,
                                        SPredefinedInfo& info)
{
    uint64_t total = 0;
    for (const XmlNode* child = container.first_node("xmlfile_parameters"); child != nullptr;
         child = child->next_sibling("xmlfile_parameters"))
    {
        std::string path;
        XmlDocumentHolder& included = LoadIncludedXmlFile(*child, info, path);
        const CurrentFileScope scope(info, path);
        ParseConstants(*included.GetRoot(), info);
        total += CountParamsTags(*included.GetRoot(), counts, info);
    }
    for (const XmlNode* child = container.first_node("block"); child != nullptr; child = child->next_sibling("block"))
    {
        const XmlAttribute* name = child->first_attribute("name");
        const int32_t count = BlockCount(*child, info, name != nullptr ? AttributeText(name) : std::string());
        total += uint64_t(count) * CountParamsTags(*child, counts, info);
    }
    for (const XmlNode* child = container.first_node("param"); child != nullptr; child = child->next_sibling("param"))
        ++total;
    for (const XmlNode* child = container.first_node("if"); child != nullptr; child = child->next_sibling("if"))
        if (IsConditionMet(*child, info))
            total += CountParamsTags(*child, counts, info);
    // A description cannot make the tables reserve without bound.
    if (total > kMaxParameterCount)
        ORV_THROW(std::string(NodeName(container)) + ": more than " + std::to_string(kMaxParameterCount) + " parameters.");
    counts[&container] = static_cast<uint32_t>(total);
    return static_cast<uint32_t>(total);
}

void ContentLoader::InsertParamDescriptor(ParametersParsingHelper& helper, ParamDescriptor&& descriptor)
{
    if (descriptor.mDisplayName.empty())
        descriptor.mDisplayName = descriptor.mName;
    ParameterDescriptors& descriptors = *helper.mDescriptors;
    if (helper.mVstList)
    {
        if (descriptor.IsAutomatable() && !helper.mAllAutomatableSoFar)
            ORV_THROW("Parameter " + descriptor.mName
                + " can't be automatable because the previous parameter  is non automatable.");
        if (!descriptor.IsAutomatable())
            helper.mAllAutomatableSoFar = false;
        descriptors.AddDescriptor(ParameterDescriptors::kVst, std::move(descriptor), descriptors.VstCount());
        return;
    }
    descriptors.AddDescriptor(ParameterDescriptors::kInternal, std::move(descriptor),
                              descriptors.InternalCount() | kInternalParamFlag);
}

void ContentLoader::InsertParamDescriptor(ParametersParsingHelper& helper, const ParamDescriptor& descriptor)
{
    ParamDescriptor copy = descriptor;
    InsertParamDescriptor(helper, std::move(copy));
}

std::string ContentLoader::ReplaceBlockIndexes(std::string_view text, std::string_view blockPath, int32_t offset)
{
    constexpr std::string_view kMarker = "IDX_";
    std::string result;
    std::size_t position = 0;
    while (true)
    {
        const std::size_t marker = text.find(kMarker, position);
        if (marker == std::string_view::npos)
        {
            result.append(text.substr(position));
            return result;
        }
        result.append(text.substr(position, marker - position));
        const std::size_t nameStart = marker + kMarker.size();
        std::size_t nameEnd = text.find_first_of(" _", nameStart);
        const std::size_t nextMarker = text.find(kMarker, nameStart);
        nameEnd = std::min({ nameEnd, nextMarker, text.size() });
        const std::string_view block = text.substr(nameStart, nameEnd - nameStart);
        if (block.empty())
            ORV_THROW("Empty block name in '" + std::string(text) + "' for parameter " + std::string(blockPath));

        std::size_t found = blockPath.find(block);
        std::size_t digitsEnd = std::string_view::npos;
        while (found != std::string_view::npos)
        {
            const std::size_t after = found + block.size();
            if (after == blockPath.size() || std::isdigit(static_cast<unsigned char>(blockPath[after])))
            {
                digitsEnd = after;
                while (digitsEnd < blockPath.size() && std::isdigit(static_cast<unsigned char>(blockPath[digitsEnd])))
                    ++digitsEnd;
                break;
            }
            found = blockPath.find(block, found + 1);
        }
        if (found == std::string_view::npos)
            ORV_THROW("Couldn't find idx in block " + std::string(block) + " for parameter " + std::string(blockPath));
        const std::string_view digits = blockPath.substr(found + block.size(), digitsEnd - found - block.size());
        int64_t index = 0;
        for (const char digit : digits)
        {
            index = index * 10 + (digit - '0');
            if (index > std::numeric_limits<int32_t>::max())
                break;
        }
        if (digits.empty() || index > std::numeric_limits<int32_t>::max())
            ORV_THROW("Bad block index for parameter " + std::string(blockPath) + ": " + std::string(digits));
        result.append(std::to_string(index + offset));
        position = nameEnd;
    }
}

} // namespace Orvessa::WrapperLib
