// Look-and-feel elements: an element read as a "lookandfeel" description either applies or
// throws CException. Included files ("xmlfile") are left out: the target reads no file.

#include "duzezeroduzoze/src/BaseLookAndFeel.h"
#include "tests/fuzz/EditorFuzz.h"

using namespace Orvessa;
using namespace Orvessa::DuzeZeroduzOze;

namespace {

void RemoveIncludes(XmlNode* node)
{
    for (XmlNode* child = node->first_node(); child != nullptr;)
    {
        XmlNode* next = child->next_sibling();
        if (child->type() == rapidxml::node_element && std::string_view(child->name(), child->name_size()) == "xmlfile")
            node->remove_node(child);
        else
            RemoveIncludes(child);
        child = next;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const auto holder = EditorFuzz::ParseElement(data, size);
    if (!holder)
        return 0;
    RemoveIncludes(holder->GetRoot());
    DeclarativeUI::SShared shared = EditorFuzz::MakeShared();
    BaseLookAndFeel look("fuzz");
    EditorFuzz::Attempt([&] { look.InitFromXML(holder->GetRoot(), shared); });
    return 0;
}
