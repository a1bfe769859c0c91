#pragma once
// Reads the child nodes of one item-list description into an ItemList: plain items, generated
// ranges, references to named lists and <if> blocks, numbering items without explicit values.

#include "basictools/xml_tools/xml_tools.h"
#include "wrapperlib/src/OrvessaProcessor/ContentLoader.h"
#include "wrapperlib/src/OrvessaProcessor/ItemList.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Orvessa::WrapperLib {

class ReadItemListNodes
{
public:
    // Longest text an item may show.
    static constexpr std::size_t kMaxItemTextLength = 256;

    // `counter` is the value the next item without "processorvalue" gets; it carries over
    // between calls and into and out of <if> blocks. Every argument must outlive the reader.
    ReadItemListNodes(ContentLoader::SPredefinedInfo& info, std::string_view listName, ItemList& list,
                      int32_t& counter, bool processorValuesRequired);

    // Reads every child of `node` in document order; children of other names are ignored.
    void operator()(const XmlNode& node);

private:
    void ReadItem(const XmlNode& item);
    void ReadCondition(const XmlNode& condition);
    void ReadReference(const XmlNode& reference);
    int32_t ReadProcessorValue(const XmlNode& item, const XmlAttribute& attribute) const;

    ContentLoader::SPredefinedInfo& mInfo;
    std::string_view mListName;
    ItemList& mList;
    int32_t& mCounter;
    const bool mProcessorValuesRequired;
};

} // namespace Orvessa::WrapperLib
