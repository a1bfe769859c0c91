#include "wrapperlib/src/VST3/ControllerUIBuilder.h"

#include "wrapperlib/src/VST3/ControllerViewComp.h"

#include "duzezeroduzoze/src/widgets/Button.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "basictools/xml_tools/xml_tools.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace Orvessa::WrapperLib {

using LogText::Log;

using DuzeZeroduzOze::DeclarativeUI::SmartComponent;

namespace {

std::string AttributeOr(const XmlNode& element, const char* name, const std::string& fallback)
{
    const XmlAttribute* attribute = element.first_attribute(name);
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : fallback;
}

int IntAttributeOr(const XmlNode& element, const char* name, int fallback)
{
    const std::string text = AttributeOr(element, name, {});
    try
    {
        return text.empty() ? fallback : std::stoi(text);
    }
    catch (const std::exception&)
    {
        ORV_THROW("attribute " + std::string(name) + " is not a number: " + text);
    }
}

} // namespace

JucedUIBuilder::JucedUIBuilder(SmartComponent* root, uint32_t slot) : mRoot(root), mSlot(slot) {}

JucedUIBuilder::~JucedUIBuilder() = default;

bool JucedUIBuilder::BuildUI(const std::string& path, const std::string& /*instrumentName*/,
                             const std::string& sidePanelPath, int /*flag*/, int /*data*/)
{
    const std::string& document = sidePanelPath.empty() ? path : sidePanelPath;
    std::error_code error;
    if (document.empty() || !std::filesystem::is_regular_file(document, error))
    {
        mErrorText = "[XML] File not existing " + document;
        return false;
    }
    if (mRoot == nullptr)
        return false;
    try
    {
        XmlDocument xml;
        std::string text;
        const XmlNode* root = LoadXmlDocumentRoot(document, &xml, text, false);
        if (root == nullptr)
            ORV_THROW("no rootnode in " + document);
        mBaseWidth = IntAttributeOr(*root, "w", 0);
        mBaseHeight = IntAttributeOr(*root, "h", 0);
        mShared.mHosted = true;
        std::vector<Resolution> resolutions;
        for (const XmlNode* entry = root->first_node("resolution"); entry != nullptr;
             entry = entry->next_sibling("resolution"))
        {
            const std::string name = AttributeOr(*entry, "name", {});
            const float factor = std::stof(AttributeOr(*entry, "factor", "1"));
            if (name.empty() || !std::isfinite(factor) || factor <= 0.0f)
                ORV_THROW("a resolution needs a name and a positive factor");
            resolutions.push_back({ name, factor });
        }
        if (!resolutions.empty())
        {
            std::stable_sort(resolutions.begin(), resolutions.end(),
                             [](const Resolution& a, const Resolution& b) { return a.factor < b.factor; });
            mResolutions = std::move(resolutions);
        }
        ApplyResolution(mResolutions[static_cast<size_t>(std::max(0, CurrentResolutionIndex()))]);
        ReadColourConstants(*root);
        BuildComponents(*mRoot, *root);
    }
    catch (const std::exception& e)
    {
        mErrorText = "[XML] Error on parse file " + document + " : " + e.what();
        return false;
    }
    return true;
}

void JucedUIBuilder::BuildComponents(SmartComponent& parent, const XmlNode& element)
{
    for (const XmlNode* child = element.first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string kind(child->name(), child->name_size());
        if (kind != "panel" && kind != "button")
            continue;
        const std::string name = AttributeOr(*child, "name", {});
        std::unique_ptr<SmartComponent> owned;
        if (kind == "button")
            owned = std::make_unique<DuzeZeroduzOze::Button>(name);
        else
            owned = std::make_unique<SmartComponent>(name);
        SmartComponent* component = owned.get();
        parent.addAndMakeVisible(*component);
        parent.AddChild(std::move(owned));
        component->InitFromNode(child, mShared);
        // The owner recorded the child before the element placed it; layouts go by the record.
        component->UpdateChildEntryGeometry();
        if (!name.empty())
            mComponents[name] = component;
        BuildComponents(*component, *child);
    }
}

void JucedUIBuilder::ReadColourConstants(const XmlNode& root)
{
    for (const XmlNode* entry = root.first_node("color"); entry != nullptr; entry = entry->next_sibling("color"))
    {
        const std::string name = AttributeOr(*entry, "name", {});
        const std::string value = AttributeOr(*entry, "value", {});
        if (name.empty() || value.empty())
            ORV_THROW("a colour constant needs a name and a value");
        std::size_t used = 0;
        const unsigned long colour = std::stoul(value, &used, 16);
        if (used != value.size() || colour > 0xFFFFFFFFul)
            ORV_THROW("colour " + name + " is not an ARGB hex value: " + value);
        mColourConstants[name] = static_cast<uint32_t>(colour);
    }
}

