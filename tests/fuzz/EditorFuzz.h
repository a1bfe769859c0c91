#pragma once
// What the editor library's fuzz targets share: JUCE started once without a display, the
// generated fonts and images as resources, a build context with constants of every kind, and
// the input read as an XML element.

#include "basictools/CException.h"
#include "basictools/xml_tools/XmlDocumentHolder.h"
#include "basictools/xml_tools/xml_tools.h"
#include "duzezeroduzoze/src/DeclarativeUI/SShared.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace EditorFuzz {

// Starts JUCE's message manager on the calling thread (once) and adds the generated resources.
void Initialise();

// A build context holding string, colour and number constants, some of them referring to others.
Orvessa::DuzeZeroduzOze::DeclarativeUI::SShared MakeShared();

// Initialise, then the input parsed as an XML document whose first node is an element, or null.
std::unique_ptr<Orvessa::XmlDocumentHolder> ParseElement(const uint8_t* data, std::size_t size);

// Every coordinate of the rectangle is a finite number.
template <typename T>
bool Finite(const juce::Rectangle<T>& r)
{
    return std::isfinite(static_cast<double>(r.getX())) && std::isfinite(static_cast<double>(r.getY()))
           && std::isfinite(static_cast<double>(r.getWidth())) && std::isfinite(static_cast<double>(r.getHeight()));
}

// Runs a reader; false when it refused its input with CException (the one way readers refuse).
template <typename F>
bool Attempt(F&& read)
{
    try
    {
        read();
        return true;
    }
    catch (const Orvessa::CException&)
    {
        return false;
    }
}

} // namespace EditorFuzz
