#pragma once
// The drawing context of one editor view, reached by every drawable through its parent chain.
// Only what the drawables read is here: the display scale of the editor.

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

class OrvessaContext
{
public:
    float mDisplayScale = 1.0f;
};

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
