#include "wrapperlib/src/VST3/TarsynController.h"

namespace Orvessa::Tarsyn {

TarsynController::~TarsynController() = default;

} // namespace Orvessa::Tarsyn
