#include "duzezeroduzoze/src/Preset/BasicPresetManager.h"

#include "duzezeroduzoze/src/Preset/BasicPresetParamWrapper.h"

namespace Orvessa::DuzeZeroduzOze {

BasicPresetManager::BasicPresetManager() : IPresetManager(std::make_unique<PresetLoader>(*this))
{
    SetPresetParamWrapper(std::make_unique<BasicPresetParamWrapper>());
}

BasicPresetManager::~BasicPresetManager() = default;

} // namespace Orvessa::DuzeZeroduzOze
