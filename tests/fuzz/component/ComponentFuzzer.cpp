// Component elements: an element read by a fresh component under a parent and a drawing context,
// as the editor's build does. Reading gives values or throws CException; whatever was read, the
// component's bounds, painting area, excluded region and drawables stay finite, and the parent's
// next layout and a repaint of the painted area neither crash nor hang.

#include "duzezeroduzoze/src/DeclarativeUI/OrvessaContext.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"
#include "tests/fuzz/EditorFuzz.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace Orvessa;
using namespace Orvessa::DuzeZeroduzOze;

using EditorFuzz::Finite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const auto holder = EditorFuzz::ParseElement(data, size);
    if (!holder)
        return 0;
    const XmlNode* node = holder->GetRoot();
    DeclarativeUI::SShared shared = EditorFuzz::MakeShared();
    DeclarativeUI::OrvessaContext context;
    context.mDisplayScale = 1.5f;

    DeclarativeUI::SmartComponent earlier("earlier");
    shared.mComponents["earlier"] = &earlier;
    DeclarativeUI::SmartComponent parent("parent");
    parent.SetContext(&context);
    parent.setSize(200, 100);
    auto child = std::make_unique<DeclarativeUI::SmartComponent>("c");
    DeclarativeUI::SmartComponent& component = *child;
    component.setSize(64, 48);
    parent.addAndMakeVisible(component);
    EditorFuzz::Attempt([&] { component.InitFromNode(node, shared); });
    parent.AddChild(std::move(child));

    TARSYN_FUZZ_CHECK(Finite(component.getBounds()));
    TARSYN_FUZZ_CHECK(Finite(component.GetPaintBounds()));
    TARSYN_FUZZ_CHECK(Finite(component.GetExcludedRegion()));
    TARSYN_FUZZ_CHECK(Finite(component.GetExtendedPaintingBounds()));
    TARSYN_FUZZ_CHECK(Finite(component.GetEffectiveBounds()));
    for (const auto& drawable : component.GetExtraDrawables())
        TARSYN_FUZZ_CHECK(Finite(drawable->GetEffectiveBounds()));

    parent.setSize(300, 150);
    component.RepaintPaintedArea();
    TARSYN_FUZZ_CHECK(Finite(component.getBounds()));
    return 0;
}