void JucedUIBuilder::RegisterComponent(const std::string& name, SmartComponent* component)
{
    mComponents[name] = component;
}

uint32_t JucedUIBuilder::GetColourConstant(const std::string& name)
{
    return mColourConstants.try_emplace(name, 0u).first->second;
}

std::optional<double> JucedUIBuilder::GetNumberConstant(const std::string& name) const
{
    const auto it = mNumberConstants.find(name);
    return it != mNumberConstants.end() ? std::optional<double>(it->second) : std::nullopt;
}

void JucedUIBuilder::SetHosted(bool hosted)
{
    mShared.mHosted = hosted;
    if (hosted)
        mNumberConstants["__HOSTED__"] = 1;
    else
        mNumberConstants.erase("__HOSTED__");
}

SmartComponent* JucedUIBuilder::FindComponent(const std::string& name) const
{
    const auto it = mComponents.find(name);
    return it != mComponents.end() ? it->second : nullptr;
}

std::vector<std::string> JucedUIBuilder::GetResolutionNames() const
{
    std::vector<std::string> names;
    for (const Resolution& resolution : mResolutions)
        names.push_back(resolution.name);
    return names;
}

int JucedUIBuilder::CurrentResolutionIndex() const
{
    for (size_t i = 0; i < mResolutions.size(); ++i)
        if (mResolutions[i].name == mCurrentResolution)
            return static_cast<int>(i);
    return -1;
}

void JucedUIBuilder::ApplyResolution(const Resolution& resolution)
{
    mCurrentResolution = resolution.name;
    if (mRoot != nullptr && mBaseWidth > 0 && mBaseHeight > 0)
        mRoot->SetSize(static_cast<int>(std::lround(static_cast<float>(mBaseWidth) * resolution.factor)),
                        static_cast<int>(std::lround(static_cast<float>(mBaseHeight) * resolution.factor)));
}

bool JucedUIBuilder::SetResolution(const std::string& name)
{
    for (const Resolution& resolution : mResolutions)
        if (resolution.name == name)
        {
            ApplyResolution(resolution);
            return true;
        }
    Log("gui", CLog::kError, "Resolution " + name + " not found in UIBuilder");
    return false;
}

bool JucedUIBuilder::ZoomIn()
{
    const int index = CurrentResolutionIndex();
    if (index + 1 >= static_cast<int>(mResolutions.size()))
        return false;
    ApplyResolution(mResolutions[static_cast<size_t>(index + 1)]);
    return true;
}

bool JucedUIBuilder::ZoomOut()
{
    const int index = CurrentResolutionIndex();
    if (index <= 0)
        return false;
    ApplyResolution(mResolutions[static_cast<size_t>(index - 1)]);
    return true;
}

void JucedUIBuilder::ChooseSizeForDisplay()
{
    const juce::Displays::Display* display = nullptr;
    if (mRoot != nullptr && juce::Desktop::getInstance().getDisplays().displays.size() > 0)
        display = mRoot->isShowing() ? juce::Desktop::getInstance().getDisplays().getDisplayForRect(mRoot->getScreenBounds())
                                     : juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // Without a display the editor keeps its natural size.
    const Resolution* chosen = nullptr;
    for (const Resolution& resolution : mResolutions)
    {
        if (display == nullptr)
        {
            if (resolution.factor == 1.0f)
                chosen = &resolution;
            continue;
        }
        const juce::Rectangle<int> area = display->userArea;
        if (static_cast<float>(mBaseWidth) * resolution.factor <= static_cast<float>(area.getWidth())
            && static_cast<float>(mBaseHeight) * resolution.factor <= static_cast<float>(area.getHeight()))
            chosen = &resolution;
    }
    if (chosen == nullptr)
        chosen = &mResolutions.front();
    ApplyResolution(*chosen);
}

void JucedUIBuilder::OpenAboutBox()
{
    SmartComponent* about = FindComponent("AboutPanel");
    if (about == nullptr)
    {
        Log("gui", CLog::kError, "No component called AboutPanel");
        return;
    }
    about->setVisible(true);
    about->toFront(false);
}

} // namespace Orvessa::WrapperLib
