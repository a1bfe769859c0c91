#pragma once
// The product's controller: the base controller of instrument 72.

#include "wrapperlib/src/VST3/BaseController.h"

namespace Orvessa::Tarsyn {

class TarsynController : public WrapperLib::BaseController
{
public:
    using BaseController::BaseController;
    ~TarsynController() override;
};

} // namespace Orvessa::Tarsyn
