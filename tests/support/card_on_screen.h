// Whether the controls card stands over the game's window as the X server shows it: the
// card's warm-white rim at its four corners and its grey inner rim inside them. For
// windows drawn at the 2D screens' scale of 1 (up to 1599 x 1199), where the card is
// 500 x 420 in the middle.
#pragma once

#include "x_input.h"

#include <vector>

inline bool card_on_screen(XInput &input)
{
    const int width = 500, height = 420;
    const int left = SCREEN_W / 2 - width / 2, top = SCREEN_H / 2 - height / 2;
    const std::vector<Rgb> rim = {input.shown(left, top), input.shown(left + width - 1, top),
                                  input.shown(left, top + height - 1),
                                  input.shown(left + width - 1, top + height - 1)};
    for (const Rgb &c : rim)
        if (c.r != 255 || c.g != 248 || c.b != 228)
            return false;
    const Rgb inner = input.shown(left + 3, top + 3);
    return inner.r == 160 && inner.g == 160 && inner.b == 170;
}
