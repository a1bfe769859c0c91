#include "duzezeroduzoze/src/Preset/PresetDataId.h"

namespace Orvessa::DuzeZeroduzOze {

PresetDataId::PresetDataId(std::string packName, std::string presetName, std::string type, std::string soundDesigner,
                           int32_t mode)
    : mName(std::move(presetName)),
      mBankName(std::move(packName)),
      mSoundDesigner(std::move(soundDesigner)),
      mMode(mode),
      mType(std::move(type))
{
}

} // namespace Orvessa::DuzeZeroduzOze
