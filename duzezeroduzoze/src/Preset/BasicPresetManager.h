#pragma once
// The process-wide preset manager without controller: a synchronous loader and the table-backed
// parameter wrapper. The in-house editor checker builds editor descriptions against it.

#include "basictools/Singleton.h"
#include "duzezeroduzoze/src/Preset/IPresetManager.h"

namespace Orvessa::DuzeZeroduzOze {

class BasicPresetManager : public IPresetManager, public CSingleton<BasicPresetManager>
{
public:
    ~BasicPresetManager() override;
    bool IsSoundDesignMode() override { return mSoundDesignMode; }

private:
    friend class CSingleton<BasicPresetManager>;
    BasicPresetManager();

    bool mSoundDesignMode = false;
};

} // namespace Orvessa::DuzeZeroduzOze
