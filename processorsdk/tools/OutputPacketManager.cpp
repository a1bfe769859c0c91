#include "processorsdk/tools/OutputPacketManager.h"

#include "basictools/logging/CLog.h"

namespace Orvessa::Processor {

void LogDroppedOutputPackets(uint64_t dropped, const std::source_location& where)
{
    CLog::GetInstance()->LogMessage("audio_engine", CLog::kError, "OutputPacketManager buffer full : ", where.file_name(),
        ":", where.line(), " (", dropped, dropped == 1 ? " packet" : " packets", " dropped)");
}

template class OutputPacketManager<ParameterPacket>;
template class OutputPacketManager<DataPacket>;

} // namespace Orvessa::Processor
