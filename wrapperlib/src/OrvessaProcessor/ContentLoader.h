#pragma once
// Reader of an instrument's engine contents description: the processors and the engine library
// that holds them, constants, item lists, mapping tables, included files and every parameter,
// read into the process-wide processor descriptors and the instrument's parameter descriptors.

#include "basictools/CException.h"
#include "basictools/MultiThreadLoader.h"
#include "basictools/math/mapping/PotardMappingValue.h"
#include "basictools/stlutils/utils.h"
#include "basictools/xml_tools/XmlDocumentHolder.h"
#include "basictools/xml_tools/xml_tools.h"
#include "wrapperlib/src/Macros/ArithmeticExpression.h"
#include "wrapperlib/src/OrvessaProcessor/ItemList.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"

#include <tsl/robin_map.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Orvessa::WrapperLib {

class ParameterDescriptors;
class ContentLoader;

// The file name of an engine library: "lib" + name + this platform's extension.
std::string EngineLibraryFileName(std::string_view libraryName);

class ContentLoader : public MultiThreadLoader
{
public:
    // The reading state of one description document, handed to every reader.
    struct SPredefinedInfo
    {
        // Named item lists, including the generated ones under their "__From..." keys. The lists
        // belong to the parameter descriptions.
        tsl::robin_map<std::string, ItemList*, TransparentStringHash, std::equal_to<>> mItemLists;
        NumericConstants mNumericConstants;
        ConstantsMap mStringConstants;
        // Included documents of this read, by canonical path; parsed once per read.
        std::map<std::string, std::unique_ptr<XmlDocumentHolder>> mIncludedDocuments;
        // The document whose relative include paths are being resolved.
        std::string mCurrentFilePath;
        // Where new item lists and mapping tables are kept; not owned.
        ParameterDescriptors* mParameterDescriptors = nullptr;
        // The loader whose CreateMapping builds named mappings; may be null.
        ContentLoader* mLoader = nullptr;

        // The list registered under exactly `name`, or null.
        ItemList* FindItemList(std::string_view name) const;
    };

    // The naming context a parameter container is expanded under.
    struct SNamingContext
    {
        std::string mNamePrefix;
        std::string mDisplayPrefix;
        std::string mProcessorNamePrefix;
        bool mJoin = true;
        bool mNoPrefix = false;
        std::string mDefaultParentGroup;
        std::string mDefaultGroup;
    };

    // The reading state of the "vst" and "internal" elements.
    class ParametersParsingHelper
    {
    public:
        ParametersParsingHelper(ParameterDescriptors* descriptors, bool vstList, bool fullMode,
                                bool allowAssignableInternal, bool midiAssignableByDefault);
        virtual ~ParametersParsingHelper();
        // Called for every parameter read from the document, before it is inserted.
        virtual void OnParamRead(ParamDescriptor& descriptor, const XmlNode& node);

        ParameterDescriptors* mDescriptors;
        // Parameters each container produces, from the count pass.
        std::unordered_map<const XmlNode*, uint32_t> mCounts;
        bool mVstList;
        bool mFullMode;
        bool mAllAutomatableSoFar = true;
        bool mAllowAssignableInternal;
        bool mMidiAssignableByDefault;
        std::string mMainProcessorName;
        // The host application's name, for the host-specific flag rules.
        std::string mHostName;
    };

    // Most items one list may hold: generated ranges and merges past it are refused, so a
    // description cannot make the plug-in allocate without bound.
    static constexpr std::size_t kMaxItemCount = 100000;
    // Most parameters one container may produce, for the same reason.
    static constexpr uint32_t kMaxParameterCount = 1000000;
    // VST and internal entries the loader reserves beyond the document's own.
    static constexpr uint32_t kReservedVstEntries = 94;
    static constexpr uint32_t kMidiCCHelperEntries = 16 * 130;
    static constexpr uint32_t kReservedInternalEntries = 63;

    ContentLoader(uint32_t instrumentId, bool fullMode, std::vector<std::string> midiControllerNames);
    ~ContentLoader() override;

    // Reads the document at `path` once per process, whatever spelling of the path names it
    // (later calls answer the first result, unless the instrument's descriptors were removed
    // since): 1 on success, 2 on failure, logged.
    int32_t Load(const std::string& path, const std::string& hostName);
    // The instrument's descriptors; throws std::out_of_range when it has none.
    ParameterDescriptors& GetParameterDescriptors() const;
    const std::string& GetMainProcessorName() const { return mMainProcessorName; }

    // --- document parts, usable on their own -------------------------------------------------

    // Reads the first "constants" child of `node`; false when it met an unsupported element.
    static bool ParseConstants(const XmlNode& node, SPredefinedInfo& info);
    static bool AddNumericConstant(NumericConstants& constants, const std::string& name, double value);
    // Resolves the node's "filename" against the current file and parses it once per read.
    static XmlDocumentHolder& LoadIncludedXmlFile(const XmlNode& node, SPredefinedInfo& info, std::string& absolutePath);
    // Every "item_list" child of `root`; with `clear`, the names of an earlier read are dropped.
    static void ReadItemLists(const XmlNode& root, SPredefinedInfo& info, bool clear);

