#include "engine/modulation/FunctionTool.h"

namespace Orvessa::dsp {

// The two sizes the engine uses are built once here.
template class FunctionTool<4, false>;
template class FunctionTool<12, false>;

} // namespace Orvessa::dsp
