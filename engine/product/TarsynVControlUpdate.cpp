#include "engine/product/TarsynVProcessor.h"

namespace Orvessa::Processor {

bool TarsynVProcessor::UpdateControls(BlockSpec&)
{
    UpdateExpressionControls();
    return true;
}

} // namespace Orvessa::Processor