    // The list an item-list element describes: the named list itself for a lone reference, the
    // shared generated list for a lone range, else a new list read item by item. With
    // `processorValuesRequired`, an item without "processorvalue" in a list that has explicit
    // values is refused instead of warned about.
    static ItemList* ReadUnversionnedItemList(const XmlNode& node, SPredefinedInfo& info, std::string_view listName,
                                              bool processorValuesRequired);

    // Expands an "item" node with "from" ("to" and optional "text", or "nb" and optional "step")
    // into `list`, or, without a list, into the shared list of the range's key. `counter` is the
    // value of the next automatic item, before and after. `listName` starts every error message.
    static ItemList* GetPrecomputedFromToList(ItemList* list, const XmlNode& node, std::string_view listName,
                                              SPredefinedInfo& info, int32_t& counter);

    // Appends `source` to `target`, continuing the target's automatic numbering. Lists with
    // explicit values are refused.
    static void AppendItemList(ItemList& target, const ItemList& source);

    // Registers every "mapping-table" child of `description` as a table mapping of the
    // parameter descriptions.
    static void ReadMappingTables(const XmlNode& description, SPredefinedInfo& info);

    // The mapping that the attributes of a node describe, or none when the node has no mapping
    // attribute. `parameterName` names the parameter in required-attribute errors.
    static std::optional<MappingTools::PotardMappingValue> ReadMapping(const XmlNode& node, const SPredefinedInfo& info,
                                                                       std::string_view parameterName = {});

    // The processor value after the last one of `list` (0 for an empty list); refused when it
    // would leave the 32-bit range, with `context` starting the message.
    static int32_t ValueAfterLast(const ItemList& list, std::string_view context);

    // Whether an <if> block is read: its evaluated condition, truncated, must be 0 or 1.
    static bool IsConditionMet(double value)
    {
        const double truncated = std::trunc(value);
        if (truncated == 0.0)
            return false;
        if (truncated == 1.0)
            return true;
        ORV_THROW("<if>: constant must evaluate to 0 or 1.");
    }
    // The "constant" of an <if> node, resolved and evaluated.
    static bool IsConditionMet(const XmlNode& node, const SPredefinedInfo& info);

    // One "param" element read into a descriptor (nothing inserted).
    static ParamDescriptor ReadParam(const XmlNode& node, SPredefinedInfo& info, const ParametersParsingHelper& helper,
                                     const SNamingContext& context);
    // Every parameter of a container, expanded and inserted in order.
    static void ReadAndInsertParamsTags(const XmlNode& container, SPredefinedInfo& info,
                                        ParametersParsingHelper& helper, const SNamingContext& context);
    // The number of parameters the container will produce, recorded for it and every container
    // below it.
    static uint32_t CountParamsTags(const XmlNode& container, std::unordered_map<const XmlNode*, uint32_t>& counts,
                                    SPredefinedInfo& info);
    static void InsertParamDescriptor(ParametersParsingHelper& helper, ParamDescriptor&& descriptor);
    static void InsertParamDescriptor(ParametersParsingHelper& helper, const ParamDescriptor& descriptor);
    // Replaces every "IDX_<block>" of `text` by that block's instance number in `blockPath`,
    // plus `offset`.
    static std::string ReplaceBlockIndexes(std::string_view text, std::string_view blockPath, int32_t offset);

    // The controller's mandatory-parameter check of the last read step; public for tests.
    bool CheckOrvessaMandatoryParameterDescriptors();

protected:
    int32_t LoadItem(void* argument) override;
    bool IsItemGone() const override;

    // Reads the document; 1 on success, 2 on failure.
    virtual int32_t ReadContent(const std::string& hostName);
    // The mapping a name stands for; a product may supply its own mappings by name.
    virtual MappingTools::PotardMappingValue CreateMapping(const std::string& name);
    virtual void OnMappingTablesRead(SPredefinedInfo& info);
    virtual void OnConstantsRead(NumericConstants& constants);
    virtual std::unique_ptr<ParametersParsingHelper> CreateParametersParsingHelper(ParameterDescriptors* descriptors,
        bool vstList, bool fullMode, bool allowAssignableInternal, bool midiAssignableByDefault);

private:
    friend struct SPredefinedInfo;

    void ReadDocument(const XmlNode& root);
    void ReadProcessorNode(const XmlNode& node, bool onlyOne);
    void InitVstReservedParams(const XmlNode& root);
    void AddReservedVstParams(ParametersParsingHelper& helper);
    void AddInternalParams(ParametersParsingHelper& helper);
    // The main processor record; "No main processor !" when there is none.
    int32_t MainProcessorId() const;
    static std::string CurrentFileStem(const SPredefinedInfo& info);

    uint32_t mInstrumentId;
    bool mFullMode;
    std::vector<std::string> mMidiControllerNames;
    SPredefinedInfo mPredefinedInfo;
    ParameterDescriptors* mParameterDescriptors = nullptr;
    const XmlNode* mRootNode = nullptr;
    std::string mHostName;
    std::string mMainProcessorName;
    // Processor names this read has declared; another document's are reused, not redeclared.
    std::set<std::string> mProcessorsOfThisRead;
    bool mKelmoraParams = true;
    bool mAllowAssignableInternalParam = false;
    bool mMidiAssignableByDefault = true;
};

} // namespace Orvessa::WrapperLib
