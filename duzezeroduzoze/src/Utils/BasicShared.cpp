#include "duzezeroduzoze/src/Utils/BasicShared.h"

namespace Orvessa::DuzeZeroduzOze {

std::string BasicShared::GetItemList(const std::string& text)
{
    return Substitute(text);
}

std::string BasicShared::Substitute(std::string_view text) const
{
    return mDollarSyntax ? ExpandConstants(text, mStringConstants) : ResolveConstant(text, mStringConstants);
}

std::string BasicShared::SubstituteLeniently(std::string_view text) const
{
    return mDollarSyntax ? ExpandKnownConstants(text, mStringConstants) : ResolveConstant(text, mStringConstants);
}

} // namespace Orvessa::DuzeZeroduzOze
