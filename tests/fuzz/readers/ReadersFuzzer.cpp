// The description readers on an arbitrary element: constants defined by its "constant" children,
// then every attribute read as text, boolean and bounded number of each type. Each read gives a
// value (finite for floating point, within the maximum) or throws CException.

#include "basictools/CException.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"
#include "tests/fuzz/EditorFuzz.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cmath>
#include <limits>
#include <string>

using namespace Orvessa;
using namespace Orvessa::DuzeZeroduzOze;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const auto holder = EditorFuzz::ParseElement(data, size);
    if (!holder)
        return 0;
    const XmlNode* root = holder->GetRoot();
    DeclarativeUI::SShared shared = EditorFuzz::MakeShared();
    for (const XmlNode* child = root->first_node("constant"); child != nullptr; child = child->next_sibling("constant"))
        EditorFuzz::Attempt([&] {
            const std::string name = XMLUtils::GetAttributeString("name", child, nullptr, "");
            const std::string value = XMLUtils::GetAttributeString("value", child, nullptr, "");
            XMLUtils::AddStringConstant(shared, name, value, true);
        });
    const XmlNode* style = root->first_node("style");
    for (const XmlAttribute* a = root->first_attribute(); a != nullptr; a = a->next_attribute())
    {
        const std::string name(a->name(), a->name_size());
        const std::string_view value(a->value(), a->value_size());
        EditorFuzz::Attempt([&] { XMLUtils::GetStringAttribute(shared, name, root, style, ""); });
        EditorFuzz::Attempt([&] { shared.SubstituteLeniently(value); });
        EditorFuzz::Attempt([&] { XMLUtils::GetBoolValue(value, "fuzz", name, shared.mNumberConstants); });
        EditorFuzz::Attempt([&] {
            TARSYN_FUZZ_CHECK(std::isfinite(XMLUtils::EvaluateNumber(shared, value)));
        });
        EditorFuzz::Attempt([&] {
            TARSYN_FUZZ_CHECK(XMLUtils::GetAttribute<int>(name, root, style, 0, shared.mNumberConstants, 1000) <= 1000);
        });
        EditorFuzz::Attempt([&] { XMLUtils::GetAttribute<unsigned>(name, root, style, 0u, shared.mNumberConstants, 4000000000u); });
        EditorFuzz::Attempt([&] { XMLUtils::GetAttribute<uint64_t>(name, root, style, uint64_t(0), shared.mNumberConstants, ~uint64_t(0)); });
        EditorFuzz::Attempt([&] {
            const float f = XMLUtils::GetAttribute<float>(name, root, style, 0.0f, shared.mNumberConstants,
                                                          std::numeric_limits<float>::max());
            TARSYN_FUZZ_CHECK(std::isfinite(f));
        });
        EditorFuzz::Attempt([&] {
            const double d = XMLUtils::GetAttribute<double>(name, root, style, 0.0, shared.mNumberConstants, 1e300);
            TARSYN_FUZZ_CHECK(std::isfinite(d) && d <= 1e300);
        });
    }
    return 0;
}
