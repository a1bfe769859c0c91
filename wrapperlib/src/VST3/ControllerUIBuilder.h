#pragma once
// The editor builder of one instrument slot, in the least form the controller needs: it reads
// the description's size, resolution list, colour constants and nested "panel" and "button"
// elements into components under the root component, and keeps the text of a failed build for
// the user.

#include "duzezeroduzoze/src/DeclarativeUI/SShared.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {
class ISmartComponentListener;
class SmartComponent;
}

namespace Orvessa::WrapperLib {

class JucedBaseView;
class JucedViewComp;
class SamplesManager;

class JucedUIBuilder
{
public:
    // `root`: the main editor's root component, or a part's root under its slot view.
    JucedUIBuilder(DuzeZeroduzOze::DeclarativeUI::SmartComponent* root, uint32_t slot);
    virtual ~JucedUIBuilder();

    // Builds the description at `path` (or the side panel's, when given) under the root
    // component. A missing or malformed file leaves its error text and answers false.
    virtual bool BuildUI(const std::string& path, const std::string& instrumentName, const std::string& sidePanelPath,
                         int flag, int data);
    const std::string& GetErrorText() const { return mErrorText; }
    void SetErrorText(const std::string& text) { mErrorText = text; }
    uint32_t GetSlot() const { return mSlot; }

    // A component the description named; null when there is none.
    DuzeZeroduzOze::DeclarativeUI::SmartComponent* FindComponent(const std::string& name) const;
    const std::map<std::string, DuzeZeroduzOze::DeclarativeUI::SmartComponent*>& GetComponents() const
    {
        return mComponents;
    }

    // Resolutions, from the smallest to the largest size factor; "100%" when the description
    // names none.
    std::vector<std::string> GetResolutionNames() const;
    const std::string& GetCurrentResolution() const { return mCurrentResolution; }
    // Logged and false for an unknown name.
    bool SetResolution(const std::string& name);
    bool ZoomIn();
    bool ZoomOut();
    // The largest resolution the display that shows the editor can hold.
    void ChooseSizeForDisplay();
    // Shows the "AboutPanel" component.
    void OpenAboutBox();

    // ---- what a part's editor build and unload use ----
    // Puts a component of another tree into this builder's table, as the main editor's root.
    void RegisterComponent(const std::string& name, DuzeZeroduzOze::DeclarativeUI::SmartComponent* component);
    // The description's "color" constants; a name it does not define reads as 0 and is kept so.
    uint32_t GetColourConstant(const std::string& name);
    bool HasColourConstant(const std::string& name) const { return mColourConstants.count(name) != 0; }
    void SetNumberConstant(const std::string& name, double value) { mNumberConstants[name] = value; }
    std::optional<double> GetNumberConstant(const std::string& name) const;
    // Published as the built-in constant "__HOSTED__".
    void SetHosted(bool hosted);
    // The description's GUI actions by name; none are built yet.
    const std::map<std::string, DuzeZeroduzOze::DeclarativeUI::ISmartComponentListener*>& GetActions() const
    {
        return mActions;
    }
    std::string mBaseFolder;
    SamplesManager* mSamplesManager = nullptr;
    bool mRecordUsedComponents = true;

    // Set by the controller before a build.
    bool mNksHost = false;
    bool mCaseCheck = false;
    int32_t mLoadMode = 2;
    bool mStandalone = false;
    int32_t mHostFamily = 0;
    JucedBaseView* mView = nullptr;

private:
    struct Resolution
    {
        std::string name;
        float factor = 1.0f;
    };
    void ApplyResolution(const Resolution& resolution);
    // The "panel" and "button" children of `element`, owned by `parent`, and theirs in turn.
    void BuildComponents(DuzeZeroduzOze::DeclarativeUI::SmartComponent& parent, const XmlNode& element);
    void ReadColourConstants(const XmlNode& root);
    int CurrentResolutionIndex() const;

    DuzeZeroduzOze::DeclarativeUI::SmartComponent* mRoot;
    uint32_t mSlot;
    std::string mErrorText;
    DuzeZeroduzOze::DeclarativeUI::SShared mShared;
    std::map<std::string, DuzeZeroduzOze::DeclarativeUI::SmartComponent*> mComponents;
    std::map<std::string, uint32_t> mColourConstants;
    std::map<std::string, double> mNumberConstants;
    std::map<std::string, DuzeZeroduzOze::DeclarativeUI::ISmartComponentListener*> mActions;
    std::vector<Resolution> mResolutions { { "100%", 1.0f } };
    std::string mCurrentResolution = "100%";
    int mBaseWidth = 0;
    int mBaseHeight = 0;
};

} // namespace Orvessa::WrapperLib
