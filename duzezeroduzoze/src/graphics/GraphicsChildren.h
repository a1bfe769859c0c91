#pragma once
// Turns the children of a component's "graphics" element into the drawables the component owns
// and paints: "drawable", "line" and "drawable-image".

#include "duzezeroduzoze/src/graphics/IDrawable.h"

#include <memory>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

// Each child, in document order, gets the area (0, 0, width, height), reads its attributes with
// its bounds and gets `handler` as its repaint handler. An unknown element name or a missing
// "title" throws CException.
std::vector<std::unique_ptr<IDrawable>> ReadGraphicsChildren(const XmlNode* graphics, DeclarativeUI::SShared& shared,
                                                             float width, float height,
                                                             IDrawable::RepaintHandler* handler);
// The same, appending each drawable to `into` as soon as it is read, so that those read before
// a fault stay.
void ReadGraphicsChildren(const XmlNode* graphics, DeclarativeUI::SShared& shared, float width, float height,
                          IDrawable::RepaintHandler* handler, std::vector<std::unique_ptr<IDrawable>>& into);

} // namespace Orvessa::DuzeZeroduzOze
