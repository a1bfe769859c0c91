#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"

#include "basictools/resources/Resources.h"
#include "basictools/xml_tools/XmlDocumentHolder.h"
#include "duzezeroduzoze/src/OColour.h"
#include "duzezeroduzoze/src/OFont.h"
#include "duzezeroduzoze/src/OLookAndFeel.h"
#include "duzezeroduzoze/src/OrvessaImageManager.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace EditorTest {

namespace {

class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        Orvessa::Resources::GetInstance()->AddNewResourcesPath(ResourcesFolder() + "/");
    }
    void TearDown() override
    {
        // The editor's singletons hold JUCE objects: they go before JUCE does.
        using namespace Orvessa::DuzeZeroduzOze;
        OLookAndFeel::DestroyInstance();
        OrvessaImageManager::DestroyInstance();
        OFont::DestroyInstance();
        OColour::DestroyInstance();
        juce::ImageCache::releaseUnusedImages();
        mJuce.reset();
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce;
};

const bool kRegistered = [] {
#ifndef TARSYN_DISPLAY_TESTS
    // Headless tests must not depend on a display being there.
    unsetenv("DISPLAY");
#endif
    ::testing::AddGlobalTestEnvironment(new Environment);
    return true;
}();

} // namespace

std::string ResourcesFolder()
{
    return TARSYN_GUI_RESOURCES_DIR;
}

std::string ResourcePath(const std::string& relative)
{
    return ResourcesFolder() + "/" + relative;
}

Xml::Xml(std::string text)
    : mHolder(Orvessa::ParseXmlString(std::move(text), true))
{
}

Xml::~Xml() = default;

const Orvessa::XmlNode* Xml::Root() const
{
    return mHolder->GetRoot();
}

const Orvessa::XmlNode* Xml::Child(const char* name) const
{
    return Root()->first_node(name);
}

std::string WithoutLocation(const std::string& text)
{
    const size_t open = text.rfind('(');
    return open == std::string::npos ? text : text.substr(0, open);
}

juce::uint32 Pixel(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getARGB();
}

} // namespace EditorTest
