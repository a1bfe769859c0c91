// Colour and gradient texts of descriptions: every text gives a colour or gradient, or throws
// CException; gradient positions and directions are finite.

#include "duzezeroduzoze/src/OColour.h"
#include "duzezeroduzoze/src/graphics/Gradient.h"
#include "tests/fuzz/EditorFuzz.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cmath>
#include <string>

using namespace Orvessa::DuzeZeroduzOze;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    EditorFuzz::Initialise();
    static const DeclarativeUI::SShared shared = EditorFuzz::MakeShared();
    const std::string text(reinterpret_cast<const char*>(data), size);
    EditorFuzz::Attempt([&] {
        OColour::GetColour(shared, text);
    });
    EditorFuzz::Attempt([&] {
        OColour::ParseColourValue(text);
    });
    EditorFuzz::Attempt([&] {
        for (const Gradient::Stop& stop : Gradient::ParseGradientColours(text, &shared))
            TARSYN_FUZZ_CHECK(std::isfinite(stop.position));
    });
    EditorFuzz::Attempt([&] {
        for (const float value : Gradient::ParseGradientDirection(text, "fuzz"))
            TARSYN_FUZZ_CHECK(std::isfinite(value));
    });
    return 0;
}
