#include "device/shell/window/ToolHandOff.h"

#include <cstddef>

void ToolHandOff::fill(HandOff kind, Maker maker)
{
    makers_[static_cast<std::size_t>(kind)] = std::move(maker);
}

HandedOffTool* ToolHandOff::make(HandOff kind, QWidget& owner) const
{
    const Maker& maker = makers_[static_cast<std::size_t>(kind)];
    return maker ? maker(owner) : nullptr;
}

ToolHandOff& toolHandOff()
{
    static ToolHandOff handOff;
    return handOff;
}
