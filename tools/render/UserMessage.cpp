#include "tools/render/UserMessage.h"

#include "basictools/CException.h"

#include <cctype>

namespace Orvessa::RenderTool {

std::string UserMessage(const std::exception& error)
{
    std::string text = error.what();
    if (dynamic_cast<const CException*>(&error) == nullptr)
        return text;
    // The location is appended as "(" file ":" line ")".
    const size_t open = text.rfind('(');
    const size_t colon = text.rfind(':');
    if (open == std::string::npos || colon == std::string::npos || colon < open || text.back() != ')')
        return text;
    for (size_t i = colon + 1; i + 1 < text.size(); ++i)
    {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return text;
    }
    text.erase(open);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace Orvessa::RenderTool
