#include "platform/nks/NKSPlugin.h"

namespace nks {

DEF_CLASS_IID(INKS1Plugin)
DEF_CLASS_IID(INKSMetadataPlugin)

} // namespace nks
