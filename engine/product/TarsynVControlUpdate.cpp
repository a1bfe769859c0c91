#include "engine/product/TarsynVProcessor.h"

namespace Orvessa::Processor {

void TarsynVProcessor::RebuildUnisonDetune() {}

bool TarsynVProcessor::UpdateControls(BlockSpec&)
{
    UpdateExpressionControls();
    return true;
}

} // namespace Orvessa::Processor
