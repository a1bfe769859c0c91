#pragma once
// What the editor library's tests share: the generated resources, a JUCE message manager on the
// test thread, and small helpers to build XML elements and read pixels.

#include "basictools/xml_tools/xml_tools.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace EditorTest {

// The folder of the generated fonts and images.
std::string ResourcesFolder();
// A file of the generated resources.
std::string ResourcePath(const std::string& relative);

// An XML element parsed from a text that the object keeps alive.
class Xml
{
public:
    explicit Xml(std::string text);
    ~Xml();
    const Orvessa::XmlNode* Root() const;
    // The first child element of the root with that name.
    const Orvessa::XmlNode* Child(const char* name) const;

private:
    std::unique_ptr<Orvessa::XmlDocumentHolder> mHolder;
};

// The message thrown by `f` (std::exception text), or "(no exception)".
template <typename F>
std::string Thrown(F&& f)
{
    try
    {
        f();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "(no exception)";
}

// A CException text without the "(file:line)" that ends it.
std::string WithoutLocation(const std::string& text);

// ARGB of a pixel of an image.
juce::uint32 Pixel(const juce::Image& image, int x, int y);

} // namespace EditorTest
