#include "platform/nks/NKSPlugin.h"
#include "platform/nks/NKSHostExtension.h"

namespace nks {

DEF_CLASS_IID(INKS1Plugin)
DEF_CLASS_IID(INKSMetadataPlugin)
DEF_CLASS_IID(INKSHostExtension)

} // namespace nks
