#include "engine/product/TarsynVProcessor.h"

namespace Orvessa::Processor {

void TarsynVProcessor::ResetExpressionState() {}

void TarsynVProcessor::UpdateExpressionControls() {}

void TarsynVProcessor::ProcessExpression(BlockSpec&) {}

} // namespace Orvessa::Processor
