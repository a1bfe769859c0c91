// The item-list reader (with the mapping-table and mapping readers beside it) on arbitrary
// description text: every top-level child is read as a named item list or as a parameter's
// mapping; each read either succeeds or throws CException (a mapping table's own
// std::invalid_argument included), and every list read keeps its texts and values parallel and
// within the documented limits.

#include "basictools/CException.h"
#include "basictools/xml_tools/XmlDocumentHolder.h"
#include "basictools/xml_tools/xml_tools.h"
#include "tests/fuzz/FuzzCheck.h"
#include "wrapperlib/src/OrvessaProcessor/ContentLoader.h"
#include "wrapperlib/src/OrvessaProcessor/ReadItemListNodes.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

using namespace Orvessa;
using namespace Orvessa::WrapperLib;

namespace {

void CheckList(const ItemList& list)
{
    TARSYN_FUZZ_CHECK(list.mTexts.size() == list.mValues.size());
    TARSYN_FUZZ_CHECK(list.mTexts.size() <= ContentLoader::kMaxItemCount);
}

void ReadChild(const XmlNode& child, ContentLoader::SPredefinedInfo& info)
{
    const std::string_view name(child.name(), child.name_size());
    if (name == "item_list")
    {
        const XmlAttribute* listName = child.first_attribute("name");
        const std::string key = listName != nullptr ? std::string(listName->value(), listName->value_size()) : "";
        ItemList* list
            = ContentLoader::ReadUnversionnedItemList(child, info, key, child.first_attribute("strict") != nullptr);
        TARSYN_FUZZ_CHECK(list != nullptr);
        CheckList(*list);
        if (!key.empty())
            info.mItemLists.emplace(key, list);
    }
    else if (name == "param")
    {
        ContentLoader::ReadMapping(child, info, "param");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::unique_ptr<XmlDocumentHolder> holder;
    try
    {
        holder = ParseXmlString(std::string(reinterpret_cast<const char*>(data), size), false);
    }
    catch (const CException&)
    {
        return 0;
    }
    const XmlNode* root = holder->GetRoot();
    if (root == nullptr)
        return 0;

    ParameterDescriptors descriptors;
    ContentLoader::SPredefinedInfo info;
    info.mParameterDescriptors = &descriptors;
    info.mNumericConstants = { { "N", 3.0 }, { "ON", 1.0 }, { "OFF", 0.0 }, { "HALF", 0.5 }, { "BIG", 3e9 } };
    info.mStringConstants = { { "yes", "ON" }, { "no", "OFF" }, { "$(n)", "N" } };
    try
    {
        ContentLoader::ReadMappingTables(*root, info);
    }
    catch (const CException&)
    {
    }
    catch (const std::invalid_argument&)
    {
    }
    for (const XmlNode* child = root->first_node(); child != nullptr; child = child->next_sibling())
    {
        try
        {
            ReadChild(*child, info);
        }
        catch (const CException&)
        {
        }
    }
    for (const auto& [key, list] : info.mItemLists)
        CheckList(*list);
    return 0;
}
