#pragma once
// The editor builder of one instrument slot, in the least form the controller needs: it reads
// the description's size, resolution list and "panel" elements into plain components under the
// root component, and keeps the text of a failed build for the user.

#include "duzezeroduzoze/src/DeclarativeUI/SShared.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {
class SmartComponent;
}

namespace Orvessa::WrapperLib {

class JucedBaseView;
class JucedViewComp;

class JucedUIBuilder
{
public:
    JucedUIBuilder(JucedViewComp* root, uint32_t slot);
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
    int CurrentResolutionIndex() const;

    JucedViewComp* mRoot;
    uint32_t mSlot;
    std::string mErrorText;
    DuzeZeroduzOze::DeclarativeUI::SShared mShared;
    std::map<std::string, DuzeZeroduzOze::DeclarativeUI::SmartComponent*> mComponents;
    std::vector<Resolution> mResolutions { { "100%", 1.0f } };
    std::string mCurrentResolution = "100%";
    int mBaseWidth = 0;
    int mBaseHeight = 0;
};

} // namespace Orvessa::WrapperLib
