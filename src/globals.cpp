// The globals shared by every unit, the timer callback and the random source.
#include "globals.h"

#include "controls_card.h"

#include <cstdlib>

std::atomic<int> speed_counter(0);
std::atomic<bool> close_requested(false);
int use_texturing = 1;
int use_mipmapping = 0;
DATAFILE *texturedat = nullptr;
DATAFILE *imagedat = nullptr;
DATAFILE *fontdat = nullptr;
DATAFILE *sounddat = nullptr;
int changing_sample_voice = 0;

int c_library_rand()
{
    // glibc's rand() reaches 2147483647; the game's numbers are 0..32767.
    return rand() % 32768;
}

int (*game_rand)() = c_library_rand;

void increment_speed_counter()
{
    ++speed_counter;
}
END_OF_FUNCTION(increment_speed_counter)

void request_close()
{
    close_requested = true;
}

bool esc_down()
{
    return key[KEY_ESC] != 0 && esc_for_the_game(card_keys_now());
}

bool leave_requested()
{
    return esc_down() || close_requested;
}

void play_effect(int index)
{
    play_sample(static_cast<SAMPLE *>(sounddat[index].dat), 255, 128, 1000, 0);
}
