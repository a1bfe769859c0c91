#pragma once
// The text of an error as the tool's user should read it: a CException's message without the
// source location it carries for developers.

#include <exception>
#include <string>

namespace Orvessa::RenderTool {

std::string UserMessage(const std::exception& error);

} // namespace Orvessa::RenderTool
