// ContentLoader: the document, its processors, constants, included files and item lists.

#include "wrapperlib/src/OrvessaProcessor/ContentLoader.h"
#include "wrapperlib/src/OrvessaProcessor/XmlText.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "basictools/math/mapping/PotardMappingUtils.h"
#include "basictools/system/SystemUtils.h"
#include "basictools/timing/CTiming.h"
#include "basictools/xml_tools/XMLUtils.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"

#include <filesystem>

#include <cctype>

namespace Orvessa::WrapperLib {

namespace {

constexpr const char* kCategory = "description";

std::string RequiredAttribute(const XmlNode& node, const char* name)
{
    return AttributeText(XMLUtils::GetRequiredAttribute(node.first_attribute(name), __FILE__, __LINE__, name));
}

template <typename... Args>
void Log(int level, const Args&... args)
{
    CLog::GetInstance()->LogMessage(kCategory, level, args...);
}

int8_t VersionPart(int value, const char* which)
{
    if (value > 127)
        ORV_THROW(std::string("Version ") + which + " should be inferior to 127");
    return static_cast<int8_t>(value);
}

} // namespace

std::string EngineLibraryFileName(std::string_view libraryName)
{
    // Shared libraries carry the extension of this platform, not the bundle platform's.
    return "lib" + std::string(libraryName) + ".so";
}

ContentLoader::ParametersParsingHelper::ParametersParsingHelper(ParameterDescriptors* descriptors, bool vstList,
    bool fullMode, bool allowAssignableInternal, bool midiAssignableByDefault)
    : mDescriptors(descriptors)
    , mVstList(vstList)
    , mFullMode(fullMode)
    , mAllowAssignableInternal(allowAssignableInternal)
    , mMidiAssignableByDefault(midiAssignableByDefault)
{
    mCounts.rehash(101);
}

ContentLoader::ParametersParsingHelper::~ParametersParsingHelper() = default;

void ContentLoader::ParametersParsingHelper::OnParamRead(ParamDescriptor&, const XmlNode&)
{
}

ContentLoader::ContentLoader(uint32_t instrumentId, bool fullMode, std::vector<std::string> midiControllerNames)
    : mInstrumentId(instrumentId)
    , mFullMode(fullMode)
    , mMidiControllerNames(std::move(midiControllerNames))
{
    mPredefinedInfo.mLoader = this;
    mParameterDescriptors = InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(instrumentId);
}

ContentLoader::~ContentLoader() = default;

int32_t ContentLoader::Load(const std::string& path, const std::string& hostName)
{
    std::string argument = hostName;
    // One file reached through another folder spelling or a link is still one document.
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return MultiThreadLoader::Load(error || path.empty() ? path : canonical.string(), &argument);
}

bool ContentLoader::IsItemGone() const
{
    return InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(mInstrumentId) == nullptr;
}

int32_t ContentLoader::LoadItem(void* argument)
{
    const std::string hostName = argument != nullptr ? *static_cast<const std::string*>(argument) : std::string();
    return ReadContent(hostName);
}

ParameterDescriptors& ContentLoader::GetParameterDescriptors() const
{
    return InstrumentParamDescArray::GetInstance()->GetDescriptors(mInstrumentId);
}

MappingTools::PotardMappingValue ContentLoader::CreateMapping(const std::string& name)
{
    return MappingTools::CreatePotardMapping(name, -1, 0.0f, 1.0f);
}

void ContentLoader::OnMappingTablesRead(SPredefinedInfo&)
{
}

void ContentLoader::OnConstantsRead(NumericConstants&)
{
}

std::unique_ptr<ContentLoader::ParametersParsingHelper> ContentLoader::CreateParametersParsingHelper(
    ParameterDescriptors* descriptors, bool vstList, bool fullMode, bool allowAssignableInternal,
    bool midiAssignableByDefault)
{
    return std::make_unique<ParametersParsingHelper>(descriptors, vstList, fullMode, allowAssignableInternal,
                                                     midiAssignableByDefault);
}

int32_t ContentLoader::ReadContent(const std::string& hostName)
{
    const std::string path = currentName;
    mHostName = hostName;
    mPredefinedInfo.mCurrentFilePath = path;
    const CTiming timing("Read Parameter XML " + GetFileName(path), "timing", CLog::kInfo);
    mParameterDescriptors = &InstrumentParamDescArray::GetInstance()->AddInstrument(mInstrumentId);

    if (path.empty())
    {
        Log(CLog::kNotice, "[XML] File not initialized, unlock and exit.");
        return 2;
    }
    bool passed = false;
    try
    {
        Log(CLog::kNotice, "Parsing processor contents file ", path);
        XmlDocument document;
        std::string text;
        const XmlNode* root = nullptr;
        if (LoadXmlDocument(path, &document, text, false))
            root = document.first_node("rootnode");
        RequireNode(root, __FILE__, __LINE__, "rootnode");
        mRootNode = root;
        ReadDocument(*root);
        mRootNode = nullptr;
        mPredefinedInfo.mIncludedDocuments.clear();
        Log(CLog::kInfo, "[XML] Check Internal Params Mandatory.");
        passed = CheckOrvessaMandatoryParameterDescriptors();
        if (!passed)
            Log(CLog::kNotice, "[XML] CheckOrvessaMandatoryParameterDescriptors failed, exit.", path);
    }
    catch (const std::exception& error)
    {
        Log(CLog::kError, "[XML] Error on parse file ", path, " : ", error.what());
    }
    catch (...)
    {
        Log(CLog::kError, "[XML] Error on parse file ", path);
    }
    mRootNode = nullptr;
    mPredefinedInfo.mIncludedDocuments.clear();
    return passed ? 1 : 2;
}

void ContentLoader::ReadDocument(const XmlNode& root)
{
    mProcessorsOfThisRead.clear();
    ParameterDescriptors& descriptors = *mParameterDescriptors;
    int major = 0;
    int minor = 0;
    int bugfix = 0;
    ParseVersionAttribute(&root, major, minor, bugfix);
    descriptors.SetVersion(VersionPart(major, "major"), VersionPart(minor, "minor"), VersionPart(bugfix, "bugfix"));
    const XmlAttribute* generated = root.first_attribute("instrument_version_generated");
    descriptors.SetGeneratedVersion(generated != nullptr ? AttributeText(generated) : std::string());

    const auto option = [&root](const char* name, bool fallback) {
        const XmlAttribute* attribute = root.first_attribute(name);
        return attribute != nullptr ? GetBoolAttribute(attribute, "rootnode") : fallback;
    };
    mKelmoraParams = option("kelmora_params", true);
    mAllowAssignableInternalParam = option("allow-assignable-internal-param", false);
    mMidiAssignableByDefault = option("midi-assignable-by-default", true);

    std::size_t processorCount = 0;
    for (const XmlNode* node = root.first_node("processor"); node != nullptr; node = node->next_sibling("processor"))
        ++processorCount;
    if (mFullMode)
        for (const XmlNode* node = root.first_node("processor"); node != nullptr; node = node->next_sibling("processor"))
            ReadProcessorNode(*node, processorCount == 1);
    if (processorCount == 1)
    {
        mMainProcessorName = RequiredAttribute(*root.first_node("processor"), "instance");
    }
    else
    {
        const ProcessorDescriptor main = ProcessorDescriptors::GetInstance()->FindMain();
        if (main.mProcessorId < 0)
            Log(CLog::kError, "ProcessorDescriptors: main processor not found.");
        mMainProcessorName = main.mInstanceName;
    }

    mPredefinedInfo.mNumericConstants.clear();
    if (!ParseConstants(root, mPredefinedInfo))
        ORV_THROW("[Param XML] Couldn't parse constants node.");
    OnConstantsRead(mPredefinedInfo.mNumericConstants);
    mParameterDescriptors = &InstrumentParamDescArray::GetInstance()->AddInstrument(mInstrumentId);
    mPredefinedInfo.mParameterDescriptors = mParameterDescriptors;
    ReadItemLists(root, mPredefinedInfo, true);
    ReadMappingTables(root, mPredefinedInfo);
    OnMappingTablesRead(mPredefinedInfo);
    InitVstReservedParams(root);
}

void ContentLoader::ReadProcessorNode(const XmlNode& node, bool onlyOne)
{
    const std::string instance = RequiredAttribute(node, "instance");
    const std::string libraryName = RequiredAttribute(node, "libname");
    const std::string libraryFolder = RequiredAttribute(node, "libpath");
    const std::string libraryPath = libraryFolder + "/" + EngineLibraryFileName(libraryName);
    const XmlAttribute* main = node.first_attribute("is_main");
    const bool isMain = main != nullptr ? GetBoolAttribute(main, "processor") : onlyOne;

    ProcessorDescriptors& processors = *ProcessorDescriptors::GetInstance();
    if (!mProcessorsOfThisRead.insert(instance).second)
        ORV_THROW("Duplicate processor name " + instance);
    // Another document of the process declared it: the same engine library is the same processor.
    const ProcessorDescriptor known = processors.FindByInstanceName(instance);
    if (known.mProcessorId >= 0)
    {
        if (known.mLibraryPath != libraryPath)
            ORV_THROW("Duplicate processor name " + instance);
        Log(CLog::kInfo, "Processor : id=", instance, ", name=", libraryPath, " (already declared)");
        return;
    }
    if (!processors.AddProcessorDescriptor(libraryPath, instance, isMain))
        Log(CLog::kError, "processor descriptor could not be added", LogText::Value("instance_name", instance));
    Log(CLog::kInfo, "Processor : id=", instance, ", name=", libraryPath);
}

bool ContentLoader::AddNumericConstant(NumericConstants& constants, const std::string& name, double value)
{
    return constants.emplace(name, value).second;
}

bool ContentLoader::ParseConstants(const XmlNode& node, SPredefinedInfo& info)
{
    const XmlNode* constants = node.first_node("constants");
    if (constants == nullptr)
        return true;
    for (const XmlNode* child = constants->first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string_view kind = NodeName(*child);
        if (kind == "xmlfile")
        {
            std::string path;
            XmlDocumentHolder& included = LoadIncludedXmlFile(*child, info, path);
            const std::string saved = info.mCurrentFilePath;
            info.mCurrentFilePath = path;
            bool ok = true;
            if (included.GetRoot() != nullptr)
                ok = ParseConstants(*included.GetRoot(), info);
            info.mCurrentFilePath = saved;
            if (!ok)
                return false;
            continue;
        }
        const std::string name = RequiredAttribute(*child, "name");
        if (name.empty() || name[0] == '-' || std::isdigit(static_cast<unsigned char>(name[0])))
            ORV_THROW("Constants can't begin with a '-' or a number: " + name);
        const XmlAttribute* ignore = child->first_attribute("ignore-if-exists");
        const bool ignoreIfExists = ignore != nullptr && AttributeText(ignore) == "1";
        if (kind == "double")
        {
            if (ignoreIfExists && info.mNumericConstants.contains(name))
                continue;
            const double value = ArithmeticExpression::Evaluate(RequiredAttribute(*child, "value"), info.mNumericConstants);
            if (name.find_first_of(" !$%&()*+-/<=>\\{|") != std::string::npos)
                ORV_THROW("Invalid arithmetic constant name \"" + name
                    + "\": contains reserved characters ( ()*/\\%+-<>=!&|)");
            if (!AddNumericConstant(info.mNumericConstants, name, value))
                ORV_THROW("Arithmetic constant \"" + name + "\" already exists !");
        }
        else if (kind == "string")
        {
            if (ignoreIfExists && info.mStringConstants.contains(name))
                continue;
            const std::string value = ExpandConstants(RequiredAttribute(*child, "value"), info.mStringConstants);
            for (const auto& [other, unused] : info.mStringConstants)
                if (other.find(name) != std::string::npos || name.find(other) != std::string::npos)
                    ORV_THROW("Conflict in constant names (one is a substring of the other): " + name + " vs " + other + " ");
            info.mStringConstants.emplace(name, value);
        }
        else
        {
            CLog::GetInstance()->LogMessage("gui", CLog::kError, LogText::Location(__FILE__, __LINE__, "ParseConstants"),
                "[XML] Constants Node not supported in param xml: ", kind, " title = ", name);
            return false;
        }
    }
    return true;
}

XmlDocumentHolder& ContentLoader::LoadIncludedXmlFile(const XmlNode& node, SPredefinedInfo& info,
                                                      std::string& absolutePath)
{
    const std::string fileName = RequiredAttribute(node, "filename");
    const std::string folder = GetParentPath(info.mCurrentFilePath);
    const std::string joined = folder.empty() ? fileName : folder + "/" + fileName;
    std::error_code error;
    if (!std::filesystem::exists(joined, error))
        ORV_THROW("xml file '" + joined + "' not found.");
    absolutePath = std::filesystem::canonical(joined, error).string();
    if (error)
        ORV_THROW("xml file '" + joined + "' not found.");
    const auto cached = info.mIncludedDocuments.find(absolutePath);
    if (cached != info.mIncludedDocuments.end())
        return *cached->second;

    std::string text = ReadFileToString(absolutePath);
    if (text.empty())
        ORV_THROW("Failed to parse xml file '" + absolutePath + "'");
    auto holder = std::make_unique<XmlDocumentHolder>(std::move(text), false, absolutePath);
    if (holder->GetRoot() == nullptr)
        ORV_THROW("xml file '" + absolutePath + "' has no root node.");
    XmlDocumentHolder& result = *holder;
    info.mIncludedDocuments.emplace(absolutePath, std::move(holder));
    return result;
}

void ContentLoader::ReadItemLists(const XmlNode& root, SPredefinedInfo& info, bool clear)
{
    if (clear)
        info.mItemLists.clear();
    for (const XmlNode* node = root.first_node("item_list"); node != nullptr; node = node->next_sibling("item_list"))
    {
        const std::string name = RequiredAttribute(*node, "name");
        if (info.FindItemList(name) != nullptr)
            ORV_THROW("Duplicated Item List name " + name);
        ItemList* list = ReadUnversionnedItemList(*node, info, name, false);
        info.mItemLists.emplace(name, list);
    }
}

bool ContentLoader::IsConditionMet(const XmlNode& node, const SPredefinedInfo& info)
{
    const std::string constant = AttributeText(
        XMLUtils::GetRequiredAttribute(node.first_attribute("constant"), __FILE__, __LINE__, "constant", "if"));
    const std::string resolved = ResolveConstant(constant, info.mStringConstants);
    return IsConditionMet(ArithmeticExpression::Evaluate(resolved, info.mNumericConstants));
}

std::string ContentLoader::CurrentFileStem(const SPredefinedInfo& info)
{
    return RemoveExtension(GetFileName(info.mCurrentFilePath));
}

} // namespace Orvessa::WrapperLib
