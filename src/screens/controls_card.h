// The controls card's picture. The card's keys are read with every frame's input
// (input.h); the card is drawn over the frame while it is up (render.h).
#pragma once

struct BITMAP;
struct FONT;

// The card's picture, laid out for an 800 x 600 screen: a title in title_font, then each
// control's keys and what they do in text_font, in the colours of the waiting screens.
BITMAP *make_controls_card(const FONT *title_font, const FONT *text_font);
